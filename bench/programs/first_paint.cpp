// quillet_first_paint FILE [--status]: the viewer's start-up as quillet runs
// it (the application object, the main window for FILE, show), ending right
// after the first paint of the view showing the composed message; with
// --status, right after the first paint of the status bar (the window on
// screen, before a large message is composed). Timed by quillet_bench_gui.

#include "app/gui/application.h"
#include "app/gui/main_form.h"
#include "app/startup_values.h"
#include "quit_after_paint.h"
#include "view/gui/text_edit.h"
#include "visual/gui/info_x.h"

#include <cstdlib>
#include <string_view>

using namespace quillet;

int main(int argc, char **argv)
{
    InitStartupValues();
    t_application app(argc, argv);
    if (argc < 2)
        return 2;
    MessageFileName = argv[1];
    const bool status = argc > 2 && std::string_view(argv[2]) == "--status";
    TForm1 form;
    if (status) {
        // Ends before the composition queued behind the same paint can run.
        t_quitafterpaint quit({}, [] { std::_Exit(0); });
        form.InfoX1->installEventFilter(&quit);
        form.show();
        return t_application::exec();
    }
    // The message block exists once the composition has run.
    t_quitafterpaint quit([&form] { return form.Message.MessageStream != nullptr; });
    form.TextEdit1->viewport()->installEventFilter(&quit);
    form.show();
    return t_application::exec();
}
