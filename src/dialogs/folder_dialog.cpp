/*
 * Holds the slot through which a folder dialog is reached, filled at first with a stand-by service
 * that answers every request as cancelled and leaves the folder untouched.
 */
#include "dialogs/folder_dialog.h"

namespace quillet {

namespace {

    class t_cancellingfolders final : public t_folderdialogservice {
    public:
        bool ChooseFolder(const std::string & /*title*/, std::string & /*folder*/) override
        {
            return false;
        }
    };

    t_cancellingfolders g_cancelling;

} // namespace

constinit t_serviceslot<t_folderdialogservice> FolderDialogSlot(&g_cancelling);

t_folderdialogservice &FolderDialogService()
{
    return *FolderDialogSlot.Current();
}

} // namespace quillet
