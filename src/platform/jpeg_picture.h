#pragma once

// The JPEG picture, decoded with libjpeg from memory.

#include "platform/raster_picture.h"

namespace quillet {

// Baseline and progressive files; grayscale, YCbCr, RGB, CMYK and YCCK (Adobe
// files store CMYK inverted). A file that libjpeg cannot decode is a failure
// of the load ("JPEG error #n: " and libjpeg's text); a file cut short
// decodes as far as its data goes, as libjpeg does. With MaxShownHeight set,
// a taller image is decoded at the smallest libjpeg scale (1/2, 1/4 or 1/8)
// that still gives at least the shown height; Width and Height stay the
// image's own, the raster is the reduced one.
class t_jpegpicture final : public t_rasterpicture<t_jpegpicture> {
public:
    void LoadFromBytes(std::string_view bytes) override;
    [[nodiscard]] std::string ClassName() const override { return "TJPEGImage"; }
};

} // namespace quillet
