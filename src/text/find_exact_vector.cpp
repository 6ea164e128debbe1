// The vector search of FindExact (SSE2, which every x86-64 processor has).
//
// Speed notes, referred to by number at the loops:
// 1. Sixteen places are tested at once for the pattern's first two bytes (two
//    overlapping loads, one compare each): text without them, such as a
//    base64 body, which holds no "-", is passed at memory speed, and a
//    candidate is compared whole only where both bytes match.
// 2. The vector loop reads only the 17 bytes its places need, inside the
//    text, so no padded copy is made; the last places are tested one by one.

#include "text/find_exact_vector.h"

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
    // Speed notes 1 and 2.
    for (; end - p >= 17 && p <= last; p += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 1));
        auto hits = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, second))));
        for (; hits != 0; hits &= hits - 1) {
            const char *at = p + __builtin_ctz(hits);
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
