#pragma once

// The body of the picture-loader targets: a load may fail (t_messageerror)
// but must not crash; a loaded picture is read to its last pixel, copied, and
// copied shrunk as the view keeps it.

#include "platform/message_error.h"
#include "platform/picture.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quillet {

template <typename Picture> int FuzzPictureLoad(const std::uint8_t *data, std::size_t size)
{
    Picture picture;
    try {
        picture.LoadFromBytes(std::string_view(reinterpret_cast<const char *>(data), size));
        const t_raster &raster = picture.Raster();
        if (!raster.IsEmpty())
            (void)raster.At(raster.Width - 1, raster.Height - 1);
        (void)picture.Width();
        (void)picture.Clone();
        (void)picture.ScaledCopy(64, 64);
    } catch (const t_messageerror &) {
    }
    return 0;
}

} // namespace quillet
