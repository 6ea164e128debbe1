// quillet_source_first_paint FILE: the message source window on FILE (read
// into memory as the viewer holds it), ending right after the first paint of
// its view. Timed by quillet_bench_gui beside the message view's first paint.

#include "app/gui/application.h"
#include "app/gui/source_form.h"
#include "app/startup_values.h"
#include "view/gui/text_edit.h"
#include "quit_after_paint.h"

#include <fstream>
#include <iterator>
#include <string>

using namespace quillet;

int main(int argc, char **argv)
{
    InitStartupValues();
    t_application app(argc, argv);
    if (argc < 2)
        return 2;
    std::ifstream in(argv[1], std::ios::binary);
    std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof())
        return 2;
    TSourceForm form(std::move(file), "bench");
    t_quitafterpaint quit;
    form.TextEdit->viewport()->installEventFilter(&quit);
    form.show();
    return t_application::exec();
}
