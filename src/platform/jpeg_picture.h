#pragma once

// The JPEG picture, decoded with libjpeg from memory.

#include "platform/picture.h"

namespace quillet {

// Baseline and progressive files; grayscale, YCbCr, RGB, CMYK and YCCK (Adobe
// files store CMYK inverted). A file that libjpeg cannot decode is a failure
// of the load ("JPEG error #n: " and libjpeg's text); a file cut short
// decodes as far as its data goes, as libjpeg does.
class t_jpegpicture final : public t_picture {
public:
    void LoadFromBytes(std::string_view bytes) override;
    [[nodiscard]] int Width() const override { return m_raster.Width; }
    [[nodiscard]] int Height() const override { return m_raster.Height; }
    [[nodiscard]] std::unique_ptr<t_picture> Clone() const override;
    [[nodiscard]] std::string ClassName() const override { return "TJPEGImage"; }
    [[nodiscard]] const t_raster &Raster() const override { return m_raster; }

private:
    t_raster m_raster;
};

} // namespace quillet
