#pragma once

// The folder dialog: asks the user for an existing folder. A service slot, so
// that the viewer puts in the Qt dialog (dialogs/gui/folder_dialog_qt.h) and
// tests a scripted answer; until one is installed every run is cancelled.

#include "platform/service_slot.h"

#include <string>

namespace quillet {

class t_folderdialogservice {
public:
    virtual ~t_folderdialogservice() = default;
    // Runs the dialog titled title (Windows-1251) modally, starting in folder
    // when it is not empty; true when the user chose one, then in folder
    // (file-system bytes).
    virtual bool ChooseFolder(const std::string &title, std::string &folder) = 0;
};

extern t_serviceslot<t_folderdialogservice> FolderDialogSlot;
[[nodiscard]] t_folderdialogservice &FolderDialogService();

} // namespace quillet
