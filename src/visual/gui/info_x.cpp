#include "visual/gui/info_x.h"

#include "platform/qt/font_substitutes.h"
#include "visual/gui/themes_x.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QResizeEvent>
#include <QTimer>

namespace quillet {

TInfoX::TInfoX(QWidget *parent)
    : QStatusBar(nullptr)
{
    // Made without a parent, QStatusBar's constructor measures the
    // application font, which is loaded already, not the window's designed
    // font, which the window replaces before it shows.
    QFont f(DrawnFace(QStringLiteral("MS Sans Serif")));
    f.setPointSize(8);
    setFont(f);
    if (parent != nullptr)
        setParent(parent);
}

void TInfoX::SetSimpleText(const QString &text)
{
    m_simpleText = text;
    setAccessibleName(text);
    update();
}

void TInfoX::ShowNote(const QString &note, int ms)
{
    if (m_noteTimer == nullptr) {
        m_noteTimer = new QTimer(this);
        m_noteTimer->setSingleShot(true);
        connect(m_noteTimer, &QTimer::timeout, this, [this] {
            m_note.clear();
            update();
        });
    }
    m_note = note;
    m_noteTimer->start(ms);
    update();
}

int TInfoX::SimpleTextWidth() const
{
    return fontMetrics().horizontalAdvance(m_simpleText);
}

void TInfoX::paintEvent(QPaintEvent * /*event*/)
{
    // QStatusBar's own painting would show the temporary messages (menu
    // status tips) instead of the simple text; the bar draws itself.
    QPainter painter(this);
    const QRect r = rect();
    TThemeServices &themes = SharedThemeServices();
    if (VisualStylesOn(themes))
        themes.DrawThemedPart(painter, this, t_themeelement::Status, 0, 2, r);
    else
        painter.fillRect(r, palette().window());
    painter.setPen(palette().color(QPalette::WindowText));
    painter.setFont(font());
    const QRect textRect = TextRect();
    painter.setClipRect(textRect);
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
        m_note.isEmpty() ? m_simpleText : m_note);
}

void TInfoX::resizeEvent(QResizeEvent *event)
{
    QStatusBar::resizeEvent(event);
    update();
}

} // namespace quillet
