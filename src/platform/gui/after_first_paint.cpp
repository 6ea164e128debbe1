#include "platform/gui/after_first_paint.h"

#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <utility>

namespace quillet {

namespace {

    // Watches its parent's paint events, queues done after the first and
    // goes.
    class t_firstpaintwatch final : public QObject {
    public:
        t_firstpaintwatch(QObject *parent, std::function<void()> done)
            : QObject(parent)
            , m_done(std::move(done))
        {
        }

    protected:
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() == QEvent::Paint && m_done) {
                QTimer::singleShot(0, parent(), std::exchange(m_done, nullptr));
                deleteLater();
            }
            return QObject::eventFilter(watched, event);
        }

    private:
        std::function<void()> m_done;
    };

} // namespace

void AfterFirstPaint(QWidget *widget, std::function<void()> done)
{
    widget->installEventFilter(new t_firstpaintwatch(widget, std::move(done)));
}

} // namespace quillet
