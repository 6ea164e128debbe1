#pragma once

// Ends the application right after the first paint of the widget it watches
// for which the condition holds (none: the first paint): the start-up
// programs of the benchmarks stop there.

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>

#include <functional>
#include <utility>

class t_quitafterpaint : public QObject {
public:
    // end: what is done after that paint (none: the application quits).
    explicit t_quitafterpaint(std::function<bool()> condition = {}, std::function<void()> end = {})
        : m_condition(std::move(condition))
        , m_end(std::move(end))
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && (!m_condition || m_condition())) {
            if (m_end)
                QTimer::singleShot(0, qApp, m_end);
            else
                QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<bool()> m_condition;
    std::function<void()> m_end;
};
