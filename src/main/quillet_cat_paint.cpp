// quillet-cat's painting module (quillet-cat-paint.so): the Qt services and
// the painting of the view into a PNG or a PDF. quillet-cat opens it only for the
// forms that need Qt; its core functions come from the program itself, so
// the desktop and the date text it installs are the program's.

#include "app/gui/view_pdf.h"
#include "app/paint_module.h"
#include "app/qt/qt_services.h"
#include "app/qt/view_png.h"

#include <string>
#include <type_traits>
#include <vector>

using namespace quillet;

extern "C" {

[[gnu::visibility("default")]] void *quillet_paint_start(
    int *argc, char **argv, const char *program, int textOnly)
{
    if (textOnly != 0)
        return new t_qtservices(*argc, argv, program, t_qtservices::t_textonly {});
    return new t_qtservices(*argc, argv, program, true);
}

[[gnu::visibility("default")]] void quillet_paint_stop(void *services)
{
    delete static_cast<t_qtservices *>(services);
}

[[gnu::visibility("default")]] int quillet_paint_png(const char *file, const char *out, int width)
{
    return RenderPng(file, out, width);
}

[[gnu::visibility("default")]] int quillet_paint_thumbnail(
    const char *file, const char *out, int size)
{
    return RenderThumbnail(file, out, size);
}

[[gnu::visibility("default")]] int quillet_paint_pdf(const char *file, const char *out, int paper)
{
    return PrintPdf(file, out, static_cast<t_paper>(paper));
}

[[gnu::visibility("default")]] int quillet_paint_pdf_dir(
    const char *dir, const char *const *files, int count, int paper)
{
    return PrintPdfFolder(
        dir, std::vector<std::string>(files, files + count), static_cast<t_paper>(paper));
}

} // extern "C"

// The entry points have the types the program calls them through.
static_assert(std::is_same_v<decltype(quillet_paint_start), t_paintstart>);
static_assert(std::is_same_v<decltype(quillet_paint_stop), t_paintstop>);
static_assert(std::is_same_v<decltype(quillet_paint_png), t_paintpng>);
static_assert(std::is_same_v<decltype(quillet_paint_thumbnail), t_paintthumbnail>);
static_assert(std::is_same_v<decltype(quillet_paint_pdf), t_paintpdf>);
static_assert(std::is_same_v<decltype(quillet_paint_pdf_dir), t_paintpdfdir>);
