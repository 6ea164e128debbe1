// quillet_first_paint FILE: the viewer's start-up as quillet runs it (the
// application object, the main window composing FILE, show), ending right
// after the view's first paint. Timed by quillet_bench_gui.

#include "app/gui/application.h"
#include "app/gui/main_form.h"
#include "app/startup_values.h"
#include "view/gui/text_edit.h"

#include <QEvent>
#include <QTimer>

using namespace quillet;

namespace {

// Quits once the watched widget has been painted.
class t_quitafterpaint : public QObject {
protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

int main(int argc, char **argv)
{
    InitStartupValues();
    t_application app(argc, argv);
    if (argc < 2)
        return 2;
    MessageFileName = argv[1];
    TForm1 form;
    t_quitafterpaint quit;
    form.TextEdit1->viewport()->installEventFilter(&quit);
    form.show();
    return t_application::exec();
}
