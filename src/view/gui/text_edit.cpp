#include "view/gui/text_edit.h"

#include "platform/gui/message_boxes.h"
#include "platform/qt/qt_text.h"
#include "view/gui/qt_printing.h"
#include "visual/gui/themes_x.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cstdio>
#include <exception>

namespace quillet {

namespace {

    // The frame of the sunken edge, as wide as the Windows client edge.
    constexpr int kClientEdge = 2;

    // X11 key codes of the A and C keys (evdev), for Ctrl+A and Ctrl+C under
    // a keyboard layout whose letters are not Latin.
    constexpr quint32 kScanCodeA = 38;
    constexpr quint32 kScanCodeC = 54;

    QRect ToQRect(const t_rect &r)
    {
        return { r.Left, r.Top, r.Width(), r.Height() };
    }

} // namespace

TTextEdit::TTextEdit(QWidget *parent)
    : QAbstractScrollArea(parent)
{
    UpdateMeasuringResolution();
    SetWindow(this);
    Clipboard = &m_clipboard;
    // Print (the popup's "Print", the window's Ctrl+P) prints on the shared
    // printer, the print dialog owned by this widget's window.
    InstallPrinting(*this, this);
    // The view paints every pixel of what it is asked to repaint, so Qt does
    // not fill the background first; the backing store keeps the rest.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAutoFillBackground(false);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setMouseTracking(true);
    resize(185, 41);
    UpdateWindowStyle();
}

TTextEdit::~TTextEdit()
{
    SetWindow(nullptr);
}

void TTextEdit::UpdateMeasuringResolution()
{
    const int x = viewport()->logicalDpiX();
    const int y = viewport()->logicalDpiY();
    if (m_measure && m_measureImage.logicalDpiX() == x && m_measureImage.logicalDpiY() == y)
        return;
    // The view's own canvas keeps no state across calls but its font, which
    // every caller sets before measuring.
    m_measure.reset();
    m_measureImage = QImage(1, 1, QImage::Format_ARGB32_Premultiplied);
    // Dots per meter from dots per inch, rounded so that the image reports
    // the same resolution back.
    m_measureImage.setDotsPerMeterX(qRound(x / 0.0254));
    m_measureImage.setDotsPerMeterY(qRound(y / 0.0254));
    m_measure = std::make_unique<t_qtcanvas>(m_measureImage);
}

void TTextEdit::showEvent(QShowEvent *event)
{
    QAbstractScrollArea::showEvent(event);
    // Shown on a screen of another resolution than the one measured for:
    // the document is measured again.
    const int before = m_measureImage.logicalDpiY();
    UpdateMeasuringResolution();
    if (m_measureImage.logicalDpiY() != before)
        Guarded([this] {
            Blocks().Relayout();
            SyncScrollBars();
        });
}

void TTextEdit::UpdateWindowStyle()
{
    setVerticalScrollBarPolicy(
        ScrollBars == 2 || ScrollBars == 3 ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(
        ScrollBars == 1 || ScrollBars == 3 ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    setFocusPolicy(TabStop ? Qt::StrongFocus : Qt::ClickFocus);
    if (BorderStyle == 1 && Ctl3D) {
        setFrameStyle(QFrame::Panel | QFrame::Sunken);
        setLineWidth(kClientEdge);
    } else if (BorderStyle == 1) {
        setFrameStyle(QFrame::Box | QFrame::Plain);
        setLineWidth(1);
    } else {
        setFrameStyle(QFrame::NoFrame);
    }
    update();
}

// The window interface ----------------------------------------------------------

t_point TTextEdit::ClientSize() const
{
    const QSize s = viewport()->size();
    return { s.width(), s.height() };
}

void TTextEdit::Invalidate(const t_rect *area, bool /*erase*/)
{
    // Repainting always fills the background of what it repaints, so erasing
    // and not erasing look the same (and nothing flickers: Qt double-buffers).
    if (area == nullptr)
        viewport()->update();
    else if (!area->IsEmpty())
        viewport()->update(ToQRect(*area));
}

void TTextEdit::ScrollClient(int dx, int dy)
{
    // Moves the pixels on the screen; only the uncovered strip is repainted.
    viewport()->scroll(dx, dy);
}

void TTextEdit::SetScrollRange(t_scrollbar bar, int max, int page, int position)
{
    QScrollBar *sb = bar == t_scrollbar::Vertical ? verticalScrollBar() : horizontalScrollBar();
    // The control's positions run from 0 to max + 1 - page.
    const int range = std::max(0, max + 1 - page);
    m_syncing = true;
    sb->setRange(0, range);
    sb->setPageStep(std::max(1, page));
    // The line step measures a character in the view's font: not done while
    // there is nothing to scroll (the empty window before a long message is
    // composed has no font of its view loaded yet).
    if (range > 0)
        sb->setSingleStep(std::max(1, LineStep(bar)));
    sb->setValue(position);
    m_syncing = false;
}

void TTextEdit::SetScrollPosition(t_scrollbar bar, int position)
{
    QScrollBar *sb = bar == t_scrollbar::Vertical ? verticalScrollBar() : horizontalScrollBar();
    m_syncing = true;
    sb->setValue(position);
    m_syncing = false;
}

bool TTextEdit::TrackPosition(t_scrollbar bar, int &position)
{
    const QScrollBar *sb =
        bar == t_scrollbar::Vertical ? verticalScrollBar() : horizontalScrollBar();
    position = sb->sliderPosition();
    return true;
}

Canvas &TTextEdit::MeasuringCanvas()
{
    return *m_measure;
}

bool TTextEdit::ApplicationActive() const
{
    return QGuiApplication::applicationState() == Qt::ApplicationActive;
}

bool TTextEdit::HasFocus() const
{
    return hasFocus();
}

void TTextEdit::SetFocus()
{
    setFocus(Qt::MouseFocusReason);
}

double TTextEdit::DevicePixelRatio() const
{
    return devicePixelRatioF();
}

// Qt events --------------------------------------------------------------------

bool TTextEdit::event(QEvent *event)
{
    const bool handled = QAbstractScrollArea::event(event);
    if (event->type() == QEvent::StyleChange) {
        update();
    } else if (event->type() == QEvent::Paint && BorderStyle == 1 && Ctl3D) {
        // The sunken edge as the style's edit frame, over the outer two pixels.
        Guarded([this] {
            TThemeServices &themes = SharedThemeServices();
            if (!VisualStylesOn(themes))
                return;
            QPainter painter(this);
            const QRect outer = rect();
            painter.setClipRegion(QRegion(outer)
                - outer.adjusted(kClientEdge, kClientEdge, -kClientEdge, -kClientEdge));
            themes.DrawThemedPart(painter, this, t_themeelement::Edit, 1, 1, outer);
        });
    }
    return handled;
}

void TTextEdit::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    t_qtcanvas canvas(painter);
    try {
        for (const QRect &r : event->region())
            Paint(canvas, t_rect { r.left(), r.top(), r.right() + 1, r.bottom() + 1 }, true);
    } catch (const std::exception &e) {
        // A box here would come back with every repaint; the rest of this
        // paint is skipped and the reason told once.
        if (!m_paintErrorTold)
            std::fprintf(stderr, "quillet: painting the view failed: %s\n", e.what());
        m_paintErrorTold = true;
    }
}

void TTextEdit::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    Guarded([this] { Resize(); });
}

void TTextEdit::scrollContentsBy(int /*dx*/, int /*dy*/)
{
    // A scroll bar moved by the user: the control scrolls to the thumb.
    if (m_syncing)
        return;
    Guarded([this] {
        if (verticalScrollBar()->value() != ScrollY())
            VerticalScroll(scThumbTrack, verticalScrollBar()->value());
        if (horizontalScrollBar()->value() != ScrollX())
            HorizontalScroll(scThumbTrack, horizontalScrollBar()->value());
    });
}

void TTextEdit::wheelEvent(QWheelEvent *event)
{
    // The desktop's number of lines a notch, sideways with the horizontal
    // wheel or Shift, zoom with Ctrl (t_wheelturns).
    const Qt::KeyboardModifiers mods = event->modifiers();
    const QPoint angle = event->angleDelta();
    Guarded([&] {
        m_wheel.Turn(*this, angle.x(), angle.y(), mods.testFlag(Qt::ControlModifier),
            mods.testFlag(Qt::ShiftModifier), QApplication::wheelScrollLines());
    });
    event->accept();
}

t_virtualkey TTextEdit::VirtualKey(int qtKey, Qt::KeyboardModifiers modifiers)
{
    const bool keypad = modifiers.testFlag(Qt::KeypadModifier);
    switch (qtKey) {
    case Qt::Key_Down:
        return vkDown;
    case Qt::Key_Up:
        return vkUp;
    case Qt::Key_Right:
        return vkRight;
    case Qt::Key_Left:
        return vkLeft;
    case Qt::Key_Home:
        return vkHome;
    case Qt::Key_End:
        return vkEnd;
    case Qt::Key_PageDown:
        return vkNext;
    case Qt::Key_PageUp:
        return vkPrior;
    case Qt::Key_A:
        return vkA;
    case Qt::Key_C:
        return vkC;
    // Shift on the '=' key gives '+': the '=' key with Shift held.
    case Qt::Key_Plus:
        return keypad ? vkAdd : vkOemPlus;
    case Qt::Key_Equal:
        return vkOemPlus;
    case Qt::Key_Minus:
        return keypad ? vkSubtract : vkOemMinus;
    case Qt::Key_Underscore:
        return vkOemMinus;
    case Qt::Key_Asterisk:
        return keypad ? vkMultiply : t_virtualkey {};
    default:
        return t_virtualkey {};
    }
}

t_shiftstate TTextEdit::ShiftState(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons)
{
    t_shiftstate shift = ssNone;
    if (modifiers.testFlag(Qt::ShiftModifier))
        shift = shift | ssShift;
    if (modifiers.testFlag(Qt::ControlModifier))
        shift = shift | ssCtrl;
    if (modifiers.testFlag(Qt::AltModifier))
        shift = shift | ssAlt;
    if (buttons.testFlag(Qt::LeftButton))
        shift = shift | ssLeft;
    if (buttons.testFlag(Qt::RightButton))
        shift = shift | ssRight;
    if (buttons.testFlag(Qt::MiddleButton))
        shift = shift | ssMiddle;
    return shift;
}

void TTextEdit::keyPressEvent(QKeyEvent *event)
{
    t_virtualkey key = VirtualKey(event->key(), event->modifiers());
    if (key == t_virtualkey {} && event->modifiers().testFlag(Qt::ControlModifier)) {
        if (event->nativeScanCode() == kScanCodeA)
            key = vkA;
        else if (event->nativeScanCode() == kScanCodeC)
            key = vkC;
    }
    if (key == t_virtualkey {}) {
        event->ignore();
        return;
    }
    const t_shiftstate shift = ShiftState(event->modifiers(), QGuiApplication::mouseButtons());
    Guarded([this, key, shift] { KeyDown(key, shift); });
    event->accept();
}

std::optional<t_mousebutton> TTextEdit::MouseButton(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton:
        return t_mousebutton::Left;
    case Qt::RightButton:
        return t_mousebutton::Right;
    case Qt::MiddleButton:
        return t_mousebutton::Middle;
    default:
        return std::nullopt;
    }
}

