#include "platform/raster.h"

#include <algorithm>

namespace quillet {

t_pixel BlendPixel(t_pixel dst, t_pixel src)
{
    const std::uint32_t sa = src >> 24;
    if (sa == 255)
        return src;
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
        out |= ((sc * sa + dc * dw + oa / 2) / oa) << shift;
    }
    return out;
}

t_raster ShrinkRaster(const t_raster &src, int width, int height, const std::uint8_t *mask)
{
    t_raster out;
    if (src.IsEmpty() || width <= 0 || height <= 0)
        return out;
    const int w = std::min(width, src.Width);
    const int h = std::min(height, src.Height);
    if (w == src.Width && h == src.Height && mask == nullptr)
        return src;
    out.Width = w;
    out.Height = h;
    out.Pixels.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    const auto srcW = static_cast<std::size_t>(src.Width);

    // Column x of the result covers the source columns [first[x], first[x + 1]).
    std::vector<std::size_t> first(static_cast<std::size_t>(w) + 1);
    for (int x = 0; x <= w; ++x)
        first[static_cast<std::size_t>(x)] =
            static_cast<std::size_t>(static_cast<std::int64_t>(x) * src.Width / w);
    // Sums of alpha and of each channel times alpha, per result column.
    std::vector<std::uint64_t> sums(4 * static_cast<std::size_t>(w));
    for (int y = 0; y < h; ++y) {
        const auto y0 = static_cast<std::size_t>(static_cast<std::int64_t>(y) * src.Height / h);
        const auto y1 = static_cast<std::size_t>(static_cast<std::int64_t>(y + 1) * src.Height / h);
        std::fill(sums.begin(), sums.end(), 0);
        for (std::size_t sy = y0; sy < y1; ++sy) {
            const t_pixel *row = &src.Pixels[sy * srcW];
            const std::uint8_t *maskRow = mask != nullptr ? mask + sy * srcW : nullptr;
            for (std::size_t x = 0; x < static_cast<std::size_t>(w); ++x) {
                std::uint64_t a = 0, r = 0, g = 0, b = 0;
                for (std::size_t sx = first[x]; sx < first[x + 1]; ++sx) {
                    if (maskRow != nullptr && maskRow[sx] != 0)
                        continue;
                    const t_pixel p = row[sx];
                    const std::uint64_t pa = p >> 24;
                    a += pa;
                    r += ((p >> 16) & 0xFF) * pa;
                    g += ((p >> 8) & 0xFF) * pa;
                    b += (p & 0xFF) * pa;
                }
                std::uint64_t *s = &sums[4 * x];
                s[0] += a;
                s[1] += r;
                s[2] += g;
                s[3] += b;
            }
        }
        t_pixel *target = &out.Pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(w)];
        for (std::size_t x = 0; x < static_cast<std::size_t>(w); ++x) {
            const std::uint64_t *s = &sums[4 * x];
            const std::uint64_t count = (y1 - y0) * (first[x + 1] - first[x]);
            if (s[0] == 0) {
                target[x] = 0;
                continue;
            }
            const auto channel = [&](std::uint64_t sum) {
                return static_cast<t_pixel>((sum + s[0] / 2) / s[0]);
            };
            const auto alpha = static_cast<t_pixel>((s[0] + count / 2) / count);
            target[x] = alpha << 24 | channel(s[1]) << 16 | channel(s[2]) << 8 | channel(s[3]);
        }
    }
    return out;
}

void StretchRaster(const t_raster &src, t_raster &dst, const t_rect &dest)
{
    if (src.IsEmpty() || dst.IsEmpty() || dest.IsEmpty())
        return;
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
