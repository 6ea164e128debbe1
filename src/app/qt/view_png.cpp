#include "app/qt/view_png.h"

#include "app/message_view.h"
#include "app/qt/view_image.h"
#include "platform/cp1251.h"

#include <QString>

#include <cstdio>
#include <unistd.h>

namespace quillet {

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
        std::fprintf(stderr, "quillet-cat: cannot write %s\n", out.c_str());
        return 3;
    }
    if (!view.ErrorText.empty()) {
        std::fprintf(stderr, "quillet-cat: %s\n", Cp1251ToUtf8(view.ErrorText).c_str());
        return 1;
    }
    return 0;
}

} // namespace quillet
