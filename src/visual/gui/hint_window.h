#pragma once

// t_hint2, the program's hint window, and the application-wide filter that
// shows it: every QEvent::ToolTip of a widget with a tool tip (setToolTip, a
// mark-up text) or a hint provider shows the hint in a t_hint2 below the
// mouse pointer, and no Qt tool tip appears.

#include "platform/geometry.h"

#include <QPoint>
#include <QRect>
#include <QWidget>
#include <functional>
#include <string>

class QTimer;

namespace quillet {

// The hint window: a frameless tool-tip window (the window system gives it a
// drop shadow where it has them) that draws its mark-up text with
// HintMarkupStyle, on the themed tool-tip background or the plain hint
// colour.
class t_hint2 : public QWidget {
    Q_OBJECT
public:
    // Takes the status-bar font, and gives its name and size to
    // HintMarkupStyle.
    explicit t_hint2(QWidget *parent = nullptr);

    // The mark-up text (Windows-1251); the window takes the size the text
    // needs.
    void SetHintText(std::string text);
    [[nodiscard]] const std::string &HintText() const { return m_text; }
    // The size for a text: the widest line + 8 by the lines' height + 2.
    [[nodiscard]] QSize SizeForText(const std::string &text);

    // Draws the hint into painter's device at its origin, as on screen.
    void Render(QPainter &painter);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::string m_text;
};

// What a widget hints at pos (its own coordinates): a mark-up text, empty for
// none, and in area the part of the widget where that hint holds.
using t_hintprovider = std::function<std::string(QPoint pos, QRect &area)>;

// Makes t_hint2 the application's hint window (once; later calls do
// nothing). Needs the QApplication.
void InstallHintWindow();
// Gives widget hints of its own, asked each time the mouse rests on it; an
// empty provider removes them. The provider goes with the widget.
void SetHintProvider(QWidget *widget, t_hintprovider provider);

// Shows text (mark-up) for owner with the mouse at global, valid while the
// mouse stays in area (owner's coordinates); an empty text hides the hint.
void ShowHint(QWidget *owner, QPoint global, const std::string &text, const QRect &area);
void HideHint();
// The hint window while a hint shows, else nullptr.
[[nodiscard]] t_hint2 *VisibleHint();

} // namespace quillet
