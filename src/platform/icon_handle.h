#pragma once

// The platform's icon object: a colour raster with its mask, both of the
// icon's size. Drawing an icon draws the colour pixels where the mask is clear.

#include "platform/raster.h"

#include <cstdint>
#include <string>
#include <vector>

namespace quillet {

struct t_iconhandle {
    // The colour pixels; their alpha is 255 unless the image carried alpha.
    t_raster Color;
    // One byte a pixel, rows top to bottom: 1 where the icon is transparent.
    std::vector<std::uint8_t> Mask;

    // The icon as drawn: the colour pixels, transparent where the mask is set.
    [[nodiscard]] t_raster Composite() const;

    // A one-image icon file (32 bits per pixel with its 1-bit mask) holding
    // this icon. Sides above 256 pixels are written as they are in the
    // bitmap header; the directory entry then says 0, as for 256.
    [[nodiscard]] std::string ToIconFile() const;
};

// An icon of the given colour pixels with a clear mask (the colour's alpha
// still applies).
[[nodiscard]] t_iconhandle MakeIconHandle(t_raster color);

} // namespace quillet
