#pragma once

// An RGBA raster: what every decoded picture and icon becomes, and what a
// canvas draws.

#include "platform/geometry.h"

#include <cstdint>
#include <vector>

namespace quillet {

// One pixel as 0xAARRGGBB, not premultiplied; alpha 0 is fully transparent.
using t_pixel = std::uint32_t;

struct t_raster {
    int Width = 0;
    int Height = 0;
    std::vector<t_pixel> Pixels; // Width * Height, rows top to bottom

    [[nodiscard]] bool IsEmpty() const { return Width <= 0 || Height <= 0; }
    [[nodiscard]] t_pixel At(int x, int y) const
    {
        return Pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(Width)
            + static_cast<std::size_t>(x)];
    }
};

// Draws src stretched into the rectangle dest of dst (nearest pixel), blending
// by src's alpha over what dst holds ("source over", not premultiplied). The
// parts of dest outside dst are clipped; an empty src or dest draws nothing.
void StretchRaster(const t_raster &src, t_raster &dst, const t_rect &dest);

// src shrunk to fit width x height: each side becomes the smaller of the two,
// so nothing is enlarged. Every pixel of the result is the average of the
// source pixels it covers (of at most 4 x 4 of them spread evenly over it,
// when it covers more), weighted by their alpha. When mask is given (one
// byte a pixel of src), pixels where it is not 0 count as fully transparent.
[[nodiscard]] t_raster ShrinkRaster(
    const t_raster &src, int width, int height, const std::uint8_t *mask = nullptr);

// The pixel src drawn over dst by src's alpha.
[[nodiscard]] t_pixel BlendPixel(t_pixel dst, t_pixel src);

} // namespace quillet
