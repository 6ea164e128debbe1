/*
 * Blends, shrinks and stretches rasters of non-premultiplied pixels, in integer arithmetic and
 * without shared state. To shrink, SamplePositions lists the source positions for each axis, and
 * ShrinkRaster averages the pixels where those rows and columns cross. To stretch, StretchRaster
 * clips the target rectangle, maps each remaining target pixel back to one source pixel and lets
 * BlendPixel combine the two.
 */
#include "platform/raster.h"

#include <algorithm>

namespace quillet {

// Averages each channel by the weights sa and dw, then divides by their sum, as the result is not
// premultiplied either. Half-transparent red 0x80FF0000 over opaque blue 0xFF0000FF: sa 128, dw
// 127, oa 255, red 128, blue 127, giving 0xFF80007F.
t_pixel BlendPixel(t_pixel dst, t_pixel src)
{
    const std::uint32_t sa = src >> 24;
    if (sa == 255)
        return src;
    // Besides saving work, this keeps oa at 1 or more, so the division below never meets zero.
    if (sa == 0)
        return dst;
    const std::uint32_t da = dst >> 24;
    // Weight of dst in the result, scaled by 255: da * (1 - sa).
    const std::uint32_t dw = da * (255 - sa) / 255;
    const std::uint32_t oa = sa + dw;
    t_pixel out = oa << 24;
    for (int shift = 0; shift <= 16; shift += 8) {
        const std::uint32_t sc = (src >> shift) & 0xFF;
        const std::uint32_t dc = (dst >> shift) & 0xFF;
        // Adding oa / 2 rounds to nearest. The weights sum to oa, so a channel stays within 255
        // and cannot spill into its neighbour.
        out |= ((sc * sa + dc * dw + oa / 2) / oa) << shift;
    }
    return out;
}

namespace {

    // At most this many source rows and columns are read for one result pixel:
    // the work stays bounded by the result's size, however large the source.
    constexpr std::int64_t kSamplesPerSide = 4;

