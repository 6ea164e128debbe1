/*
 * Replaces Qt's tool tips with one reusable window, driven by an event filter on the whole
 * application. A tool-tip event is turned into text by the widget's provider or its toolTip,
 * passes through Request, which may hold it back for a delay, and ends in Show, which places the
 * window and starts the timer that hides it. Key, button, wheel and leave events, or a move out of
 * the hint's area, hide it or drop the waiting one. The filter keeps a shown owner and a pending
 * owner apart, and both become null by themselves when their widget dies.
 */
#include "visual/gui/hint_window.h"

#include "platform/desktop_values.h"
#include "platform/qt/font_substitutes.h"
#include "platform/qt/qt_canvas.h"
#include "platform/qt/qt_text.h"
#include "visual/gui/themes_x.h"
#include "visual/hints_x.h"

#include <QApplication>
#include <QEvent>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QToolTip>
#include <exception>

namespace quillet {

namespace {

    // A widget's hint provider lives in a child object, so it goes with the
    // widget.
    class t_providerholder : public QObject {
    public:
        t_providerholder(QWidget *widget, t_hintprovider provider)
            : QObject(widget)
            , Provider(std::move(provider))
        {
        }
        t_hintprovider Provider;
    };

    // Looks only at direct children, where SetHintProvider puts the holder; nullptr means the
    // widget has no provider.
    t_providerholder *ProviderOf(QWidget *w)
    {
        // Without a meta-object of its own the holder is found by its type.
        for (QObject *child : w->children())
            if (auto *holder = dynamic_cast<t_providerholder *>(child))
                return holder;
        return nullptr;
    }

    // The one hint window and the rules that show and hide it.
    class t_hintfilter : public QObject {
    public:
        t_hintfilter()
        {
            m_hideTimer.setSingleShot(true);
            connect(&m_hideTimer, &QTimer::timeout, this, [this] { Hide(); });
            m_delayTimer.setSingleShot(true);
            connect(&m_delayTimer, &QTimer::timeout, this, [this] {
                // The owner may have been deleted during the wait, which leaves the pointer null.
                // Show receives the pending text and area by reference, so it must not clear those
                // two members while it is still using them.
                if (m_pendingOwner)
                    Show(m_pendingOwner, m_pendingGlobal, m_pendingText, m_pendingArea);
            });
        }
        // The hint window is made without a parent, so nothing else deletes it.
        ~t_hintfilter() override { delete m_hint; }
        t_hintfilter(const t_hintfilter &) = delete;
        t_hintfilter &operator=(const t_hintfilter &) = delete;

        // Shows the hint once the delay has passed: Qt's own wake-up delay has
        // when it reaches the shortest hint delay, else the rest is waited for
        // here. A hint already showing changes at once.
        void Request(QWidget *owner, QPoint global, const std::string &text, const QRect &area)
        {
            const int wake =
                owner->style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay, nullptr, owner);
            // Only the remainder is waited for: with a minimum of 800 and a wake-up delay of 700,
            // the timer runs 100 ms. A negative style value counts as 0. A newer request
            // overwrites the pending one and restarts the timer.
            if (Visible() == nullptr && wake < kMinHintDelay) {
                m_pendingOwner = owner;
                m_pendingGlobal = global;
                m_pendingText = text;
                m_pendingArea = area;
                m_delayTimer.start(kMinHintDelay - std::max(0, wake));
                return;
            }
            Show(owner, global, text, area);
        }

