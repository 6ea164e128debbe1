#pragma once

// The dialog service of the open and save dialogs over a non-native
// QFileDialog: the request's filters, options, proposed name and folder; the
// information panel below the standard controls; the dialog's signals as the
// component's notifications (currentChanged and edits of the name box: the
// selection; directoryEntered: the folder; filterSelected: the type).

#include "dialogs/file_dialog_service.h"

#include <QString>

#include <functional>

class QFileDialog;
class QWidget;

namespace quillet {

class t_qtfiledialogservice final : public t_filedialogservice {
public:
    // The dialogs are owned by owner (the main window), none: the active window.
    explicit t_qtfiledialogservice(QWidget *owner = nullptr);

    std::unique_ptr<t_iconhandle> ShellItemIcon(const std::string &path) override;
    std::string ShellTypeName(const std::string &path) override;
    bool Run(const t_openfilerequest &request, t_filedialogevents &events,
        t_openfileresult &result) override;

    // Called with each dialog once it shows, from the event loop of its run;
    // tests drive the dialog from here.
    std::function<void(QFileDialog &)> WhenShown;

private:
    QWidget *m_owner;
};

// The Qt name filter of a description and a pattern list ("*.htm;*.html"):
// "description (*.htm *.html)"; "*.*" matches every name, as "*".
[[nodiscard]] QString QtNameFilter(std::string_view description, std::string_view patterns);

} // namespace quillet
