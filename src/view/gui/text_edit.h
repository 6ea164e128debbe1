#pragma once

// TTextEdit: the text view as a Qt widget. t_textcontrol decides everything
// (document, scrolling, keys, mouse, popup menu); this scroll area is its
// window: it paints through the Qt canvas onto the viewport, moves pixels when
// the view scrolls, keeps the scroll bars, and turns Qt's input into the
// control's keys, wheel notches and mouse requests. Its Print prints on the
// shared printer (view/gui/qt_printing.h).

#include "platform/qt/qt_canvas.h"
#include "platform/qt/qt_clipboard.h"
#include "view/pointer_input.h"
#include "view/text_control.h"

#include <QAbstractScrollArea>
#include <QImage>
#include <memory>
#include <optional>

class QMenu;

namespace quillet {

class TTextEdit : public QAbstractScrollArea, public t_textcontrol, protected t_textwindow {
    Q_OBJECT
public:
    explicit TTextEdit(QWidget *parent = nullptr);
    ~TTextEdit() override;

    // The popup menu prepared from the control's menu data: the owner's
    // items first, then the view's own; the shortcut text after a tab is
    // shown right-aligned. The menu belongs to the widget and is rebuilt on
    // every request.
    QMenu &PreparePopupMenu();

    // Applies ScrollBars, BorderStyle and Ctl3D after they changed: the
    // scroll bars the window has, and no border, a plain line, or the sunken
    // edge drawn as the style's edit frame.
    void UpdateWindowStyle();

    // The virtual key of the control's key table for a Qt key, or 0; the
    // modifiers tell the keypad's keys from the others.
    [[nodiscard]] static t_virtualkey VirtualKey(int qtKey, Qt::KeyboardModifiers modifiers);
    [[nodiscard]] static t_shiftstate ShiftState(
        Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons);
    // The control's button for a Qt mouse button; none for the others.
    [[nodiscard]] static std::optional<t_mousebutton> MouseButton(Qt::MouseButton button);

    // t_textwindow: the client area is the viewport.
    [[nodiscard]] t_point ClientSize() const override;
    void Invalidate(const t_rect *area, bool erase) override;
    void ScrollClient(int dx, int dy) override;
    void SetScrollRange(t_scrollbar bar, int max, int page, int position) override;
    void SetScrollPosition(t_scrollbar bar, int position) override;
    [[nodiscard]] bool TrackPosition(t_scrollbar bar, int &position) override;
    [[nodiscard]] Canvas &MeasuringCanvas() override;
    [[nodiscard]] bool ApplicationActive() const override;
    [[nodiscard]] bool HasFocus() const override;
    void SetFocus() override;
    [[nodiscard]] double DevicePixelRatio() const override;

protected:
    // Qt
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void Press(QMouseEvent *event, bool second);

    // Measuring goes through a one-pixel image with the screen's resolution:
    // asking the widget itself for its resolution costs a screen lookup each
    // time, and the view measures every run it adds.
    void UpdateMeasuringResolution();

    QImage m_measureImage;
    t_qtclipboard m_clipboard;
    t_qtclipboard m_primarySelection { true };
    // A selection is being made with the left button.
    bool m_selecting = false;
    // The paint error already told on stderr.
    bool m_paintErrorTold = false;
    std::unique_ptr<t_qtcanvas> m_measure;
    QMenu *m_menu = nullptr;
    // The wheel's turns, with the angle not yet made into a notch.
    t_wheelturns m_wheel;
    // The pointing hand shows over a link.
    bool m_overLink = false;
    // Set while the control itself changes the scroll bars.
    bool m_syncing = false;
};

} // namespace quillet
