// The quick test for a link in a line (SSE2 scans).
//
// Speed notes, referred to by number at the loops:
// 1. Every link prefix but "www." holds "://" and every mail address an
//    '@': a vector scan for '@' and ':', both rare in prose, passes most
//    lines whole.
// 2. "www." is looked for only at the full stops, found with memchr.

#include "view/link_scan_vector.h"

#include "text/byte_scan_vector.h"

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
    // Speed note 1.
    for (const char *p = FindFirstOf<'@', ':'>(begin, end); p < end;
         p = FindFirstOf<'@', ':'>(p + 1, end)) {
        if (*p == '@')
            return true;
        if (end - p >= 3 && p[1] == '/' && p[2] == '/')
            return true;
    }
    // Speed note 2.
    for (const char *p = begin + 3; p < end;) {
        const auto *dot = static_cast<const char *>(std::memchr(p, '.', std::size_t(end - p)));
        if (dot == nullptr)
            break;
        if (IsW(dot[-1]) && IsW(dot[-2]) && IsW(dot[-3]))
            return true;
        p = dot + 1;
    }
    return false;
}

} // namespace quillet
