// The PNG decoder of icon images: a decode may fail (t_messageerror) but must
// not crash; a decoded raster is read to its last pixel. Inputs that start as
// icon files are also read as icons, so the PNG images inside them are reached
// through the icon's choice too.

#include "platform/message_error.h"
#include "platform/png_picture.h"
#include "visual/icon_ex.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    try {
        const quillet::t_raster raster = quillet::DecodePng(bytes);
        if (!raster.IsEmpty())
            (void)raster.At(raster.Width - 1, raster.Height - 1);
    } catch (const quillet::t_messageerror &) {
    }
    if (!quillet::IsPng(bytes)) {
        try {
            quillet::TIconEx icon;
            icon.LoadFromBytes(bytes);
            (void)icon.ScaledCopy(32, 32);
        } catch (const quillet::t_messageerror &) {
        }
    }
    return 0;
}
