/*
 * Measures and paints Windows-1251 text, and draws fills and rasters, through a QPainter; over a
 * bare paint device it only measures. A font change just marks the font stale: the next call that
 * needs it goes through Realise, which finds or builds an entry in m_fonts and leaves its index in
 * m_current. Text is measured byte by byte from that entry's advance tables, filled on demand, and
 * drawing steps by the same advances, so characters land where measuring puts them. DeviceText
 * runs the whole path: background, visible span, glyphs, then font lines. Code that reads
 * m_fonts[m_current] directly relies on Realise having run since the last font change.
 */
#include "platform/qt/qt_canvas.h"

#include "platform/cp1251.h"
#include "platform/message_error.h"
#include "platform/qt/font_substitutes.h"
#include "platform/qt/qt_text.h"

#include <QColor>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QPalette>
#include <QString>
#include <algorithm>
#include <cmath>

namespace quillet {

namespace {

    // Red is the lowest byte of a t_color: 0xFF8000 gives red 0, green 128, blue 255. Higher bits
    // are dropped, so system colours have to be resolved before they get here.
    QColor ToQColor(t_color rgb)
    {
        return { static_cast<int>(rgb & 0xFF), static_cast<int>((rgb >> 8) & 0xFF),
            static_cast<int>((rgb >> 16) & 0xFF) };
    }

