#include "view/link_scan.h"

#include "text/byte_scan.h"

#include <cstring>

namespace quillet {

namespace {

    bool IsW(char c)
    {
        return c == 'w' || c == 'W';
    }

} // namespace

bool MayHoldLink(std::string_view text)
{
    const char *const begin = text.data();
    const char *const end = begin + text.size();
    // Every prefix but "www." holds "://".
    for (const char *p = FindFirstOf<'@', ':'>(begin, end); p < end;
         p = FindFirstOf<'@', ':'>(p + 1, end)) {
        if (*p == '@')
            return true;
        if (end - p >= 3 && p[1] == '/' && p[2] == '/')
            return true;
    }
    for (const char *p = begin + 3; p < end;) {
        const auto *dot = static_cast<const char *>(std::memchr(p, '.', std::size_t(end - p)));
        if (dot == nullptr)
            break;
        // The search starts three bytes in, which keeps these reads inside text.
        if (IsW(dot[-1]) && IsW(dot[-2]) && IsW(dot[-3]))
            return true;
        p = dot + 1;
    }
    return false;
}

} // namespace quillet
