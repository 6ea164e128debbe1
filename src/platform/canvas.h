#pragma once

// The drawing surface of the view, the printer and the pictures.
//
// A canvas maps logical units to device pixels on each axis: device = logical
// x devExtent / logExtent + origin, rounded to the nearest integer (halves
// away from zero). The view sets logical 1440 x 100 to device R x zoom, so at
// 96 pixels per inch and 100 % 15 logical units make one pixel. Drawing
// operations take logical coordinates; the device primitives that the
// implementations provide take device pixels.

#include "platform/colors.h"
#include "platform/font_record.h"
#include "platform/geometry.h"
#include "platform/raster.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <string_view>

namespace quillet {

class t_picture;

// a x b / c, rounded to the nearest integer (halves away from zero); 0 when c
// is 0. The intermediate product is 64-bit. Inline, with the division left
// out when c is 1 (device to logical at 96 pixels per inch): the view converts
// several distances for every line it adds.
[[nodiscard]] inline int MulDivRound(std::int64_t a, std::int64_t b, std::int64_t c)
{
    if (c == 0)
        return 0;
    std::int64_t n = a * b;
    if (c < 0) {
        n = -n;
        c = -c;
    }
    const std::int64_t q = c == 1 ? n : n >= 0 ? (n + c / 2) / c : -((-n + c / 2) / c);
    return static_cast<int>(std::clamp<std::int64_t>(q, INT_MIN, INT_MAX));
}

class Canvas {
public:
    virtual ~Canvas() = default;

    // Pixels per inch of the device on each axis.
    [[nodiscard]] virtual int PixelsPerInchX() const { return 96; }
    [[nodiscard]] virtual int PixelsPerInchY() const { return 96; }

    // The mapping: logExtX logical units are devExtX pixels across, and so on
    // down. Both pairs are reduced by their greatest common divisor. A
    // non-positive extent leaves that axis one to one.
    void SetMapping(int logExtX, int devExtX, int logExtY, int devExtY);
    // Device pixels where the logical (0, 0) lies.
    void SetOrigin(int devX, int devY);
    // True when the horizontal mapping is not one to one.
    [[nodiscard]] bool ScaledX() const { return m_logX != m_devX; }

    // Points, with the origin.
    [[nodiscard]] t_point LogicalToDevice(t_point p) const;
    [[nodiscard]] t_point DeviceToLogical(t_point p) const;
    [[nodiscard]] t_rect LogicalToDevice(const t_rect &r) const;
    [[nodiscard]] t_rect DeviceToLogical(const t_rect &r) const;
    // Distances (a segment from 0 to d converted, without the origin).
    [[nodiscard]] int LogicalToDeviceX(int d) const { return MulDivRound(d, m_devX, m_logX); }
    [[nodiscard]] int LogicalToDeviceY(int d) const { return MulDivRound(d, m_devY, m_logY); }
    [[nodiscard]] int DeviceToLogicalX(int d) const { return MulDivRound(d, m_logX, m_devX); }
    [[nodiscard]] int DeviceToLogicalY(int d) const { return MulDivRound(d, m_logY, m_devY); }

    // The drawing font.
    void SetFont(const t_fontrecord &font);
    [[nodiscard]] const t_fontrecord &Font() const { return m_font; }
    // The font's character height in device pixels, unrounded.
    [[nodiscard]] double CharHeightPixels() const;

    // Width (advance less the overhang of the whole string) and line height
    // (ascent plus descent) of text in the current font, in logical units.
    [[nodiscard]] t_point TextExtent(std::string_view text);
    // The line height alone, which no text changes: TextExtent (text).Y
    // without measuring the text.
    [[nodiscard]] int LineHeight() { return DeviceToLogicalY(DeviceLineHeight()); }

    // Fills r (logical) with the colour.
    void FillRect(const t_rect &r, t_color color);
    // Fills r (device pixels) with the colour.
    void FillDeviceRect(const t_rect &r, t_color color) { DeviceFill(r, ResolveColor(color)); }
    // Draws text in the current font as one line aligned to the bottom of r,
    // starting at r.Left, no prefix characters and no clipping to r. With a
    // background other than clNone the line's cell (r.Left to the end of the
    // text, the line height above r.Bottom) is filled with it first.
    void TextOut(const t_rect &r, std::string_view text, t_color background);
    // Draws text as TextOut does, limited to r, with background (clNone:
    // transparent); when bandLeft < bandRight (offsets from r.Left, logical)
    // the band of r's full height between them shows the text in bandText on
    // bandBackground instead, opaque. Leaves no limit in force.
    void TextOutBand(const t_rect &r, std::string_view text, t_color background, int bandLeft,
        int bandRight, t_color bandText, t_color bandBackground);
    // Limits drawing to r (logical), or lifts the limit.
    void SetClip(const t_rect &r);
    void ResetClip();
    // Stretches the picture into r (logical); errors raised by the picture
    // propagate.
    void DrawPicture(const t_rect &r, const t_picture &picture);

    // Draws the raster stretched into the device rectangle dest, blending by
    // its alpha.
    virtual void DrawRaster(const t_rect &dest, const t_raster &raster) = 0;

    // A colour as plain 0x00BBGGRR, system colours resolved. The default
    // takes DefaultSystemColorRgb.
    [[nodiscard]] virtual t_color ResolveColor(t_color c) const { return DefaultSystemColorRgb(c); }

protected:
    // Device primitives, in device pixels with the origin applied. A canvas
    // that only draws pictures needs none of them.
    virtual void FontChanged() { }
    // Advance width less overhang, and line height, of text in the current font.
    [[nodiscard]] virtual t_point DeviceTextExtent(std::string_view /*text*/) { return {}; }
    // The line height of DeviceTextExtent, the same for every text.
    [[nodiscard]] virtual int DeviceLineHeight() { return DeviceTextExtent({}).Y; }
    virtual void DeviceFill(const t_rect & /*r*/, t_color /*rgb*/) { }
    // Text whose line ends at bottom (exclusive), starting at x; background
    // clNone means transparent.
    virtual void DeviceText(int /*x*/, int /*bottom*/, std::string_view /*text*/,
        t_color /*textRgb*/, t_color /*backgroundRgb*/)
    {
    }
    virtual void DeviceClip(const t_rect * /*r*/) { }

private:
    int m_logX = 1;
    int m_devX = 1;
    int m_logY = 1;
    int m_devY = 1;
    int m_originX = 0;
    int m_originY = 0;
    // The extents last passed to SetMapping, before reduction.
    int m_askedLogX = 1;
    int m_askedDevX = 1;
    int m_askedLogY = 1;
    int m_askedDevY = 1;
    // Size 0 until the first SetFont.
    t_fontrecord m_font { {}, 0, clWindowText, 0 };
};

} // namespace quillet