    t_color FromQColor(const QColor &c)
    {
        return static_cast<t_color>(c.red()) | (static_cast<t_color>(c.green()) << 8)
            | (static_cast<t_color>(c.blue()) << 16);
    }

} // namespace

t_qtcanvas::t_qtcanvas(QPainter &painter)
    : m_painter(&painter)
    , m_device(painter.device())
{
}

// m_painter stays null, which is what the drawing methods test before they do nothing.
t_qtcanvas::t_qtcanvas(QPaintDevice &device)
    : m_device(&device)
{
}

t_qtcanvas::~t_qtcanvas() = default;

int t_qtcanvas::PixelsPerInchX() const
{
    // A painter that is not active has no device; 96 dots per inch is used then.
    return m_device ? m_device->logicalDpiX() : 96;
}
int t_qtcanvas::PixelsPerInchY() const
{
    return m_device ? m_device->logicalDpiY() : 96;
}

t_color t_qtcanvas::ResolveColor(t_color c) const
{
    // The palette belongs to the application object, so without one the fixed colours serve even
    // when the palette is on.
    if (!IsSystemColor(c) || !m_usePalette || !qGuiApp)
        return DefaultSystemColorRgb(c);
    const QPalette palette = QGuiApplication::palette();
    switch (c) {
    case clWindow:
        return FromQColor(palette.color(QPalette::Base));
    case clWindowText:
        return FromQColor(palette.color(QPalette::Text));
    case clHighlight:
        return FromQColor(palette.color(QPalette::Highlight));
    case clHighlightText:
        return FromQColor(palette.color(QPalette::HighlightedText));
    case clBtnFace:
        return FromQColor(palette.color(QPalette::Button));
    case clBtnText:
        return FromQColor(palette.color(QPalette::ButtonText));
    case clInfoBk:
        return FromQColor(palette.color(QPalette::ToolTipBase));
    case clInfoText:
        return FromQColor(palette.color(QPalette::ToolTipText));
    // Grey text has no palette role of its own: it is the Text role of the Disabled group.
    case clGrayText:
        return FromQColor(palette.color(QPalette::Disabled, QPalette::Text));
    default:
        return DefaultSystemColorRgb(c);
    }
}

// The reference points into m_fonts, so it holds only until a Realise after a font change adds or
// evicts an entry.
const t_qtcanvas::t_realised &t_qtcanvas::Realise()
{
    if (!m_fontDirty)
        return m_fonts[m_current];
    const t_fontrecord &f = Font();
    // At least 1, because Qt refuses a pixel size of zero or less: a height of 0.3 rounds to 0 and
    // becomes 1.
    const int pixels = static_cast<int>(std::clamp(std::lround(CharHeightPixels()), 1L, 100000L));
    // The same font record at another pixel height is a separate entry. A hit does not move the
    // entry, so eviction goes by when a font was built, not by when it was last used.
    for (std::size_t i = 0; i < m_fonts.size(); ++i) {
        if (m_fonts[i].PixelSize == pixels && m_fonts[i].Font == f) {
            m_current = i;
            m_fontDirty = false;
            return m_fonts[i];
        }
    }
    QFont q;
    if (!f.Name.empty())
        q.setFamily(DrawnFace(Cp1251ToQString(f.Name)));
    q.setPixelSize(pixels);
    q.setBold((f.Style & fsBold) != 0);
    q.setItalic((f.Style & fsItalic) != 0);
    q.setUnderline((f.Style & fsUnderline) != 0);
    q.setStrikeOut((f.Style & fsStrikeOut) != 0);
    // Without kerning a character's advance does not depend on its neighbours, which is what lets
    // a table by byte give the width of a string.
    q.setKerning(false);
    const QFontMetricsF metrics(q, m_device);
    constexpr std::size_t kKept = 16;
    // Erasing the oldest entry shifts the indexes of the others; m_current is set afresh after the
    // push below.
    if (m_fonts.size() >= kKept)
        m_fonts.erase(m_fonts.begin());
    // Ascent and descent are rounded up separately: 10.2 and 2.3 give 11 + 3 = 14 pixels of line
    // height, not 13.
    t_realised realised { f, pixels, q, metrics, static_cast<int>(std::ceil(metrics.ascent())),
        static_cast<int>(std::ceil(metrics.descent())), {}, {}, false, QRawFont(), {}, false };
    // Negative means not measured yet; zero could not mark that, being a possible advance.
    realised.Advance.fill(-1.0);
    realised.Advance64.fill(-1);
    m_fonts.push_back(std::move(realised));
    m_current = m_fonts.size() - 1;
    m_fontDirty = false;
    return m_fonts[m_current];
}

const QFont &t_qtcanvas::RealisedFont()
{
    return Realise().QtFont;
}

double t_qtcanvas::MeasureAdvance(t_realised &font, unsigned char b)
{
    const double a = font.Metrics.horizontalAdvance(QChar(Cp1251ToUnicode(b)));
    font.Advance[b] = a;
    // Scaling by a power of two is exact in a double, so the floor test below finds true 64ths:
    // 7.265625 gives 465. The limit of 1 << 24 is 262144 pixels. One advance that fails the test
    // sets Inexact for the whole entry, and its Advance64 stays negative.
    const double sixtyFourths = a * 64;
    if (sixtyFourths >= 0 && sixtyFourths < (1 << 24) && sixtyFourths == std::floor(sixtyFourths))
        font.Advance64[b] = static_cast<std::int32_t>(sixtyFourths);
    else
        font.Inexact = true;
    return a;
}

double t_qtcanvas::Advance(unsigned char b)
{
    Realise();
    t_realised &font = m_fonts[m_current];
    const double a = font.Advance[b];
    return a < 0 ? MeasureAdvance(font, b) : a;
}

int t_qtcanvas::Width(std::string_view text)
{
    // The font is realised once for the whole text. Qt's advances are whole
    // 64ths of a pixel: their sum in integers is the sum of the doubles
    // exactly (in any order), without a chain of floating-point additions;
    // a font with another advance sums the doubles in the order of the text,
    // as adding each character's Advance does.
    Realise();
    t_realised &font = m_fonts[m_current];
    double w = 0;
    if (!font.Inexact) {
        // Advances of 7.5 and 6.25 are 480 + 400 = 880 64ths, or 13.75 pixels, and the width is
        // 14. If a byte turns out inexact midway, the partial sum is dropped and the loop below
        // starts again from the first character.
        std::int64_t w64 = 0;
        for (char c : text) {
            const auto b = static_cast<unsigned char>(c);
            if (font.Advance64[b] < 0) {
                MeasureAdvance(font, b);
                if (font.Inexact)
                    break;
            }
            w64 += font.Advance64[b];
        }
        if (!font.Inexact)
            w = static_cast<double>(w64) / 64;
    }
    if (font.Inexact) {
        for (char c : text) {
            const auto b = static_cast<unsigned char>(c);
            w += font.Advance[b] < 0 ? MeasureAdvance(font, b) : font.Advance[b];
        }
    }
    // The cap keeps the conversion to int in range for very long text.
    return static_cast<int>(std::min(std::lround(w), 1L << 30));
}

t_point t_qtcanvas::DeviceTextExtent(std::string_view text)
{
    const int width = Width(text);
    const t_realised &r = Realise();
    return { width, r.Ascent + r.Descent };
}

int t_qtcanvas::DeviceLineHeight()
{
    const t_realised &r = Realise();
    return r.Ascent + r.Descent;
}

void t_qtcanvas::DeviceFill(const t_rect &r, t_color rgb)
{
    if (!m_painter || r.IsEmpty())
        return;
    m_painter->fillRect(QRect(r.Left, r.Top, r.Width(), r.Height()), ToQColor(rgb));
}

void t_qtcanvas::DeviceText(
    int x, int bottom, std::string_view text, t_color textRgb, t_color backgroundRgb)
{
    if (!m_painter || text.empty())
        return;
    // Width has realised the font, so r stays valid to the end: the calls below find the font
    // clean and leave m_fonts alone.
    const int width = Width(text);
    const t_realised &r = Realise();
    if (backgroundRgb != clNone) {
        const int height = r.Ascent + r.Descent;
        m_painter->fillRect(QRect(x, bottom - height, width, height), ToQColor(backgroundRgb));
    }
    m_painter->setFont(r.QtFont);
    m_painter->setPen(ToQColor(textRgb));
    int first = 0;
    int last = static_cast<int>(text.size());
    double left = x;
    VisibleSpan(text, x, first, last, left);
    // With bottom 100, ascent 11 and descent 3, the background covers rows 86 to 99 and the
    // baseline is at 97.
    const double baseline = bottom - r.Descent;
    const double right = DrawCharacters(text, first, last, left, baseline);
    DrawFontLines(left, right, baseline, textRgb);
}

// Only the characters that meet the clip are drawn, each at the sum of the
// advances before it.
void t_qtcanvas::VisibleSpan(std::string_view text, int x, int &first, int &last, double &left)
{
    if (!m_painter->hasClipping())
        return;
    // Rounded outwards, so a partly covered pixel still counts as inside the clip.
    const QRect clip = m_painter->clipBoundingRect().toAlignedRect();
    double pos = x;
    int i = 0;
    // Skips characters that end left of the clip. With x 0, advances of 10 and a clip from 25 to
    // 44, the first two go (they end at 10 and 20), so first is 2 and left is 20; the loop below
    // then takes those starting at 20, 30 and 40, and last is 5.
    while (i < last && pos + Advance(static_cast<unsigned char>(text[i])) < clip.left()) {
        pos += Advance(static_cast<unsigned char>(text[i]));
        ++i;
    }
    first = i;
    left = pos;
    while (i < last && pos <= clip.right()) {
        pos += Advance(static_cast<unsigned char>(text[i]));
        ++i;
    }
    last = i;
}

t_qtcanvas::t_realised &t_qtcanvas::FontWithGlyphs()
{
    Realise();
    t_realised &font = m_fonts[m_current];
    // The table is filled once for each realised font, on its first drawing, so a font used only
    // for measuring never pays for it.
    if (!font.GlyphsKnown) {
        font.Raw = QRawFont::fromFont(font.QtFont);
        for (int b = 0; b < 256; ++b) {
            const QChar ch(Cp1251ToUnicode(static_cast<unsigned char>(b)));
            const QList<quint32> g =
                font.Raw.isValid() ? font.Raw.glyphIndexesForString(QString(ch)) : QList<quint32>();
            // Anything but exactly one glyph counts as lacking. An invalid raw font thus gives all
            // zeros, and every character goes through drawText.
            font.Glyph[static_cast<std::size_t>(b)] = g.size() == 1 ? g[0] : 0;
        }
        font.GlyphsKnown = true;
    }
    return font;
}

// The glyphs the font has are drawn in one run at their positions; the others
// one by one, so that Qt finds a font that has them.
double t_qtcanvas::DrawCharacters(
    std::string_view text, int first, int last, double left, double baseline)
{
    const t_realised &font = FontWithGlyphs();
    QList<quint32> glyphs;
    QList<QPointF> positions;
    glyphs.reserve(last - first);
    positions.reserve(last - first);
    double pos = left;
    for (int i = first; i < last; ++i) {
        const auto b = static_cast<unsigned char>(text[static_cast<std::size_t>(i)]);
        const quint32 glyph = font.Glyph[b];
        if (glyph != 0) {
            glyphs.push_back(glyph);
            positions.push_back(QPointF(pos, baseline));
        } else {
            const QChar ch(Cp1251ToUnicode(b));
            if (!ch.isSpace() && ch.isPrint())
                m_painter->drawText(QPointF(pos, baseline), QString(ch));
        }
        // Every byte moves pos by its measured advance, whether it was drawn from the font, from a
        // fallback or not at all; this keeps the drawing in step with Width.
        pos += Advance(b);
    }
    if (!glyphs.isEmpty()) {
        QGlyphRun run;
        run.setRawFont(font.Raw);
        run.setGlyphIndexes(glyphs);
        run.setPositions(positions);
        // The positions are already absolute, hence the zero origin.
        m_painter->drawGlyphRun(QPointF(0, 0), run);
    }
    return pos;
}

// Underline and strike-out span the whole string, as the font draws them.
void t_qtcanvas::DrawFontLines(double left, double right, double baseline, t_color textRgb)
{
    // The glyph run sets no underline or strike-out, so they are painted here. left and right are
    // the ends of the span just drawn: under a clip the lines cover only those characters.
    const t_realised &font = m_fonts[m_current];
    const QFontMetricsF &m = font.Metrics;
    const double lineWidth = std::max(1.0, m.lineWidth());
    if (font.QtFont.underline())
        m_painter->fillRect(
            QRectF(left, baseline + m.underlinePos(), right - left, lineWidth), ToQColor(textRgb));
    if (font.QtFont.strikeOut())
        m_painter->fillRect(
            QRectF(left, baseline - m.strikeOutPos(), right - left, lineWidth), ToQColor(textRgb));
}

// A rectangle replaces the clip set before it rather than narrowing it; null turns clipping off.
void t_qtcanvas::DeviceClip(const t_rect *r)
{
    if (!m_painter)
        return;
    if (r)
        m_painter->setClipRect(QRect(r->Left, r->Top, r->Width(), r->Height()));
    else
        m_painter->setClipping(false);
}

void t_qtcanvas::DrawRaster(const t_rect &dest, const t_raster &raster)
{
    if (!m_painter || raster.IsEmpty() || dest.IsEmpty())
        return;
    // t_pixel is 0xAARRGGBB, the layout of Format_ARGB32; the image borrows
    // the pixels for the call.
    const QImage image(reinterpret_cast<const uchar *>(raster.Pixels.data()), raster.Width,
        raster.Height, static_cast<qsizetype>(raster.Width) * 4, QImage::Format_ARGB32);
    // Matters when dest and the raster differ in size and the image is scaled. The hint stays set
    // on the painter.
    m_painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    m_painter->drawImage(QRect(dest.Left, dest.Top, dest.Width(), dest.Height()), image);
}

} // namespace quillet
