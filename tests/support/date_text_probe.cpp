// date_text_probe DATE...: for each date (days since 30 December 1899), Qt's
// date text of the system locale (LocaleDateTimeText), a tab, and the text
// without Qt for the same environment, or "-" when SystemDates leaves it to
// Qt. A process of its own for each environment: Qt reads it once.

#include "platform/locale_dates.h"
#include "platform/qt/date_text_qt.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

int main(int argc, char **argv)
{
    const std::optional<quillet::t_systemdates> dates =
        quillet::SystemDates([](const char *name) -> const char * { return std::getenv(name); });
    for (int i = 1; i < argc; ++i) {
        const double date = std::strtod(argv[i], nullptr);
        const std::string free = dates ? quillet::SystemDateTimeText(*dates, date) : "-";
        std::printf("%s\t%s\n", quillet::LocaleDateTimeText(date).c_str(), free.c_str());
    }
    return 0;
}
