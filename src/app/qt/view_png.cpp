#include "app/qt/view_png.h"

#include "app/message_view.h"
#include "app/qt/view_image.h"
#include "platform/cp1251.h"
#include "text/terminal_text.h"

#include <QString>

#include <cstdio>
#include <unistd.h>

namespace quillet {

namespace {

    // An error text on standard error; on a terminal with its control
    // characters shown as placeholders, since it may quote the message.
    void WriteError(const std::string &text)
    {
        const std::string shown = ::isatty(STDERR_FILENO) == 1 ? TerminalSafeText(text) : text;
        std::fwrite(shown.data(), 1, shown.size(), stderr);
    }

} // namespace

int RenderPng(const std::string &file, const std::string &out, int width)
{
    const t_viewimage view = RenderMessageImage(
        [&](t_messageview &message, t_textcontrol &into) {
            if (file == "-")
                message.LoadMessageFromInput(into, STDIN_FILENO, file);
            else
                message.LoadMessage(into, file);
        },
        width);
    if (!view.Image.save(QString::fromStdString(out), "PNG")) {
        WriteError("quillet-cat: cannot write " + out + "\n");
        return 3;
    }
    if (!view.ErrorText.empty()) {
        WriteError("quillet-cat: " + Cp1251ToUtf8(view.ErrorText) + "\n");
        return 1;
    }
    return 0;
}

} // namespace quillet
