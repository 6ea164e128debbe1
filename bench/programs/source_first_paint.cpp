// quillet_source_first_paint FILE: the message source window on FILE (read
// into memory as the viewer holds it), ending right after the first paint of
// its view. Timed by quillet_bench_gui beside the message view's first paint.

#include "app/gui/application.h"
#include "app/gui/source_form.h"
#include "app/startup_values.h"
#include "quit_after_paint.h"
#include "view/gui/text_edit.h"

#include <algorithm>
#include <fstream>
#include <string>

using namespace quillet;

int main(int argc, char **argv)
{
    InitStartupValues();
    t_application app(argc, argv);
    if (argc < 2)
        return 2;
    std::ifstream in(argv[1], std::ios::binary | std::ios::ate);
    std::string file(static_cast<std::size_t>(std::max<std::streamoff>(0, in.tellg())), '\0');
    in.seekg(0);
    if (!in.read(file.data(), static_cast<std::streamsize>(file.size())))
        return 2;
    TSourceForm form(std::move(file), "bench");
    // Here the window lives on the stack, not until it is closed.
    form.setAttribute(Qt::WA_DeleteOnClose, false);
    t_quitafterpaint quit;
    form.TextEdit->viewport()->installEventFilter(&quit);
    form.show();
    return t_application::exec();
}
