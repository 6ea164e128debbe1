#pragma once

// The picture base: a picture loads from the bytes of an image file, reports
// its size, copies itself into a new object of its own class and draws
// stretched into a rectangle of a canvas. Every picture ends up as an RGBA
// raster.

#include "platform/canvas.h"
#include "platform/geometry.h"
#include "platform/raster.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace quillet {

class t_picture {
public:
    virtual ~t_picture() = default;

    // Replaces the picture by the image in bytes. A damaged or unsupported
    // image, or one too large to hold, raises t_messageerror and leaves the
    // picture empty.
    virtual void LoadFromBytes(std::string_view bytes) = 0;
    [[nodiscard]] virtual int Width() const = 0;
    [[nodiscard]] virtual int Height() const = 0;
    [[nodiscard]] virtual bool Empty() const { return Width() <= 0 || Height() <= 0; }
    // A new picture of the same class holding the same image.
    [[nodiscard]] virtual std::unique_ptr<t_picture> Clone() const = 0;
    // The class name, e.g. "TJPEGImage".
    [[nodiscard]] virtual std::string ClassName() const = 0;
    // The decoded image (may decode on first use).
    [[nodiscard]] virtual const t_raster &Raster() const = 0;

    // Draws the picture stretched into dest (device pixels of the canvas).
    virtual void Draw(Canvas &canvas, const t_rect &dest) const
    {
        if (!Empty())
            canvas.DrawRaster(dest, Raster());
    }
};

// A picture whose raster would need more than this many bytes is refused:
// image headers can claim up to 65535 x 65535 pixels (16 GiB) in a few bytes.
inline constexpr std::uint64_t kMaxRasterBytes = std::uint64_t { 256 } << 20;

// Raises t_messageerror naming kind (e.g. "Bitmap") when a side is not
// positive or a raster of width x height would need more than kMaxRasterBytes.
void CheckRasterSize(std::int64_t width, std::int64_t height, std::string_view kind);

// Makes raster width x height pixels, all transparent black, after
// CheckRasterSize.
void AllocateRaster(
    t_raster &raster, std::int64_t width, std::int64_t height, std::string_view kind);

} // namespace quillet