        // Shows without delay and replaces whatever was pending. The time on screen grows with the
        // bytes of the text, mark-up included: 100 bytes stay 14 s, and from 500 bytes on it is 30
        // s.
        void Show(QWidget *owner, QPoint global, const std::string &text, const QRect &area)
        {
            m_delayTimer.stop();
            m_pendingOwner = nullptr;
            if (text.empty() || owner == nullptr) {
                Hide();
                return;
            }
            if (m_hint == nullptr)
                m_hint = new t_hint2();
            // With the same owner and text the window stays where it is, and only the area and the
            // hide timer are renewed; otherwise repeated tool-tip events would make it follow the
            // pointer.
            const bool same = m_hint->isVisible() && m_owner == owner && m_hint->HintText() == text;
            m_owner = owner;
            m_area = area;
            if (!same) {
                m_hint->SetHintText(text);
                QScreen *screen = QGuiApplication::screenAt(global);
                // A point outside every screen has no screen of its own, so the owner's is used.
                if (screen == nullptr)
                    screen = owner->screen();
                const QRect s = screen != nullptr ? screen->availableGeometry() : QRect();
                // The window must already have its new size here, hence SetHintText before this.
                // The right and bottom edges are computed from the width and height because
                // QRect::right() is one less: 1919 for a screen 1920 wide from 0.
                const t_point at =
                    HintPlacement({ global.x(), global.y() }, { m_hint->width(), m_hint->height() },
                        { s.left(), s.top(), s.left() + s.width(), s.top() + s.height() });
                m_hint->move(at.X, at.Y);
                m_hint->show();
                m_hint->update();
            }
            // As long as Qt's tool tips stay: 10 s and 40 ms a character.
            m_hideTimer.start(
                10000 + 40 * static_cast<int>(std::min<std::size_t>(text.size(), 500)));
        }

        // Drops the pending hint as well as the visible one, and keeps the window for the next
        // Show.
        void Hide()
        {
            m_delayTimer.stop();
            m_pendingOwner = nullptr;
            m_hideTimer.stop();
            m_owner = nullptr;
            if (m_hint != nullptr)
                m_hint->hide();
        }

        [[nodiscard]] t_hint2 *Visible() const
        {
            return m_hint != nullptr && m_hint->isVisible() ? m_hint.data() : nullptr;
        }

    protected:
        // Apart from tool tips, events are only watched: false lets them go on to their receivers.
        bool eventFilter(QObject *object, QEvent *event) override
        {
            switch (event->type()) {
            case QEvent::ToolTip:
                return ToolTip(object, static_cast<QHelpEvent *>(event));
            case QEvent::KeyPress:
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick:
            case QEvent::Wheel:
            case QEvent::ApplicationDeactivate:
                // These end the hint whichever object receives them, even while it is still
                // waiting for its delay.
                if (Visible() != nullptr || m_pendingOwner)
                    Hide();
                break;
            case QEvent::Leave:
            case QEvent::Hide:
                // The filter sees these events for the whole application, so those of unrelated
                // widgets must not close the hint.
                if (object == m_owner || object == m_pendingOwner)
                    Hide();
                break;
            case QEvent::MouseMove:
                // Qt sends moves without a pressed button only to widgets with mouse tracking, so
                // a provider that narrows its area depends on tracking for this check.
                if (object == m_owner || object == m_pendingOwner) {
                    const QPoint p = static_cast<QMouseEvent *>(event)->position().toPoint();
                    // Both areas are in their owner's coordinates, as is the event's position.
                    if (!(object == m_owner ? m_area : m_pendingArea).contains(p))
                        Hide();
                }
                break;
            default:
                break;
            }
            return false;
        }

    private:
        bool ToolTip(QObject *object, QHelpEvent *event)
        {
            auto *w = qobject_cast<QWidget *>(object);
            if (w == nullptr)
                return false;
            std::string text;
            // The whole widget unless the provider narrows it; a plain tool tip keeps this value.
            QRect area = w->rect();
            if (t_providerholder *holder = ProviderOf(w)) {
                try {
                    text = holder->Provider ? holder->Provider(event->pos(), area) : std::string();
                } catch (const std::exception &) {
                    text.clear(); // a hint that cannot be made is none
                }
                if (text.empty()) {
                    // The mouse has come to a place without a hint, so the one from the earlier
                    // place no longer holds.
                    if (object == m_owner || object == m_pendingOwner)
                        Hide();
                    // The parent may have a hint of its own.
                    event->ignore();
                    // True keeps the widget's own handler from running, while the ignored event
                    // lets Qt offer the tip to the parent.
                    return true;
                }
            } else if (!w->toolTip().isEmpty()) {
                // Hint texts are Windows-1251 throughout, so Qt's string is converted before it
                // joins the common path.
                text = QStringToCp1251(w->toolTip());
            } else {
                return false; // the widget's own handling, then its parent's
            }
            Request(w, event->globalPos(), text, area);
            // Accepted and filtered, the event goes neither to the widget nor to its parents, so
            // no Qt tip appears beside this one.
            event->accept();
            return true;
        }

