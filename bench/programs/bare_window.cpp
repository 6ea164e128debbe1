// bare_window: the baseline of the start-up benchmarks, a Qt program that
// shows an empty QMainWindow of the viewer's size and ends after its first
// paint.

#include "quit_after_paint.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    auto *central = new QWidget(&window);
    central->setAutoFillBackground(true);
    window.setCentralWidget(central);
    window.resize(704, 572);
    t_quitafterpaint quit;
    central->installEventFilter(&quit);
    window.show();
    return QApplication::exec();
}
