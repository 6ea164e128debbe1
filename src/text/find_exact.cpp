/*
 * Searches for a pattern by its first two bytes, sixteen start positions at once, and compares the
 * remainder only at candidates. Positions are tried in ascending order, so the first full match is
 * the earliest.
 */
#include "text/find_exact.h"

#include <cstring>
#include <emmintrin.h>

namespace quillet {

const char *FindPatternSse2(const char *start, std::string_view pattern, const char *end)
{
    const std::size_t m = pattern.size();
    if (m < 2 || end - start < static_cast<std::ptrdiff_t>(m))
        return nullptr;
    const char *const last = end - m; // the last place a match can begin
    const __m128i first = _mm_set1_epi8(pattern[0]);
    const __m128i second = _mm_set1_epi8(pattern[1]);
    const char *p = start;
    // Sixteen places at a time while the 17 bytes they need are inside.
    for (; end - p >= 17 && p <= last; p += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        // Loaded one byte further on, so mask bit k stands for p[k] and p[k + 1] both matching.
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 1));
        auto hits = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, second))));
        for (; hits != 0; hits &= hits - 1) {
            const char *at = p + __builtin_ctz(hits);
            // Later bits lie further on still, so none can fit; comparing here would read past
            // end.
            if (at > last)
                return nullptr;
            if (std::memcmp(at + 2, pattern.data() + 2, m - 2) == 0)
                return at;
        }
    }
    for (; p <= last; ++p) {
        if (p[0] == pattern[0] && p[1] == pattern[1]
            && std::memcmp(p + 2, pattern.data() + 2, m - 2) == 0)
            return p;
    }
    return nullptr;
}

} // namespace quillet
