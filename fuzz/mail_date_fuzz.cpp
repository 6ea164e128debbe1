// The Date field parser, on a fixed "today" so runs repeat.

#include "text/mail_date.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const bool clockSet = [] {
        quillet::SetLocalClock([] { return 46377.5; });
        return true;
    }();
    (void)clockSet;
    (void)quillet::ParseMailDate(std::string_view(reinterpret_cast<const char *>(data), size));
    return 0;
}
