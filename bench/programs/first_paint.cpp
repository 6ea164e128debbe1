// quillet_first_paint [--source] FILE [--status]: the viewer's start-up as
// quillet runs it (the application object, the main window for FILE, show),
// ending right after the first paint of the view showing the composed
// message; with --status, right after the first paint of the status bar (the
// window on screen, before a large message is composed); with --source, the
// message source window on FILE instead (the file read into memory as the
// viewer holds it); with --grab PNG after FILE, the main window as it is
// after that first paint is saved to PNG (to compare the first screen of two
// builds pixel for pixel). Timed by quillet_bench_gui.

#include "app/gui/application.h"
#include "app/gui/main_form.h"
#include "app/gui/source_form.h"
#include "app/message_prefetch.h"
#include "app/startup_values.h"
#include "platform/large_block.h"
#include "platform/qt/font_substitutes.h"
#include "quit_after_paint.h"
#include "view/gui/text_edit.h"
#include "visual/gui/info_x.h"

#include <QPixmap>
#include <QString>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

using namespace quillet;

int main(int argc, char **argv)
{
    KeepFreedLargeBlocks();
    InitStartupValues();
    StartFontconfig();
    // As quillet does for a path alone on its command line.
    if (argc > 1 && std::string_view(argv[1]) != "--source")
        StartMessagePrefetch(argv[1]);
    t_application app(argc, argv);
    const bool source = argc > 1 && std::string_view(argv[1]) == "--source";
    const int fileArg = source ? 2 : 1;
    if (argc <= fileArg)
        return 2;
    MessageFileName = argv[fileArg];
    const bool status = argc > fileArg + 1 && std::string_view(argv[fileArg + 1]) == "--status";
    if (source) {
        std::ifstream in(MessageFileName, std::ios::binary | std::ios::ate);
        std::string file(static_cast<std::size_t>(std::max<std::streamoff>(0, in.tellg())), '\0');
        in.seekg(0);
        if (!in.read(file.data(), static_cast<std::streamsize>(file.size())))
            return 2;
        t_quitafterpaint quit;
        TSourceForm form(std::move(file), "bench");
        // Here the window lives until the end, not until it is closed.
        form.setAttribute(Qt::WA_DeleteOnClose, false);
        form.TextEdit->viewport()->installEventFilter(&quit);
        form.show();
        return t_application::exec();
    }
    TForm1 form;
    if (status) {
        // Ends before the composition queued behind the same paint can run.
        t_quitafterpaint quit({}, [] { std::_Exit(0); });
        form.InfoX1->installEventFilter(&quit);
        form.show();
        return t_application::exec();
    }
    const bool grab = argc > fileArg + 2 && std::string_view(argv[fileArg + 1]) == "--grab";
    std::function<void()> end;
    if (grab)
        end = [&form, png = QString::fromLocal8Bit(argv[fileArg + 2])] {
            form.grab().save(png);
            QCoreApplication::quit();
        };
    // The message block exists once the composition has run.
    t_quitafterpaint quit([&form] { return form.Message.MessageStream != nullptr; }, end);
    form.TextEdit1->viewport()->installEventFilter(&quit);
    form.show();
    return t_application::exec();
}
