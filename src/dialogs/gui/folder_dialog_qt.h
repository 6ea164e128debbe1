#pragma once

// The folder dialog over QFileDialog in its folder mode (the desktop's own
// dialog where the platform has one), owned by the active window.

#include "dialogs/folder_dialog.h"

namespace quillet {

class t_qtfolderdialogservice final : public t_folderdialogservice {
public:
    bool ChooseFolder(const std::string &title, std::string &folder) override;
};

} // namespace quillet
