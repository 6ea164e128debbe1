/*
 * Keeps the drawing state of a canvas (mapping, origin, font) and turns logical coordinates into
 * device pixels before handing the work to the virtual primitives. An implementation learns of a
 * new font or scale through FontChanged, which runs only when the effective value changes; a new
 * origin is not announced. Colours are resolved here too, so the primitives receive plain values
 * or clNone.
 */
#include "platform/canvas.h"

#include "platform/picture.h"

#include <algorithm>
#include <climits>
#include <numeric>

namespace quillet {

void Canvas::SetMapping(int logExtX, int devExtX, int logExtY, int devExtY)
{
    // The view sets the same mapping before every measurement.
    if (logExtX == m_askedLogX && devExtX == m_askedDevX && logExtY == m_askedLogY
        && devExtY == m_askedDevY)
        return;
    // Stored as passed, before invalid extents are replaced, so that a repeated invalid request
    // also returns early.
    m_askedLogX = logExtX;
    m_askedDevX = devExtX;
    m_askedLogY = logExtY;
    m_askedDevY = devExtY;
    // Must come before the gcd: gcd(0, 0) is 0, and the divisions below would divide by zero.
    if (logExtX <= 0 || devExtX <= 0)
        logExtX = devExtX = 1;
    if (logExtY <= 0 || devExtY <= 0)
        logExtY = devExtY = 1;
    // 1440 to 96 reduces to 15 to 1, and so does 144000 to 9600, so proportional extents compare
    // equal below and leave the font alone.
    const int gx = std::gcd(logExtX, devExtX);
    const int gy = std::gcd(logExtY, devExtY);
    const int logX = logExtX / gx;
    const int devX = devExtX / gx;
    const int logY = logExtY / gy;
    const int devY = devExtY / gy;
    if (logX == m_logX && devX == m_devX && logY == m_logY && devY == m_devY)
        return;
    m_logX = logX;
    m_devX = devX;
    m_logY = logY;
    m_devY = devY;
    // The font's size in pixels follows the mapping.
    FontChanged();
}

void Canvas::SetOrigin(int devX, int devY)
{
    m_originX = devX;
    m_originY = devY;
}

t_point Canvas::LogicalToDevice(t_point p) const
{
    return { LogicalToDeviceX(p.X) + m_originX, LogicalToDeviceY(p.Y) + m_originY };
}

t_point Canvas::DeviceToLogical(t_point p) const
{
    // The origin is in device pixels, so it comes off before scaling.
    return { DeviceToLogicalX(p.X - m_originX), DeviceToLogicalY(p.Y - m_originY) };
}

t_rect Canvas::LogicalToDevice(const t_rect &r) const
{
    // Corners are converted, not sizes, so rectangles that share a logical edge share the device
    // edge. At 15 units per pixel, 0 to 22 and 22 to 44 become 0 to 1 and 1 to 3: no gap, but
    // unequal widths.
    const t_point a = LogicalToDevice(t_point { r.Left, r.Top });
    const t_point b = LogicalToDevice(t_point { r.Right, r.Bottom });
    return { a.X, a.Y, b.X, b.Y };
}

t_rect Canvas::DeviceToLogical(const t_rect &r) const
{
    const t_point a = DeviceToLogical(t_point { r.Left, r.Top });
    const t_point b = DeviceToLogical(t_point { r.Right, r.Bottom });
    return { a.X, a.Y, b.X, b.Y };
}

void Canvas::SetFont(const t_fontrecord &font)
{
    if (font == m_font)
        return;
    m_font = font;
    FontChanged();
}

double Canvas::CharHeightPixels() const
{
    // Rounded to a whole height before the mapping scales it: size 10 at 96 pixels per inch gives
    // 13, and a 3 to 2 mapping then gives 19.5.
    const int logical = MulDivRound(m_font.Size, PixelsPerInchY(), 72);
    return static_cast<double>(logical) * m_devY / m_logY;
}

t_point Canvas::TextExtent(std::string_view text)
{
    const t_point px = DeviceTextExtent(text);
    return { DeviceToLogicalX(px.X), DeviceToLogicalY(px.Y) };
}

void Canvas::FillRect(const t_rect &r, t_color color)
{
    DeviceFill(LogicalToDevice(r), ResolveColor(color));
}

void Canvas::TextOut(const t_rect &r, std::string_view text, t_color background)
{
    const t_point p = LogicalToDevice(t_point { r.Left, r.Bottom });
    // clNone bypasses ResolveColor, so an override cannot turn transparency into a colour.
    DeviceText(p.X, p.Y, text, ResolveColor(m_font.Color),
        background == clNone ? clNone : ResolveColor(background));
}

void Canvas::TextOutBand(const t_rect &r, std::string_view text, t_color background, int bandLeft,
    int bandRight, t_color bandText, t_color bandBackground)
{
    if (bandLeft >= bandRight) {
        SetClip(r);
        TextOut(r, text, background);
        ResetClip();
        return;
    }
    // With r from 100 to 200 and a band of 20 to 50, the pieces are 100 to 120, 150 to 200 and 120
    // to 150. Each piece draws the whole text from r.Left under its own clip, so characters cut by
    // a band edge still line up.
    const int a = r.Left + bandLeft;
    const int b = r.Left + bandRight;
    if (a > r.Left) {
        SetClip({ r.Left, r.Top, std::min(a, r.Right), r.Bottom });
        TextOut(r, text, background);
    }
    if (b < r.Right) {
        SetClip({ std::max(b, r.Left), r.Top, r.Right, r.Bottom });
        TextOut(r, text, background);
    }
    const t_rect band { std::max(a, r.Left), r.Top, std::min(b, r.Right), r.Bottom };
    SetClip(band);
    // TextOut fills just the line's cell; this covers the rest of the band's height.
    FillRect(band, bandBackground);
    // TextOut takes its colour from the current font, so the band's colour goes in through SetFont
    // and the old one is put back afterwards.
    t_fontrecord font = m_font;
    const t_color textColor = font.Color;
    font.Color = bandText;
    SetFont(font);
    TextOut(r, text, bandBackground);
    font.Color = textColor;
    SetFont(font);
    ResetClip();
}

void Canvas::SetClip(const t_rect &r)
{
    const t_rect d = LogicalToDevice(r);
    // The pointer refers to a local and is valid only during the call.
    DeviceClip(&d);
}

void Canvas::ResetClip()
{
    DeviceClip(nullptr);
}

void Canvas::DrawPicture(const t_rect &r, const t_picture &picture)
{
    picture.Draw(*this, LogicalToDevice(r));
}

} // namespace quillet
