#include "platform/picture.h"

#include "platform/message_error.h"

namespace quillet {

void CheckRasterSize(std::int64_t width, std::int64_t height, std::string_view kind)
{
    if (width <= 0 || height <= 0)
        RaiseMessageError(std::string(kind) + " image is not valid: it has no pixels");
    // Each side is checked first so the product cannot overflow.
    constexpr auto maxPixels = static_cast<std::int64_t>(kMaxRasterBytes / sizeof(t_pixel));
    if (width > maxPixels || height > maxPixels || width * height > maxPixels)
        RaiseMessageError(std::string(kind) + " image is too large: " + std::to_string(width)
            + " x " + std::to_string(height) + " pixels need more than "
            + std::to_string(kMaxRasterBytes >> 20) + " MiB");
}

void AllocateRaster(
    t_raster &raster, std::int64_t width, std::int64_t height, std::string_view kind)
{
    raster = t_raster {};
    CheckRasterSize(width, height, kind);
    raster.Pixels.assign(static_cast<std::size_t>(width * height), 0);
    raster.Width = static_cast<int>(width);
    raster.Height = static_cast<int>(height);
}

} // namespace quillet
