/*
 * Turns a message file into a PNG and an exit status. Both entry points render through
 * RenderMessageImage and finish in SaveImage; they differ in how much of the view is painted and
 * whether it is scaled.
 */
#include "app/qt/view_png.h"

#include "app/message_view.h"
#include "app/qt/view_image.h"
#include "platform/cp1251.h"

#include <QString>

namespace quillet {

namespace {

    // A failed write outranks a composition error, which is reported only once the picture is on
    // disk.
    int SaveImage(const t_viewimage &view, const QImage &image, const std::string &out)
    {
        if (!image.save(QString::fromStdString(out), "PNG")) {
            WriteErrorText("quillet-cat: cannot write " + out + "\n");
            return 3;
        }
        if (!view.ErrorText.empty()) {
            WriteErrorText("quillet-cat: " + Cp1251ToUtf8(view.ErrorText) + "\n");
            return 1;
        }
        return 0;
    }

} // namespace

int RenderThumbnail(const std::string &file, const std::string &out, int size)
{
    const t_viewimage view = RenderMessageImage(LoadMessageFile(file), 0, true);
    // With size 256 an 800 by 600 picture becomes 256 by 192; one that already fits is not
    // enlarged.
    const QImage scaled = view.Image.width() > size || view.Image.height() > size
        ? view.Image.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation)
        : view.Image;
    return SaveImage(view, scaled, out);
}

int RenderPng(const std::string &file, const std::string &out, int width)
{
    const t_viewimage view = RenderMessageImage(LoadMessageFile(file), width);
    return SaveImage(view, view.Image, out);
}

} // namespace quillet
