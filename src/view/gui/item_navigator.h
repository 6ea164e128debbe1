#pragma once

// The keyboard on the view's items: Tab and Shift+Tab move a focus frame
// through the links, attachment lines and pictures (t_itemfocus), the
// focused item's hint shows below it, Enter does what a double-click on it
// does, and the Menu key or Shift+F10 opens the popup menu as a right-button
// press on it would. The other keys keep their meaning. The navigator sits on
// a TTextEdit as its child and watches its events.

#include "view/item_focus.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <string>

class QWidget;

namespace quillet {

class TTextEdit;
class t_focusframe;

class t_itemnavigator : public QObject {
    Q_OBJECT
public:
    explicit t_itemnavigator(TTextEdit &view);
    ~t_itemnavigator() override;

    // The navigator of view, if it has one.
    [[nodiscard]] static t_itemnavigator *Of(const QWidget *view);

    // The hint of an item (mark-up, Windows-1251; empty: none).
    std::function<std::string(const t_block &)> HintText;
    // The name of an item without text of its own (a picture), Windows-1251.
    std::function<std::string(const t_block &)> ItemName;

    [[nodiscard]] t_block *Focused() const { return m_focus.Focused(); }
    // Tab (forward) or Shift+Tab: the next item gets the frame and its hint.
    void Move(bool forward);
    // Enter: the focused item's double-click.
    void Activate();
    // The Menu key: the popup for the focused item (or none), below it.
    void OpenPopup();
    // The popup for item (a reachable item of the view, or nullptr), which
    // becomes the focused one.
    void OpenPopupFor(t_block *item);
    // The focused item's client rectangle, or an empty one.
    [[nodiscard]] QRect FocusRect() const;

signals:
    // The focused item changed (nullptr: none any more).
    void FocusChanged(t_block *item);

protected:
    bool eventFilter(QObject *object, QEvent *event) override;

private:
    void UpdateFrame();
    void ClearFocus();

    TTextEdit &m_view;
    t_itemfocus m_focus;
    QPointer<t_focusframe> m_frame;
    QWidget *m_viewport = nullptr;
};

} // namespace quillet
