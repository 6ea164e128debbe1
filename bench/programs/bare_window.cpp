// bare_window [--text]: the baseline of the start-up benchmarks, a Qt program
// that shows an empty QMainWindow of the viewer's size and ends after its
// first paint; with --text the window shows one line of text in the
// application font, what drawing any text at all adds to a Qt program's
// start (the font database, one face, its glyphs).

#include "quit_after_paint.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>

#include <string_view>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    const bool text = argc > 1 && std::string_view(argv[1]) == "--text";
    QWidget *central = text ? new QLabel(QString::fromUtf8("Добро пожаловать в Quillet"), &window)
                            : new QWidget(&window);
    central->setAutoFillBackground(true);
    window.setCentralWidget(central);
    window.resize(704, 572);
    t_quitafterpaint quit;
    central->installEventFilter(&quit);
    window.show();
    return QApplication::exec();
}
