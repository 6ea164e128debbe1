#pragma once

// An RGBA raster: what every decoded picture and icon becomes, and what a
// canvas draws.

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

} // namespace quillet
