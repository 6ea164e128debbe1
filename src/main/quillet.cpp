// quillet: the viewer's entry. quillet [FILE]: shows the message file in the
// main window; without a file the user picks one, and cancelling ends the
// program with no window. Only the first argument counts (after Qt has taken
// its own, such as -platform or -style); an empty one is no argument.

#include "app/choose_message_file.h"
#include "app/gui/application.h"
#include "app/gui/main_form.h"
#include "app/message_prefetch.h"
#include "app/startup_values.h"
#include "platform/large_block.h"
#include "platform/qt/font_substitutes.h"
#include "platform/version_text.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace quillet;

namespace {

void PrintUsage(std::FILE *to)
{
    std::fputs("Usage: quillet [FILE.eml]\n"
               "Shows one mail message file in a window.\n"
               "  --help     show this help\n"
               "  --version  show the program's name and version\n"
               "quillet-cat FILE.eml prints the same view in a terminal.\n",
        to);
}

bool Set(const char *name)
{
    const char *v = std::getenv(name);
    return v != nullptr && *v != '\0';
}

// Whether Qt has a platform to show a window on: a display, a platform asked
// for by the environment or on the command line.
bool HavePlatform(int argc, char **argv)
{
    if (Set("DISPLAY") || Set("WAYLAND_DISPLAY") || Set("QT_QPA_PLATFORM"))
        return true;
    for (int i = 1; i < argc; ++i)
        if (std::string_view(argv[i]) == "-platform")
            return true;
    return false;
}

// --version and --help, when they are the first argument; true when handled.
bool InfoOption(std::string_view first)
{
    if (first == "--version") {
        std::printf("%s\n", ApplicationTitle().c_str());
        return true;
    }
    if (first == "--help" || first == "-h") {
        PrintUsage(stdout);
        return true;
    }
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    KeepFreedLargeBlocks();
    InitStartupValues();
    if (argc > 1 && InfoOption(argv[1]))
        return 0;
    if (!HavePlatform(argc, argv)) {
        std::fputs("quillet: no display ($DISPLAY and $WAYLAND_DISPLAY are not set); "
                   "quillet-cat FILE.eml prints the view in a terminal\n",
            stderr);
        return 1;
    }
    StartFontconfig();

    // The message file alone on the command line is read while Qt starts
    // (Qt's own options come in front of it, and begin with "-").
    if (argc == 2 && argv[1][0] != '\0' && argv[1][0] != '-')
        StartMessagePrefetch(argv[1]);
    t_application app(argc, argv);
    // Qt has removed its own arguments from argv; the path is taken as given.
    if (argc > 1 && InfoOption(argv[1]))
        return 0;
    MessageFileName = argc > 1 ? std::string(argv[1]) : std::string();
    if (MessageFileName.empty())
        MessageFileName = ChooseMessageFile();
    if (MessageFileName.empty())
        return 0;

    TForm1 form;
    form.show();
    return t_application::exec();
}
