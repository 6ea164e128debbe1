// quillet_first_paint [--source] FILE: the viewer's start-up as quillet runs
// it (the application object, the main window composing FILE, show), ending
// right after the view's first paint; with --source, the message source
// window on FILE instead (the file read into memory as the viewer holds it).
// Timed by quillet_bench_gui.

#include "app/gui/application.h"
#include "app/gui/main_form.h"
#include "app/gui/source_form.h"
#include "app/startup_values.h"
#include "quit_after_paint.h"
#include "view/gui/text_edit.h"

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

using namespace quillet;

int main(int argc, char **argv)
{
    InitStartupValues();
    t_application app(argc, argv);
    const bool source = argc > 1 && std::string_view(argv[1]) == "--source";
    if (argc < (source ? 3 : 2))
        return 2;
    MessageFileName = argv[source ? 2 : 1];
    t_quitafterpaint quit;
    std::unique_ptr<QMainWindow> window;
    if (source) {
        std::ifstream in(MessageFileName, std::ios::binary | std::ios::ate);
        std::string file(static_cast<std::size_t>(std::max<std::streamoff>(0, in.tellg())), '\0');
        in.seekg(0);
        if (!in.read(file.data(), static_cast<std::streamsize>(file.size())))
            return 2;
        auto form = std::make_unique<TSourceForm>(std::move(file), "bench");
        // Here the window lives until the end, not until it is closed.
        form->setAttribute(Qt::WA_DeleteOnClose, false);
        form->TextEdit->viewport()->installEventFilter(&quit);
        window = std::move(form);
    } else {
        auto form = std::make_unique<TForm1>();
        form->TextEdit1->viewport()->installEventFilter(&quit);
        window = std::move(form);
    }
    window->show();
    return t_application::exec();
}
