/*
 * Turns device drawing calls into pixels of a target raster and entries of a log, either of which
 * may be absent. Each call is logged first with its full rectangle, then painted only where
 * Visible leaves something of it. Text sizes all derive from one line height, measured on first
 * use and kept until FontChanged resets it. The device clip is state that DeviceClip stores and
 * that later calls both obey and log.
 */
#include "platform/plain_canvas.h"

#include "platform/font_record.h"
#include "platform/message_error.h"

#include <algorithm>
#include <cmath>

namespace quillet {

// Red is the low byte of t_color but the third byte of t_pixel, so the two ends swap: 0x00112233
// becomes 0xFF332211.
t_pixel t_plaincanvas::PixelOf(t_color rgb)
{
    const t_pixel r = rgb & 0xFF;
    const t_pixel g = (rgb >> 8) & 0xFF;
    const t_pixel b = (rgb >> 16) & 0xFF;
    return 0xFF000000u | (r << 16) | (g << 8) | b;
}

int t_plaincanvas::LineHeightPixels() const
{
    if (m_lineHeight == 0) {
        const long h = std::lround(CharHeightPixels());
        // The lower bound of 1 keeps a measured height apart from the 0 that means unmeasured, and
        // keeps the advance, a divisor in DeviceText, above zero.
        m_lineHeight = static_cast<int>(std::clamp<long>(h, 1, 1 << 20));
    }
    return m_lineHeight;
}

t_point t_plaincanvas::DeviceTextExtent(std::string_view text)
{
    // Multiplied in 64 bits and capped, so that a very long text still gives a width that fits an
    // int.
    const std::int64_t w = static_cast<std::int64_t>(text.size()) * AdvancePixels();
    return { static_cast<int>(std::min<std::int64_t>(w, 1 << 30)), LineHeightPixels() };
}

// Cuts r to the clip and, when there is a target, to its area. Where they do not meet, the result
// has its sides reversed, which callers must allow for.
t_rect t_plaincanvas::Visible(const t_rect &r) const
{
    t_rect v = r;
    if (m_clipped) {
        v.Left = std::max(v.Left, m_clip.Left);
        v.Top = std::max(v.Top, m_clip.Top);
        v.Right = std::min(v.Right, m_clip.Right);
        v.Bottom = std::min(v.Bottom, m_clip.Bottom);
    }
    if (m_target) {
        v.Left = std::max(v.Left, 0);
        v.Top = std::max(v.Top, 0);
        v.Right = std::min(v.Right, m_target->Width);
        v.Bottom = std::min(v.Bottom, m_target->Height);
    }
    return v;
}

void t_plaincanvas::Paint(const t_rect &r, t_pixel p)
{
    if (!m_target)
        return;
    const t_rect v = Visible(r);
    // Reversed left and right sides would give std::fill an invalid range; reversed top and bottom
    // just run the loop zero times.
    if (v.Left >= v.Right)
        return;
    // Row by row with std::fill, which the compiler turns into wide stores
    // (the erased screen is most of a paint's time).
    const auto width = static_cast<std::size_t>(m_target->Width);
    for (int y = v.Top; y < v.Bottom; ++y) {
        t_pixel *row = m_target->Pixels.data() + static_cast<std::size_t>(y) * width;
        std::fill(row + v.Left, row + v.Right, p);
    }
}

void t_plaincanvas::Log(t_plaindraw::t_kind kind, const t_rect &r, std::string_view text,
    t_color color, t_color background)
{
    if (!m_log)
        return;
    m_log->push_back({ kind, r, std::string(text), color, background, m_clipped, m_clip });
}

void t_plaincanvas::DeviceFill(const t_rect &r, t_color rgb)
{
    Log(t_plaindraw::t_kind::Fill, r, {}, rgb, clNone);
    Paint(r, PixelOf(rgb));
}

void t_plaincanvas::DeviceText(
    int x, int bottom, std::string_view text, t_color textRgb, t_color backgroundRgb)
{
    const int h = LineHeightPixels();
    const int adv = AdvancePixels();
    const t_point ext = DeviceTextExtent(text);
    const t_rect cell { x, bottom - h, x + ext.X, bottom };
    Log(t_plaindraw::t_kind::Text, cell, text, textRgb, backgroundRgb);
    if (!m_target)
        return;
    if (backgroundRgb != clNone)
        Paint(cell, PixelOf(backgroundRgb));
    const t_pixel ink = PixelOf(textRgb);
    // Only the cells that meet the visible area are drawn.
    const t_rect v = Visible(cell);
    if (v.IsEmpty())
        return;
    // With x = 10, an advance of 7 and 30 to 40 visible, first is 20 / 7 = 2 and last is 30 / 7 +
    // 1 = 5, so cells 2 to 4 are drawn. Paint trims the partly visible ones.
    const std::size_t first = static_cast<std::size_t>(std::max(0, (v.Left - x) / adv));
    const std::size_t last =
        std::min(text.size(), static_cast<std::size_t>((v.Right - x) / adv + 1));
    const int glyphTop = bottom - h + h / 4;
    for (std::size_t i = first; i < last; ++i) {
        if (text[i] == ' ')
            continue;
        const int left = x + static_cast<int>(i) * adv;
        // The gap of one pixel between glyphs is given up when the advance is 1, or the box would
        // have no width.
        Paint({ left, glyphTop, left + std::max(1, adv - 1), bottom }, ink);
    }
    const unsigned style = Font().Style;
    if (style & fsUnderline)
        Paint({ cell.Left, bottom - 1, cell.Right, bottom }, ink);
    if (style & fsStrikeOut)
        Paint({ cell.Left, bottom - h / 2 - 1, cell.Right, bottom - h / 2 }, ink);
}

void t_plaincanvas::DeviceClip(const t_rect *r)
{
    // A null r lifts the clip; m_clip then keeps its old value and counts only while m_clipped is
    // set.
    m_clipped = r != nullptr;
    if (r)
        m_clip = *r;
}

void t_plaincanvas::DrawRaster(const t_rect &dest, const t_raster &raster)
{
    Log(t_plaindraw::t_kind::Raster, dest, {}, clNone, clNone);
    if (!m_target || raster.IsEmpty() || dest.IsEmpty())
        return;
    const t_rect v = Visible(dest);
    const std::int64_t w = dest.Width();
    const std::int64_t h = dest.Height();
    for (int y = v.Top; y < v.Bottom; ++y) {
        // Takes the nearest source row, measured from dest and not from the visible part, so
        // clipping does not shift the picture. 100 source rows shown in 25 map row 10 to row 40.
        const int sy = static_cast<int>((y - dest.Top) * std::int64_t(raster.Height) / h);
        for (int x = v.Left; x < v.Right; ++x) {
            const int sx = static_cast<int>((x - dest.Left) * std::int64_t(raster.Width) / w);
            const t_pixel s = raster.At(sx, sy);
            t_pixel &d =
                m_target
                    ->Pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(m_target->Width)
                        + static_cast<std::size_t>(x)];
            const unsigned a = s >> 24;
            t_pixel out = 0xFF000000u;
            for (int shift = 0; shift < 24; shift += 8) {
                const unsigned sc = (s >> shift) & 0xFF;
                const unsigned dc = (d >> shift) & 0xFF;
                // Blends by the source alpha, with 127 added to round to nearest: 255 at alpha 128
                // over 0 gives 32767 / 255 = 128. The result is opaque whatever the target held.
                out |= ((sc * a + dc * (255 - a) + 127) / 255) << shift;
            }
            d = out;
        }
    }
}

} // namespace quillet
