#pragma once

// The canvas over QPainter: on a QImage now, on the widget and the printer
// later. Coordinates handed to the painter are device pixels (the painter's
// own transformation is left as it is, normally the identity). Fonts are real
// fonts: the nominal size becomes a pixel size equal to the character height,
// the line height is ascent plus descent, and there is no overhang. Text is
// laid out character by character, without kerning: a string's width is the
// sum of its characters' advances, rounded, which is also where the glyphs
// are drawn, so prefix widths never shrink as a string grows.

#include "platform/canvas.h"

#include <QFont>
#include <QFontMetrics>
#include <QRawFont>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class QPainter;
class QPaintDevice;

namespace quillet {

class t_qtcanvas : public Canvas {
public:
    // Measures and draws through painter, which must be active.
    explicit t_qtcanvas(QPainter &painter);
    // Measures only, with the fonts of device (drawing does nothing).
    explicit t_qtcanvas(QPaintDevice &device);
    ~t_qtcanvas() override;
    t_qtcanvas(const t_qtcanvas &) = delete;
    t_qtcanvas &operator=(const t_qtcanvas &) = delete;

    [[nodiscard]] int PixelsPerInchX() const override;
    [[nodiscard]] int PixelsPerInchY() const override;

    void DrawRaster(const t_rect &dest, const t_raster &raster) override;

    // With the palette on, system colours come from the application's
    // palette; otherwise (the default) from the fixed light theme.
    void SetUsePalette(bool use) { m_usePalette = use; }
    [[nodiscard]] t_color ResolveColor(t_color c) const override;

    // The Qt font the current drawing font is realised as.
    [[nodiscard]] const QFont &RealisedFont();

protected:
    void FontChanged() override { m_fontDirty = true; }
    [[nodiscard]] t_point DeviceTextExtent(std::string_view text) override;
    [[nodiscard]] int DeviceLineHeight() override;
    void DeviceFill(const t_rect &r, t_color rgb) override;
    void DeviceText(
        int x, int bottom, std::string_view text, t_color textRgb, t_color backgroundRgb) override;
    void DeviceClip(const t_rect *r) override;

private:
    // A realised font: the drawing font at a pixel size, with its metrics.
    struct t_realised {
        t_fontrecord Font;
        int PixelSize;
        QFont QtFont;
        QFontMetricsF Metrics;
        int Ascent;
        int Descent;
        // Advance of each Windows-1251 byte in pixels, measured on first use
        // (negative until then).
        std::array<double, 256> Advance;
        // The same advance in 64ths of a pixel when it is a whole number of
        // them, as Qt's fixed-point advances are (negative until measured);
        // Inexact once one is not.
        std::array<std::int32_t, 256> Advance64;
        bool Inexact;
        // Glyph of each byte in the font itself; 0 when the font lacks it and
        // the character is drawn with a fallback font instead.
        QRawFont Raw;
        std::array<quint32, 256> Glyph;
        bool GlyphsKnown;
    };
    const t_realised &Realise();
    [[nodiscard]] double Advance(unsigned char b);
    // Measures b in the current font: Advance and Advance64.
    double MeasureAdvance(t_realised &font, unsigned char b);
    [[nodiscard]] int Width(std::string_view text);
    // DeviceText's parts: the characters [first, last) of text that meet the
    // clip, the first of them at left; the glyph table of the current font;
    // drawing those characters from left on the baseline (returns where they
    // end); and the underline and strike-out from left to right.
    void VisibleSpan(std::string_view text, int x, int &first, int &last, double &left);
    t_realised &FontWithGlyphs();
    double DrawCharacters(std::string_view text, int first, int last, double left, double baseline);
    void DrawFontLines(double left, double right, double baseline, t_color textRgb);

    QPainter *m_painter = nullptr;
    QPaintDevice *m_device = nullptr;
    // The last fonts realised, newest last; a run of links and plain text
    // switches between a few fonts, and finding a font again is costly.
    std::vector<t_realised> m_fonts;
    std::size_t m_current = 0;
    bool m_fontDirty = true;
    bool m_usePalette = false;
};

} // namespace quillet
