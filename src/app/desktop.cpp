/*
 * Keeps the slot that Desktop() reads on each call, filled at first with a desktop that has no
 * answers. Questions to it return nullopt, nullptr or an empty text; requests to open or trash a
 * file fail, after storing a reason that ShowLastOSError can show.
 */
#include "app/desktop.h"

#include "app/error_box.h"
#include "platform/icon_handle.h"

namespace quillet {

namespace {

    class t_emptydesktop final : public t_desktop {
    public:
        std::optional<std::string> DefaultClientKey(std::string_view, bool) override
        {
            return std::nullopt;
        }
        std::optional<std::string> ClientDisplayName(std::string_view, std::string_view) override
        {
            return std::nullopt;
        }
        std::optional<std::string> ExtensionClass(std::string_view) override
        {
            return std::nullopt;
        }
        std::optional<std::string> ClassDefaultIcon(std::string_view) override
        {
            return std::nullopt;
        }
        std::unique_ptr<t_iconhandle> ExtractIcon(std::string_view, int) override
        {
            return nullptr;
        }
        std::string TypeDescription(std::string_view) override { return {}; }
        bool OpenRequest(std::string_view) override
        {
            // Stored before returning, as ComposeMail shows the stored text on false; otherwise an
            // older reason or errno would appear.
            SetLastOSErrorText("No desktop to open the request");
            return false;
        }
        bool OpenFile(const std::string &) override
        {
            SetLastOSErrorText("No desktop to open the file");
            return false;
        }
        t_trashresult MoveToTrash(const std::string &) override
        {
            SetLastOSErrorText("No desktop trash");
            return t_trashresult::NoTrash;
        }
    };

    t_emptydesktop g_emptyDesktop;

} // namespace

// constinit has the compiler reject a slot that needs run-time initialisation, so static
// initialisers in other files can already use it.
constinit t_serviceslot<t_desktop> DesktopSlot(&g_emptyDesktop);

t_desktop &Desktop()
{
    return *DesktopSlot.Current();
}

} // namespace quillet
