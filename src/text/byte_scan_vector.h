#pragma once

// Vector scans for the first of a few bytes, 16 bytes at a time (SSE2, which
// every x86-64 processor has); the plain rule is std::find_first_of.
//
// Speed notes, referred to by number at the loops:
// 1. One compare per wanted byte, or-ed together, and one movemask test a
//    block: a block without any of them costs a few instructions, and the
//    first hit is its lowest mask bit.

#include <emmintrin.h>

namespace quillet {

// The first byte of [p, end) equal to one of the template's bytes, or end.
template <char... kBytes>
[[nodiscard]] inline const char *FindFirstOf(const char *p, const char *end)
{
    // Speed note 1.
    for (; end - p >= 16; p += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        __m128i hit = _mm_setzero_si128();
        ((hit = _mm_or_si128(hit, _mm_cmpeq_epi8(v, _mm_set1_epi8(kBytes)))), ...);
        const auto bits = static_cast<unsigned>(_mm_movemask_epi8(hit));
        if (bits != 0)
            return p + __builtin_ctz(bits);
    }
    for (; p < end; ++p)
        if (((*p == kBytes) || ...))
            return p;
    return end;
}

// The first CR or LF of [p, end), or end.
[[nodiscard]] inline const char *FindLineEnd(const char *p, const char *end)
{
    return FindFirstOf<'\r', '\n'>(p, end);
}

} // namespace quillet