void TTextEdit::Press(QMouseEvent *event, bool second)
{
    const std::optional<t_mousebutton> pressed = MouseButton(event->button());
    if (!pressed) {
        event->ignore();
        return;
    }
    const t_mousebutton button = *pressed;
    const t_shiftstate shift =
        ShiftState(event->modifiers(), event->buttons()) | (second ? ssDouble : ssNone);
    const QPoint p = event->position().toPoint();
    m_selecting = shift == ssLeft;
    Guarded([&] {
        MouseDown(button, shift, p.x(), p.y());
        if (second)
            DblClick();
    });
    event->accept();
}

void TTextEdit::mousePressEvent(QMouseEvent *event)
{
    Press(event, false);
}

void TTextEdit::mouseDoubleClickEvent(QMouseEvent *event)
{
    Press(event, true);
}

void TTextEdit::mouseMoveEvent(QMouseEvent *event)
{
    // While a button is down Qt keeps sending the moves here, also outside
    // the view, which is what scrolls the view during a drag.
    const t_shiftstate shift = ShiftState(event->modifiers(), event->buttons());
    const QPoint p = event->position().toPoint();
    Guarded([&] {
        MouseMove(shift, p.x(), p.y());
        // The pointing hand over what a double-click opens or saves.
        const bool overLink = event->buttons() == Qt::NoButton && PointsAtLink(*this, p.x(), p.y());
        if (overLink != m_overLink) {
            m_overLink = overLink;
            viewport()->setCursor(overLink ? Qt::PointingHandCursor : Qt::IBeamCursor);
        }
    });
    event->accept();
}

