#include "view/gui/item_navigator.h"

#include "platform/gui/message_boxes.h"
#include "view/gui/text_edit.h"
#include "visual/gui/hint_window.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QWidget>

namespace quillet {

// The focus frame: a widget over the viewport that draws only a frame round
// the focused item and lets the mouse through. The viewport's scrolling moves
// it along with the pixels; it paints at the screen's device pixel ratio.
class t_focusframe : public QWidget {
public:
    explicit t_focusframe(QWidget *parent)
        : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

    // How far the frame lies outside the item.
    static constexpr int kOutset = 2;

protected:
    void paintEvent(QPaintEvent * /*event*/) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing, true);
        QPen pen(palette().color(QPalette::Highlight), 1.5);
        painter.setPen(pen);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 2, 2);
    }
};

t_itemnavigator::t_itemnavigator(TTextEdit &view)
    : QObject(&view)
    , m_view(view)
    , m_focus(view)
{
    view.installEventFilter(this);
    // The filter sees Tab before the widget would move the focus on with it.
    m_viewport = view.viewport();
    m_viewport->installEventFilter(this);
}

t_itemnavigator::~t_itemnavigator() = default;

t_itemnavigator *t_itemnavigator::Of(const QWidget *view)
{
    return view != nullptr
        ? view->findChild<t_itemnavigator *>(QString(), Qt::FindDirectChildrenOnly)
        : nullptr;
}

QRect t_itemnavigator::FocusRect() const
{
    const t_block *item = m_focus.Focused();
    if (item == nullptr)
        return {};
    const t_rect r = m_view.ToClient(item->ItemRect);
    return { r.Left, r.Top, r.Width(), r.Height() };
}

void t_itemnavigator::UpdateFrame()
{
    const QRect r = FocusRect();
    if (r.isEmpty()) {
        if (m_frame != nullptr)
            m_frame->hide();
        return;
    }
    if (m_frame == nullptr)
        m_frame = new t_focusframe(m_view.viewport());
    const int o = t_focusframe::kOutset;
    const QRect g = r.adjusted(-o, -o, o, o);
    if (m_frame->geometry() != g)
        m_frame->setGeometry(g);
    if (!m_frame->isVisible())
        m_frame->show();
}

void t_itemnavigator::ClearFocus()
{
    if (m_focus.Focused() == nullptr)
        return;
    m_focus.Clear();
    UpdateFrame();
    emit FocusChanged(nullptr);
}

void t_itemnavigator::Move(bool forward)
{
    t_block *item = nullptr;
    Guarded([&] { item = m_focus.Move(forward); });
    UpdateFrame();
    emit FocusChanged(item);
    if (item == nullptr || !HintText)
        return;
    std::string hint;
    Guarded([&] { hint = HintText(*item); });
    const QRect r = FocusRect();
    // The hint's place below the item's left end, as if the pointer rested
    // there; it holds while the pointer stays out of the view's way.
    QWidget *viewport = m_view.viewport();
    ShowHint(viewport, viewport->mapToGlobal(r.bottomLeft()), hint, viewport->rect());
}

void t_itemnavigator::Activate()
{
    if (t_block *item = m_focus.Focused())
        Guarded([&] { m_view.ActivateItem(item); });
}

void t_itemnavigator::OpenPopup()
{
    OpenPopupFor(m_focus.Focused());
}

void t_itemnavigator::OpenPopupFor(t_block *item)
{
    if (item != nullptr && item != m_focus.Focused()) {
        m_focus.Focus(item);
        UpdateFrame();
        emit FocusChanged(m_focus.Focused());
    }
    const QRect r = FocusRect();
    const QPoint at = r.isEmpty() ? QPoint(0, 0) : r.bottomLeft();
    Guarded([&] {
        m_view.SetClickedItem(item);
        m_view.PreparePopupMenu().popup(m_view.viewport()->mapToGlobal(at));
    });
}

bool t_itemnavigator::eventFilter(QObject *object, QEvent *event)
{
    // Compared with the viewport kept, not asked of the view: the view may be
    // part destroyed while its viewport still sends events.
    if (object == m_viewport) {
        if (event->type() == QEvent::Paint)
            UpdateFrame(); // the zoom or the document may have moved the item
        else if (event->type() == QEvent::MouseButtonPress)
            ClearFocus();
        return false;
    }
    if (event->type() == QEvent::ContextMenu
        && static_cast<QContextMenuEvent *>(event)->reason() == QContextMenuEvent::Keyboard) {
        OpenPopup();
        return true;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    const Qt::KeyboardModifiers mods = key->modifiers()
        & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    switch (key->key()) {
    case Qt::Key_Tab:
        if (mods == Qt::NoModifier || mods == Qt::ShiftModifier) {
            Move(mods == Qt::NoModifier);
            return true;
        }
        break;
    case Qt::Key_Backtab:
        if (mods == Qt::ShiftModifier || mods == Qt::NoModifier) {
            Move(false);
            return true;
        }
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (mods == Qt::NoModifier && m_focus.Focused() != nullptr) {
            Activate();
            return true;
        }
        break;
    case Qt::Key_Menu:
        if (mods == Qt::NoModifier) {
            OpenPopup();
            return true;
        }
        break;
    case Qt::Key_F10:
        if (mods == Qt::ShiftModifier) {
            OpenPopup();
            return true;
        }
        break;
    default:
        break;
    }
    return false;
}

} // namespace quillet
