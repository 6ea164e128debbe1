#pragma once

// What the main window's commands reach, recorded while the object lives: a
// fake desktop, a file dialog that cancels, and a private folder of the
// test's own (XDG_RUNTIME_DIR) for the temporary copies.

#include "app/desktop.h"
#include "dialogs/file_dialog_service.h"
#include "platform/service_slot.h"
#include "support/fake_desktop.h"
#include "support/fake_file_dialog.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>

#include <string>
#include <vector>

namespace quillet::test {

class t_commandrecord {
public:
    t_commandrecord()
        : m_savedRuntime(qgetenv("XDG_RUNTIME_DIR"))
    {
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
    }
    ~t_commandrecord()
    {
        if (m_savedRuntime.isNull())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", m_savedRuntime);
    }
    t_commandrecord(const t_commandrecord &) = delete;
    t_commandrecord &operator=(const t_commandrecord &) = delete;

    // "open REQUEST" for each desktop request (the HTML copy by its file
    // name), then "save NAME" for each save dialog, NAME the proposed name.
    [[nodiscard]] std::vector<std::string> Calls() const
    {
        std::vector<std::string> calls;
        for (const std::string &request : Desktop.Opened) {
            std::string name =
                request.rfind('/', 0) == 0 ? request.substr(request.rfind('/') + 1) : request;
            // The HTML copy's fresh name: its random part as "*".
            if (name.rfind("html_message-", 0) == 0 && name.size() == 24)
                name.replace(13, 6, "*");
            calls.push_back("open " + name);
        }
        if (Dialog.Runs > 0)
            calls.push_back("save " + Dialog.Request.File);
        return calls;
    }

    t_fakedesktop Desktop;
    t_fakefiledialog Dialog;

private:
    QTemporaryDir m_runtime;
    QByteArray m_savedRuntime;
    t_servicescope<t_desktop> m_desktopScope { DesktopSlot, Desktop };
    t_servicescope<t_filedialogservice> m_dialogScope { FileDialogSlot, Dialog };

public:
    // The private folder the copies go to.
    [[nodiscard]] QString Runtime() const { return m_runtime.path(); }
};

} // namespace quillet::test
