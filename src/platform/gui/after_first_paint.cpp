/*
 * Delays a callback until a widget has been painted once. An event filter, owned by the widget,
 * sees the paint event and starts a zero timer; the timer's slot runs from the event loop, calls
 * the callback and disposes of the filter.
 */
#include "platform/gui/after_first_paint.h"

#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <utility>

namespace quillet {

namespace {

    // Watches its parent's paint events; after the first, once the event
    // loop is back, calls done and goes.
    class t_firstpaintwatch final : public QObject {
    public:
        t_firstpaintwatch(QObject *parent, std::function<void()> done)
            : QObject(parent)
            , m_done(std::move(done))
        {
            m_later.setSingleShot(true);
            connect(&m_later, &QTimer::timeout, this, [this] {
                // Moved to a local, so the callback stays alive while it runs even if it destroys
                // the widget and this object with it.
                const std::function<void()> done = std::exchange(m_done, nullptr);
                deleteLater();
                if (done)
                    done();
            });
        }

    protected:
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            // The filter runs before the widget paints, hence the timer; further paints neither
            // restart it nor fire it again.
            if (event->type() == QEvent::Paint && !m_later.isActive() && m_done)
                m_later.start(0);
            return QObject::eventFilter(watched, event);
        }

    private:
        std::function<void()> m_done;
        QTimer m_later;
    };

} // namespace

void AfterFirstPaint(QWidget *widget, std::function<void()> done)
{
    widget->installEventFilter(new t_firstpaintwatch(widget, std::move(done)));
}

} // namespace quillet