    // For each of the count result positions, the source positions (out of
    // size) it averages: all of its span when short, else kSamplesPerSide
    // spread evenly over it. Position i's samples are at [first[i], first[i + 1]).
    void SamplePositions(
        int size, int count, std::vector<std::size_t> &positions, std::vector<std::size_t> &first)
    {
        positions.clear();
        first.assign(static_cast<std::size_t>(count) + 1, 0);
        for (int i = 0; i < count; ++i) {
            first[static_cast<std::size_t>(i)] = positions.size();
            // Spans touch without gaps or overlap: size 10 over count 3 gives 0-2, 3-5 and 6-9.
            // The product is taken in 64 bits so that large sides do not overflow.
            const std::int64_t begin = static_cast<std::int64_t>(i) * size / count;
            const std::int64_t span = static_cast<std::int64_t>(i + 1) * size / count - begin;
            const std::int64_t taken = std::min(span, kSamplesPerSide);
            // Takes the middle of each of taken equal parts: a span of 10 with 4 samples gives
            // offsets 1, 3, 6 and 8. When taken equals span, this is every position in turn.
            for (std::int64_t k = 0; k < taken; ++k)
                positions.push_back(
                    static_cast<std::size_t>(begin + (2 * k + 1) * span / (2 * taken)));
        }
        first[static_cast<std::size_t>(count)] = positions.size();
    }

} // namespace

t_raster ShrinkRaster(const t_raster &src, int width, int height, const std::uint8_t *mask)
{
    t_raster out;
    if (src.IsEmpty() || width <= 0 || height <= 0)
        return out;
    // Never above the source side, so every span in SamplePositions holds at least one position.
    const int w = std::min(width, src.Width);
    const int h = std::min(height, src.Height);
    // With a mask even an unchanged size goes through the loop, which is what clears the masked
    // pixels.
    if (w == src.Width && h == src.Height && mask == nullptr)
        return src;
    out.Width = w;
    out.Height = h;
    out.Pixels.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    const auto srcW = static_cast<std::size_t>(src.Width);

    std::vector<std::size_t> columns, firstColumn, rows, firstRow;
    SamplePositions(src.Width, w, columns, firstColumn);
    SamplePositions(src.Height, h, rows, firstRow);
    for (std::size_t y = 0; y < static_cast<std::size_t>(h); ++y) {
        t_pixel *target = &out.Pixels[y * static_cast<std::size_t>(w)];
        for (std::size_t x = 0; x < static_cast<std::size_t>(w); ++x) {
            // Sums of alpha and of each channel times alpha.
            std::uint64_t a = 0, r = 0, g = 0, b = 0, count = 0;
            for (std::size_t i = firstRow[y]; i < firstRow[y + 1]; ++i) {
                const std::size_t at = rows[i] * srcW;
                for (std::size_t j = firstColumn[x]; j < firstColumn[x + 1]; ++j) {
                    // Masked pixels are counted but add no alpha, so they thin the result as
                    // transparent ones do.
                    ++count;
                    if (mask != nullptr && mask[at + columns[j]] != 0)
                        continue;
                    const t_pixel p = src.Pixels[at + columns[j]];
                    const std::uint64_t pa = p >> 24;
                    a += pa;
                    r += ((p >> 16) & 0xFF) * pa;
                    g += ((p >> 8) & 0xFF) * pa;
                    b += (p & 0xFF) * pa;
                }
            }
            // Nothing visible was sampled; the colour division by a would be by zero.
            if (a == 0) {
                target[x] = 0;
                continue;
            }
            // Colours are divided by the alpha sum, alpha by the pixel count, so transparent
            // pixels fade the result without tinting it. One opaque red and one transparent pixel
            // give alpha 128 and red 255.
            const auto channel = [a](std::uint64_t sum) {
                return static_cast<t_pixel>((sum + a / 2) / a);
            };
            const auto alpha = static_cast<t_pixel>((a + count / 2) / count);
            target[x] = alpha << 24 | channel(r) << 16 | channel(g) << 8 | channel(b);
        }
    }
    return out;
}

void StretchRaster(const t_raster &src, t_raster &dst, const t_rect &dest)
{
    if (src.IsEmpty() || dst.IsEmpty() || dest.IsEmpty())
        return;
    // The scale comes from the whole of dest, not its clipped part, so clipping cuts the picture
    // without squeezing it.
    const std::int64_t destW = static_cast<std::int64_t>(dest.Right) - dest.Left;
    const std::int64_t destH = static_cast<std::int64_t>(dest.Bottom) - dest.Top;
    const int x0 = std::max(dest.Left, 0);
    const int x1 = std::min(dest.Right, dst.Width);
    const int y0 = std::max(dest.Top, 0);
    const int y1 = std::min(dest.Bottom, dst.Height);
    if (x0 >= x1 || y0 >= y1)
        return;

    // Source column of every destination column, sampled at pixel centres.
    std::vector<int> columns(static_cast<std::size_t>(x1 - x0));
    // Two source columns over a width of 4 give 0, 0, 1, 1. As offset is below destW, the column
    // stays below src.Width.
    for (int x = x0; x < x1; ++x) {
        const std::int64_t offset = static_cast<std::int64_t>(x) - dest.Left;
        columns[static_cast<std::size_t>(x - x0)] =
            static_cast<int>((2 * offset + 1) * src.Width / (2 * destW));
    }
    for (int y = y0; y < y1; ++y) {
        const std::int64_t offset = static_cast<std::int64_t>(y) - dest.Top;
        const auto sy = static_cast<std::size_t>((2 * offset + 1) * src.Height / (2 * destH));
        const t_pixel *srcRow = &src.Pixels[sy * static_cast<std::size_t>(src.Width)];
        t_pixel *dstRow =
            &dst.Pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(dst.Width)];
        for (int x = x0; x < x1; ++x) {
            t_pixel &d = dstRow[x];
            d = BlendPixel(d, srcRow[columns[static_cast<std::size_t>(x - x0)]]);
        }
    }
}

} // namespace quillet
