#pragma once

// The picture held as one decoded RGBA raster: the base of the bitmap, GIF
// and JPEG pictures. Copies and scaled copies are of the derived class T.

#include "platform/picture.h"
#include "platform/raster.h"

#include <memory>
#include <utility>

namespace quillet {

template <class T> class t_rasterpicture : public t_picture {
public:
    [[nodiscard]] int Width() const override { return m_width; }
    [[nodiscard]] int Height() const override { return m_height; }
    [[nodiscard]] const t_raster &Raster() const override { return m_raster; }
    [[nodiscard]] std::unique_ptr<t_picture> Clone() const override
    {
        auto copy = std::make_unique<T>();
        copy->m_raster = m_raster;
        copy->m_width = m_width;
        copy->m_height = m_height;
        return copy;
    }
    // The shrunk raster's size is the copy's own.
    [[nodiscard]] std::unique_ptr<t_picture> ScaledCopy(int width, int height) const override
    {
        auto copy = std::make_unique<T>();
        copy->SetRaster(ShrinkRaster(m_raster, width, height));
        return copy;
    }

protected:
    // Drops the image (and its memory) before a new one is decoded.
    void Clear()
    {
        m_raster = t_raster {};
        m_width = 0;
        m_height = 0;
    }
    // The decoded image at its own size.
    void SetRaster(t_raster raster)
    {
        const int width = raster.Width;
        const int height = raster.Height;
        SetRaster(std::move(raster), width, height);
    }
    // An image decoded at a reduced scale: width x height is the image's own
    // size, the raster may be smaller.
    void SetRaster(t_raster raster, int width, int height)
    {
        m_raster = std::move(raster);
        m_width = width;
        m_height = height;
    }

private:
    t_raster m_raster;
    int m_width = 0;
    int m_height = 0;
};

} // namespace quillet
