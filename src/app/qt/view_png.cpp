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

    // Composes file, "-" being standard input.
    t_loadmessage LoadFile(const std::string &file)
    {
        return [&file](t_messageview &message, t_textcontrol &into) {
            if (file == "-")
                message.LoadMessageFromInput(into, STDIN_FILENO, file);
            else
                message.LoadMessage(into, file);
        };
    }

    int SaveImage(const t_viewimage &view, const QImage &image, const std::string &out)
    {
        if (!image.save(QString::fromStdString(out), "PNG")) {
            WriteError("quillet-cat: cannot write " + out + "\n");
            return 3;
        }
        if (!view.ErrorText.empty()) {
            WriteError("quillet-cat: " + Cp1251ToUtf8(view.ErrorText) + "\n");
            return 1;
        }
        return 0;
    }

} // namespace

int RenderThumbnail(const std::string &file, const std::string &out, int size)
{
    const t_viewimage view = RenderMessageImage(LoadFile(file), 0, true);
    const QImage scaled = view.Image.width() > size || view.Image.height() > size
        ? view.Image.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation)
        : view.Image;
    return SaveImage(view, scaled, out);
}

int RenderPng(const std::string &file, const std::string &out, int width)
{
    const t_viewimage view = RenderMessageImage(LoadFile(file), width);
    return SaveImage(view, view.Image, out);
}

} // namespace quillet
