#include "platform/qt/qt_canvas.h"

#include "app/types_x.h"
#include "platform/cp1251.h"

#include <QColor>
#include <QFontMetrics>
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

    QColor ToQColor(t_color rgb)
    {
        return QColor(static_cast<int>(rgb & 0xFF), static_cast<int>((rgb >> 8) & 0xFF),
            static_cast<int>((rgb >> 16) & 0xFF));
    }

    t_color FromQColor(const QColor &c)
    {
        return static_cast<t_color>(c.red()) | (static_cast<t_color>(c.green()) << 8)
            | (static_cast<t_color>(c.blue()) << 16);
    }

    QString ToQString(std::string_view cp1251)
    {
        const std::u16string s = Cp1251ToUtf16(cp1251);
        return QString(reinterpret_cast<const QChar *>(s.data()), static_cast<qsizetype>(s.size()));
    }

} // namespace

t_qtcanvas::t_qtcanvas(QPainter &painter)
    : m_painter(&painter)
    , m_device(painter.device())
{
}

t_qtcanvas::t_qtcanvas(QPaintDevice &device)
    : m_device(&device)
{
}

t_qtcanvas::~t_qtcanvas() = default;

int t_qtcanvas::PixelsPerInchX() const
{
    return m_device ? m_device->logicalDpiX() : 96;
}
int t_qtcanvas::PixelsPerInchY() const
{
    return m_device ? m_device->logicalDpiY() : 96;
}

t_color t_qtcanvas::ResolveColor(t_color c) const
{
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
    case clGrayText:
        return FromQColor(palette.color(QPalette::Disabled, QPalette::Text));
    default:
        return DefaultSystemColorRgb(c);
    }
}

const QFont &t_qtcanvas::RealisedFont()
{
    if (!m_fontDirty)
        return m_qfont;
    const t_canvasfont &f = Font();
    QFont q;
    if (!f.Name.empty())
        q.setFamily(ToQString(f.Name));
    const double height = CharHeightPixels();
    q.setPixelSize(static_cast<int>(std::clamp(std::lround(height), 1L, 100000L)));
    q.setBold((f.Style & fsBold) != 0);
    q.setItalic((f.Style & fsItalic) != 0);
    q.setUnderline((f.Style & fsUnderline) != 0);
    q.setStrikeOut((f.Style & fsStrikeOut) != 0);
    m_qfont = q;
    const QFontMetrics metrics(m_qfont, m_device);
    m_ascent = metrics.ascent();
    m_descent = metrics.descent();
    m_fontDirty = false;
    return m_qfont;
}

t_point t_qtcanvas::DeviceTextExtent(std::string_view text)
{
    const QFontMetrics metrics(RealisedFont(), m_device);
    return { metrics.horizontalAdvance(ToQString(text)), m_ascent + m_descent };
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
    const QFont &font = RealisedFont();
    const QString s = ToQString(text);
    if (backgroundRgb != clNone) {
        const QFontMetrics metrics(font, m_device);
        m_painter->fillRect(QRect(x, bottom - m_ascent - m_descent, metrics.horizontalAdvance(s),
                                m_ascent + m_descent),
            ToQColor(backgroundRgb));
    }
    m_painter->setFont(font);
    m_painter->setPen(ToQColor(textRgb));
    m_painter->drawText(QPoint(x, bottom - m_descent), s);
}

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
        raster.Height, raster.Width * 4, QImage::Format_ARGB32);
    m_painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    m_painter->drawImage(QRect(dest.Left, dest.Top, dest.Width(), dest.Height()), image);
}

} // namespace quillet