        QPointer<t_hint2> m_hint;
        QPointer<QWidget> m_owner;
        QRect m_area;
        QTimer m_hideTimer;
        QTimer m_delayTimer;
        QPointer<QWidget> m_pendingOwner;
        QPoint m_pendingGlobal;
        std::string m_pendingText;
        QRect m_pendingArea;
    };

    t_hintfilter *g_filter = nullptr;

    // Runs at the start of the application's destruction, while widgets can
    // still be deleted.
    void RemoveHintWindow()
    {
        delete g_filter;
        // Nulled so that a later HideHint or VisibleHint finds no filter and does nothing.
        g_filter = nullptr;
    }

} // namespace

// StatusFont is read only here, and the window is made at the first Show, so the desktop fonts
// should be loaded before then. The window neither takes the focus nor receives the mouse, which
// keeps the widget below it in use.
t_hint2::t_hint2(QWidget *parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setPalette(QToolTip::palette());
    QFont font(DrawnFace(Cp1251ToQString(StatusFont.Name)));
    // Qt accepts only point sizes above 0.
    font.setPointSize(std::max(1, StatusFont.Size));
    setFont(font);
    AdoptStatusFont();
    resize(SizeForText({}));
}

// Measures on the widget itself, so no painter is needed and it can run outside a paint event.
QSize t_hint2::SizeForText(const std::string &text)
{
    t_qtcanvas canvas(static_cast<QPaintDevice &>(*this));
    const t_point size = HintWindowSize(canvas, text);
    return { size.X, size.Y };
}

void t_hint2::SetHintText(std::string text)
{
    m_text = std::move(text);
    // Resized at once and not at the next paint, as Show reads the width and height right after
    // this call.
    resize(SizeForText(m_text));
    update();
}

void t_hint2::Render(QPainter &painter)
{
    // The themed tool-tip background (the standard tip, normal) over the
    // client rectangle grown by a pixel on every side, else the hint colour.
    const QRect client = rect();
    TThemeServices &themes = SharedThemeServices();
    if (VisualStylesOn(themes)) {
        const QRect grown = client.adjusted(-1, -1, 1, 1);
        themes.DrawThemedPart(painter, this, t_themeelement::Tooltip, 1, 1, grown, &client);
    } else {
        painter.fillRect(client, palette().color(QPalette::ToolTipBase));
    }
    t_qtcanvas canvas(painter);
    canvas.SetUsePalette(true);
    t_rect r = HintTextRect({ 0, 0, client.width(), client.height() });
    DrawMarkup(canvas, r, m_text, &HintMarkupStyle, false);
}

void t_hint2::paintEvent(QPaintEvent * /*event*/)
{
    QPainter painter(this);
    Render(painter);
}

void InstallHintWindow()
{
    // A second filter would handle each event twice; without an application there is nothing to
    // filter.
    if (g_filter != nullptr || qApp == nullptr)
        return;
    g_filter = new t_hintfilter();
    qApp->installEventFilter(g_filter);
    qAddPostRoutine(RemoveHintWindow);
}

void SetHintProvider(QWidget *widget, t_hintprovider provider)
{
    if (widget == nullptr)
        return;
    // The old holder goes first, since ProviderOf returns the first one it finds and would keep
    // answering with the old provider. Deleting nullptr does nothing.
    delete ProviderOf(widget);
    if (provider)
        new t_providerholder(widget, std::move(provider));
}

// Goes straight to Show, so the minimum delay does not apply, and installs the filter if that has
// not been done yet.
void ShowHint(QWidget *owner, QPoint global, const std::string &text, const QRect &area)
{
    InstallHintWindow();
    if (g_filter != nullptr)
        g_filter->Show(owner, global, text, area);
}

void HideHint()
{
    if (g_filter != nullptr)
        g_filter->Hide();
}

t_hint2 *VisibleHint()
{
    return g_filter != nullptr ? g_filter->Visible() : nullptr;
}

} // namespace quillet
