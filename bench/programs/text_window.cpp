// text_window: a second baseline of the start-up benchmarks, the bare window
// with one line of text in the application font on it: what drawing any text
// at all adds to a Qt program's start (the font database, one face, its
// glyphs), which a bare window never pays.

#include "quit_after_paint.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    auto *central = new QLabel(QString::fromUtf8("Добро пожаловать в Quillet"), &window);
    central->setAutoFillBackground(true);
    window.setCentralWidget(central);
    window.resize(704, 572);
    t_quitafterpaint quit;
    central->installEventFilter(&quit);
    window.show();
    return QApplication::exec();
}
