#pragma once

// Ends the application right after the first paint of the widget it watches:
// the start-up programs of the benchmarks stop there.

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>

class t_quitafterpaint : public QObject {
protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        return QObject::eventFilter(watched, event);
    }
};
