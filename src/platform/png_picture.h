#pragma once

// PNG images, decoded with libpng from memory: the form of the large images
// inside icon files.

#include "platform/raster.h"

#include <string_view>

namespace quillet {

// Whether bytes start with the PNG signature.
[[nodiscard]] bool IsPng(std::string_view bytes);

// Decodes the PNG file at the start of bytes into an RGBA raster: every colour
// type and depth, palette and transparency chunks, interlaced or not, with the
// colours in sRGB. Raises t_messageerror ("PNG image is not valid: " and
// libpng's reason) for a damaged file; a raster over kMaxRasterBytes or past
// the raster budget is refused from the header, before anything is allocated.
[[nodiscard]] t_raster DecodePng(std::string_view bytes);

} // namespace quillet
