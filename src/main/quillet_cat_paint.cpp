// quillet-cat's painting module (quillet-cat-paint.so): the Qt services and
// the painting of the view into a PNG. quillet-cat opens it only for the
// forms that need Qt; its core functions come from the program itself, so
// the desktop and the date text it installs are the program's.

#include "app/paint_module.h"
#include "app/qt/qt_services.h"
#include "app/qt/view_png.h"

#include <type_traits>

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

} // extern "C"

// The entry points have the types the program calls them through.
static_assert(std::is_same_v<decltype(quillet_paint_start), t_paintstart>);
static_assert(std::is_same_v<decltype(quillet_paint_stop), t_paintstop>);
static_assert(std::is_same_v<decltype(quillet_paint_png), t_paintpng>);
