#include "app/startup_values.h"

#include <csignal>
#include <cstdlib>
#include <string_view>

namespace quillet {

std::string MessageFileName;

bool DetectRussianUI(const char *(*getenv)(const char *))
{
    for (const char *name : { "LC_ALL", "LC_MESSAGES", "LANG" }) {
        const char *value = getenv(name);
        if (value == nullptr || *value == '\0')
            continue;
        // "ru", "ru_RU.UTF-8", "ru_UA@..." : the language is what precedes '_', '.' or '@'.
        const std::string_view v(value);
        const std::string_view lang = v.substr(0, v.find_first_of("_.@"));
        return lang == "ru";
    }
    return false;
}

void InitStartupValues()
{
    RussianUI = DetectRussianUI([](const char *name) -> const char * { return std::getenv(name); });
    MessageFont.Color = clWindowText;
    StatusFont.Color = clInfoText;
    // A write past the file-size limit (ulimit -f) then fails with EFBIG, and
    // the save that made it reports it and removes its partial file, instead
    // of the whole program being killed in the middle of it.
    std::signal(SIGXFSZ, SIG_IGN);
}

} // namespace quillet
