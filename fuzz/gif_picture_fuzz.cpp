// The gif picture loader: a load may fail (t_messageerror) but must not
// crash; a loaded picture is drawn and copied.

#include "app/types_x.h"
#include "platform/gif_picture.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

using namespace quillet;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    t_gifpicture picture;
    try {
        picture.LoadFromBytes(std::string_view(reinterpret_cast<const char *>(data), size));
        const t_raster &raster = picture.Raster();
        if (!raster.IsEmpty())
            (void)raster.At(raster.Width - 1, raster.Height - 1);
        (void)picture.Width();
        (void)picture.Clone();
    } catch (const t_messageerror &) {
    }
    return 0;
}
