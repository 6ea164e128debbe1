// quillet_first_paint FILE: the viewer's start-up as quillet runs it (the
// application object, the main window composing FILE, show), ending right
// after the view's first paint. Timed by quillet_bench_gui.

#include "app/gui/application.h"
#include "app/gui/main_form.h"
#include "app/startup_values.h"
#include "quit_after_paint.h"
#include "view/gui/text_edit.h"

using namespace quillet;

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
