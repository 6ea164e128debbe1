// WrapText, fast: the rule of WrapTextPlain (part_content.cpp) taken a stretch
// at a time. On a line, the first width - column bytes cannot end in a break
// (the column stays within width), so they are copied whole up to a line end;
// past that, the bytes up to the next space, comma or line end are copied
// whole, and only there the break is decided. The stretches are found with
// vector scans. tests/mime checks this against the plain rule on random
// inputs and the corpus.

#include "mime/part_content.h"
#include "text/byte_scan.h"

#include <algorithm>
#include <cstdint>

namespace quillet {

std::string WrapText(std::string_view text, int width)
{
    std::string result;
    result.reserve(text.size() + text.size() / 32);
    const char *p = text.data();
    const char *const end = p + text.size();
    std::int64_t column = 0;
    while (p < end) {
        // Bytes that leave the column within width.
        const std::int64_t room = std::max<std::int64_t>(0, width - column);
        const char *const safeEnd = end - p > room ? p + room : end;
        const char *lineEnd = FindLineEnd(p, safeEnd);
        if (lineEnd < safeEnd) {
            result.append(p, lineEnd + 1);
            column = 0;
            p = lineEnd + 1;
            continue;
        }
        column += safeEnd - p;
        result.append(p, safeEnd);
        p = safeEnd;
        if (p == end)
            break;
        // Past width: up to the next place where a break is decided.
        const char *stop = FindFirstOf<'\r', '\n', ' ', ','>(p, end);
        if (stop == end) {
            result.append(p, end);
            break;
        }
        result.append(p, stop + 1);
        if (*stop == '\r' || *stop == '\n') {
            column = 0;
        } else {
            column += stop + 1 - p;
            if (stop + 1 < end && stop[1] != '\r' && stop[1] != '\n' && stop[1] != ' ') {
                result += "\r\n";
                column = 0;
            }
        }
        p = stop + 1;
    }
    return result;
}

} // namespace quillet
