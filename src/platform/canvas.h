#pragma once

// The drawing surface of the view, the printer and the pictures.

#include "platform/geometry.h"
#include "platform/raster.h"

namespace quillet {

class Canvas {
public:
    virtual ~Canvas() = default;

    // Draws the raster stretched into the device rectangle dest, blending by
    // its alpha.
    virtual void DrawRaster(const t_rect &dest, const t_raster &raster) = 0;
};

} // namespace quillet
