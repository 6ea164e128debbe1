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
