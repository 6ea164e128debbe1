#include "visual/gui/info_x.h"

#include "visual/gui/themes_x.h"

#include <QFont>
#include <QPainter>
#include <QResizeEvent>

namespace quillet {

TInfoX::TInfoX(QWidget *parent)
    : QStatusBar(parent)
{
    // fontconfig gives its substitute for the face.
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setPointSize(8);
    setFont(f);
}

void TInfoX::SetSimpleText(const QString &text)
{
    m_simpleText = text;
    update();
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
    const QRect textRect = r.adjusted(3, 0, -3, 0);
    painter.setClipRect(textRect);
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_simpleText);
}

void TInfoX::resizeEvent(QResizeEvent *event)
{
    QStatusBar::resizeEvent(event);
    update();
}

} // namespace quillet
