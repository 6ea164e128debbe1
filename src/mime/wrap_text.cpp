// WrapText, fast: the rule of WrapTextPlain (part_content.cpp) taken a stretch
// at a time. On a line, the first width - column bytes cannot end in a break
// (the column stays within width), so they are copied whole up to a line end;
// past that, the bytes up to the next space, comma or line end are copied
// whole, and only there the break is decided. The stretches are found with
// vector scans. tests/mime checks this against the plain rule on random
// inputs and the corpus.

#include "mime/part_content.h"

#include <algorithm>
#include <cstdint>
#include <emmintrin.h>

namespace quillet {

namespace {

    // The first CR or LF in [p, end), or end.
    const char *FindLineEnd(const char *p, const char *end)
    {
        const __m128i cr = _mm_set1_epi8('\r');
        const __m128i lf = _mm_set1_epi8('\n');
        for (; end - p >= 16; p += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
            const auto hits = static_cast<unsigned>(
                _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf))));
            if (hits != 0)
                return p + __builtin_ctz(hits);
        }
        for (; p < end; ++p)
            if (*p == '\r' || *p == '\n')
                return p;
        return end;
    }

    // The first CR, LF, space or comma in [p, end), or end.
    const char *FindBreakOrLineEnd(const char *p, const char *end)
    {
        const __m128i cr = _mm_set1_epi8('\r');
        const __m128i lf = _mm_set1_epi8('\n');
        const __m128i space = _mm_set1_epi8(' ');
        const __m128i comma = _mm_set1_epi8(',');
        for (; end - p >= 16; p += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
            const __m128i a = _mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf));
            const __m128i b = _mm_or_si128(_mm_cmpeq_epi8(v, space), _mm_cmpeq_epi8(v, comma));
            const auto hits = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(a, b)));
            if (hits != 0)
                return p + __builtin_ctz(hits);
        }
        for (; p < end; ++p)
            if (*p == '\r' || *p == '\n' || *p == ' ' || *p == ',')
                return p;
        return end;
    }

} // namespace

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
        const char *stop = FindBreakOrLineEnd(p, end);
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
