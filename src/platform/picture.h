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

    // A copy for showing at width x height pixels: a picture of the same class
    // whose raster is shrunk to at most that size (never enlarged), so that
    // the full raster need not stay alive. This plain form copies the picture.
    [[nodiscard]] virtual std::unique_ptr<t_picture> ScaledCopy(int /*width*/, int /*height*/) const
    {
        return Clone();
    }

    // Draws the picture stretched into dest (device pixels of the canvas).
    virtual void Draw(Canvas &canvas, const t_rect &dest) const
    {
        if (!Empty())
            canvas.DrawRaster(dest, Raster());
    }

    // When not 0, set before loading: the picture is never shown higher than
    // this, so a decoder may decode it at a reduced scale that still gives at
    // least this height (or the image's own height when that is less). Width
    // and Height stay the image's own.
    int MaxShownHeight = 0;
};

// A picture whose raster would need more than this many bytes is refused:
// image headers can claim up to 65535 x 65535 pixels (16 GiB) in a few bytes.
inline constexpr std::uint64_t kMaxRasterBytes = std::uint64_t { 256 } << 20;

// Raises t_messageerror naming kind (e.g. "Bitmap") when a side is not
// positive or a raster of width x height would need more than kMaxRasterBytes.
void CheckRasterSize(std::int64_t width, std::int64_t height, std::string_view kind);

// Makes raster width x height pixels, all transparent black, after
// CheckRasterSize and the charge to the raster budget.
void AllocateRaster(
    t_raster &raster, std::int64_t width, std::int64_t height, std::string_view kind);

// The bytes of rasters that one message's pictures may decode in all.
inline constexpr std::uint64_t kMessageRasterBudget = std::uint64_t { 1 } << 30;

// A budget of decoded rasters on this thread while it lives (budgets nest; the
// innermost counts). Each raster a decoder makes is charged before it is
// allocated; a raster past the budget is refused like one too large, so a
// message of many small files claiming huge pictures cannot take all memory.
class t_rasterbudget {
public:
    explicit t_rasterbudget(std::uint64_t limit);
    ~t_rasterbudget();
    t_rasterbudget(const t_rasterbudget &) = delete;
    t_rasterbudget &operator=(const t_rasterbudget &) = delete;

    // Bytes charged so far.
    [[nodiscard]] std::uint64_t Used() const { return m_used; }

    // Charges a raster of width x height pixels to the current budget, if
    // any; raises t_messageerror naming kind when it does not fit.
    static void Charge(std::int64_t width, std::int64_t height, std::string_view kind);

private:
    std::uint64_t m_limit;
    std::uint64_t m_used = 0;
    t_rasterbudget *m_outer;
};

} // namespace quillet