void TTextEdit::mouseReleaseEvent(QMouseEvent *event)
{
    const std::optional<t_mousebutton> released = MouseButton(event->button());
    if (!released) {
        event->ignore();
        return;
    }
    const t_mousebutton button = *released;
    const t_shiftstate shift = ShiftState(event->modifiers(), event->buttons());
    const QPoint p = event->position().toPoint();
    const bool finished = m_selecting && button == t_mousebutton::Left;
    if (finished)
        m_selecting = false;
    Guarded([&] {
        MouseUp(button, shift, p.x(), p.y());
        // A finished mouse selection is also the primary selection, for
        // middle-click paste.
        if (finished && !SelectionEmpty())
            m_primarySelection.SetText(GetSelectedText());
    });
    event->accept();
}

QMenu &TTextEdit::PreparePopupMenu()
{
    if (m_menu == nullptr)
        m_menu = new QMenu(this);
    m_menu->clear();
    for (const t_menuitem &item : PopupMenu()) {
        if (item.Caption == "-") {
            m_menu->addSeparator();
            continue;
        }
        // QMenu shows the text after a tab right-aligned, as a shortcut; an
        // ampersand of the caption is shown, not taken as a mnemonic.
        QString text = Cp1251ToQString(item.Caption);
        text.replace(QLatin1Char('&'), QLatin1String("&&"));
        QAction *action = m_menu->addAction(text);
        action->setEnabled(item.Enabled);
        action->setData(item.Tag);
        if (item.OnClick) {
            connect(action, &QAction::triggered, this,
                [click = item.OnClick] { Guarded([&click] { click(); }); });
        }
    }
    return *m_menu;
}

void TTextEdit::contextMenuEvent(QContextMenuEvent *event)
{
    Guarded([this, event] { PreparePopupMenu().popup(event->globalPos()); });
    event->accept();
}

void TTextEdit::changeEvent(QEvent *event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // The widget's font is the control's Font: what is added next.
        const QFont &f = font();
        if (!f.family().isEmpty())
            Font.Name = QStringToCp1251(f.family());
        if (f.pointSize() > 0)
            Font.Size = f.pointSize();
    }
}

} // namespace quillet
