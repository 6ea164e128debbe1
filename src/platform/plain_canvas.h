#pragma once

// A canvas with fixed metrics and no toolkit, for tests and the terminal.
//
// Metrics: the line height is the font's character height converted to device
// pixels and rounded to whole pixels (at least one); every byte, tab and NUL
// included, advances half the line height rounded up; there is no overhang.
// Face and style do not change the metrics. The default resolution is 96
// pixels per inch on both axes.
//
// It can paint into a t_raster, where every glyph is a box: bytes other than
// the blank fill the lower three quarters of their cell less one pixel on the
// right; underline is the line's bottom row, strike-out its middle row. It can
// also keep a log of the drawing calls.

#include "platform/canvas.h"

#include <string>
#include <vector>

namespace quillet {

struct t_plaindraw {
    enum class t_kind { Fill, Text, Raster };
    t_kind Kind = t_kind::Fill;
    t_rect Rect; // device pixels: the filled area, the text's cell, the raster's target
    std::string Text;
    t_color Color = clNone; // fill or text colour (plain RGB)
    t_color Background = clNone; // opaque text background, clNone when transparent
    bool Clipped = false;
    t_rect Clip; // device clip in force, when Clipped
};

class t_plaincanvas : public Canvas {
public:
    explicit t_plaincanvas(int ppiX = 96, int ppiY = 96)
        : m_ppiX(ppiX)
        , m_ppiY(ppiY)
    {
    }

    [[nodiscard]] int PixelsPerInchX() const override { return m_ppiX; }
    [[nodiscard]] int PixelsPerInchY() const override { return m_ppiY; }

    // Pixels go to target from now on (nullptr: nowhere). The raster is not
    // owned; its size is the device area.
    void SetTarget(t_raster *target) { m_target = target; }
    // Drawing calls are appended to log from now on (nullptr: not logged).
    void SetLog(std::vector<t_plaindraw> *log) { m_log = log; }

    // The line height and advance of the current font, in pixels.
    [[nodiscard]] int LineHeightPixels() const;
    [[nodiscard]] int AdvancePixels() const { return (LineHeightPixels() + 1) / 2; }

    void DrawRaster(const t_rect &dest, const t_raster &raster) override;

    // 0xAARRGGBB of a plain 0x00BBGGRR colour, opaque.
    [[nodiscard]] static t_pixel PixelOf(t_color rgb);

protected:
    void FontChanged() override { m_lineHeight = 0; }
    [[nodiscard]] t_point DeviceTextExtent(std::string_view text) override;
    [[nodiscard]] int DeviceLineHeight() override { return LineHeightPixels(); }
    void DeviceFill(const t_rect &r, t_color rgb) override;
    void DeviceText(
        int x, int bottom, std::string_view text, t_color textRgb, t_color backgroundRgb) override;
    void DeviceClip(const t_rect *r) override;

private:
    [[nodiscard]] t_rect Visible(const t_rect &r) const;
    void Paint(const t_rect &r, t_pixel p);
    void Log(t_plaindraw::t_kind kind, const t_rect &r, std::string_view text, t_color color,
        t_color background);

    int m_ppiX;
    int m_ppiY;
    t_raster *m_target = nullptr;
    std::vector<t_plaindraw> *m_log = nullptr;
    bool m_clipped = false;
    t_rect m_clip;
    // LineHeightPixels of the current font and mapping; 0 until measured.
    mutable int m_lineHeight = 0;
};

} // namespace quillet
