#pragma once

// The GIF picture, decoded with giflib from memory, animation off.

#include "platform/raster_picture.h"

namespace quillet {

// Only the first image of the file is decoded, placed on the logical screen
// (which grows to hold the image when the screen is smaller); the screen
// outside the image and pixels of the transparent colour stay transparent.
// Interlaced images are put back in row order. Extension blocks before the
// image are read for the transparent colour only. A file that ends or breaks
// before the first image is complete is a failure of the load.
class t_gifpicture final : public t_rasterpicture<t_gifpicture> {
public:
    void LoadFromBytes(std::string_view bytes) override;
    [[nodiscard]] std::string ClassName() const override { return "TGIFImage"; }
};

} // namespace quillet
