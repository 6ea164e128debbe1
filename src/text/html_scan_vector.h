#pragma once

// The vector scanners of HtmlToText's fast path (SSE2, 16 bytes a step; AVX2,
// 32 or 64): the same run ends as the plain rule of html_scan_plain.h.
// Private to html_to_text.cpp, where they are inlined into the conversion.
//
// Speed notes, referred to by number at the loops:
// 1. "<" and ">" differ only in bit 1, so one compare finds both; every byte
//    below 14 stops a run, so one min-and-compare covers tab, line feed and
//    carriage return.
// 2. The last bytes are scanned in a padded copy ending in "<", so the loop
//    needs no byte-by-byte tail.
// 3. AVX2 looks at 64 bytes a step (two loads, one 64-bit mask), halving the
//    loop overhead on long text runs.
// 4. Text runs are stored while they are scanned, a whole vector at a time;
//    the destination has kRunRoom bytes, so the store may run past the run.

#include "text/html_scan_plain.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <immintrin.h>

namespace quillet::html_internal {

[[gnu::always_inline]] inline __m128i Eq(__m128i v, char c)
{
    return _mm_cmpeq_epi8(v, _mm_set1_epi8(c));
}

// Stop bits of 16 bytes, bit k for byte k; spaces gets the bits of the
// spaces. before is 1 when the byte ahead of the block is a blank.
template <t_runmode Mode>
[[gnu::always_inline]] inline unsigned StopBits(__m128i v, unsigned before, unsigned &spaces)
{
    // "<" and ">" differ only in bit 1. Every byte below 14 stops the
    // run: tab, line feed and carriage return must, and the other
    // control bytes are rare enough to take the per-character path.
    __m128i stop = Eq(_mm_or_si128(v, _mm_set1_epi8(2)), '>');
    stop = _mm_or_si128(stop, _mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(13)), v));
    if constexpr (Mode != t_runmode::Tag)
        stop = _mm_or_si128(stop, Eq(v, '&'));
    if constexpr (Mode == t_runmode::Entity)
        stop = _mm_or_si128(stop, _mm_or_si128(Eq(v, ' '), Eq(v, ';')));
    auto bits = static_cast<unsigned>(_mm_movemask_epi8(stop));
    spaces = static_cast<unsigned>(_mm_movemask_epi8(Eq(v, ' ')));
    if constexpr (Mode != t_runmode::Entity)
        bits |= spaces & ((spaces << 1) | before);
    return bits;
}

template <t_runmode Mode>
std::size_t ScanRunSse2(const char *data, std::size_t i, std::size_t n, bool prevBlank)
{
    unsigned before = prevBlank ? 1 : 0;
    // Speed notes 1 and 2.
    while (i + 16 <= n) {
        unsigned spaces = 0;
        const unsigned bits = StopBits<Mode>(
            _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + i)), before, spaces);
        if (bits != 0)
            return i + static_cast<std::size_t>(__builtin_ctz(bits));
        before = spaces >> 15;
        i += 16;
    }
    if (i < n) {
        // The last bytes, padded with a byte that stops the run.
        alignas(16) char tail[16];
        std::memset(tail, '<', sizeof tail);
        std::memcpy(tail, data + i, n - i);
        unsigned spaces = 0;
        const unsigned bits =
            StopBits<Mode>(_mm_load_si128(reinterpret_cast<const __m128i *>(tail)), before, spaces);
        return i + static_cast<std::size_t>(__builtin_ctz(bits));
    }
    return i;
}

__attribute__((target("avx2"), always_inline)) inline __m256i Eq32(__m256i v, char c)
{
    return _mm256_cmpeq_epi8(v, _mm256_set1_epi8(c));
}

// StopBits for 32 bytes.
template <t_runmode Mode>
__attribute__((target("avx2"), always_inline)) inline std::uint32_t StopBits32(
    __m256i v, std::uint32_t before, std::uint32_t &spaces)
{
    __m256i stop = Eq32(_mm256_or_si256(v, _mm256_set1_epi8(2)), '>');
    stop = _mm256_or_si256(stop, _mm256_cmpeq_epi8(_mm256_min_epu8(v, _mm256_set1_epi8(13)), v));
    if constexpr (Mode != t_runmode::Tag)
        stop = _mm256_or_si256(stop, Eq32(v, '&'));
    if constexpr (Mode == t_runmode::Entity)
        stop = _mm256_or_si256(stop, _mm256_or_si256(Eq32(v, ' '), Eq32(v, ';')));
    auto bits = static_cast<std::uint32_t>(_mm256_movemask_epi8(stop));
    spaces = static_cast<std::uint32_t>(_mm256_movemask_epi8(Eq32(v, ' ')));
    if constexpr (Mode != t_runmode::Entity)
        bits |= spaces & ((spaces << 1) | before);
    return bits;
}

// StopBits for 64 bytes, given as two halves: most tags and text runs
// end within one such step, so the loop that looks for the end rarely
// goes round.
template <t_runmode Mode>
__attribute__((target("avx2"), always_inline)) inline std::uint64_t StopBits64(
    __m256i low, __m256i high, std::uint64_t before, std::uint64_t &spaces)
{
    std::uint32_t lowSpaces = 0;
    std::uint32_t highSpaces = 0;
    std::uint64_t bits = StopBits32<Mode>(low, 0, lowSpaces);
    bits |= std::uint64_t(StopBits32<Mode>(high, 0, highSpaces)) << 32;
    spaces = lowSpaces | (std::uint64_t(highSpaces) << 32);
    if constexpr (Mode != t_runmode::Entity)
        bits |= spaces & ((spaces << 1) | before);
    return bits;
}

// ScanRunSse2 32 bytes at a time.
template <t_runmode Mode>
__attribute__((target("avx2"))) std::size_t ScanRunAvx2(
    const char *data, std::size_t i, std::size_t n, bool prevBlank)
{
    std::uint32_t before = prevBlank ? 1 : 0;
    // Speed notes 1, 2 and 3.
    while (i + 64 <= n) {
        std::uint64_t spaces = 0;
        const std::uint64_t bits = StopBits64<Mode>(
            _mm256_loadu_si256(reinterpret_cast<const __m256i *>(data + i)),
            _mm256_loadu_si256(reinterpret_cast<const __m256i *>(data + i + 32)), before, spaces);
        if (bits != 0)
            return i + static_cast<std::size_t>(__builtin_ctzll(bits));
        before = static_cast<std::uint32_t>(spaces >> 63);
        i += 64;
    }
    while (i + 32 <= n) {
        std::uint32_t spaces = 0;
        const std::uint32_t bits = StopBits32<Mode>(
            _mm256_loadu_si256(reinterpret_cast<const __m256i *>(data + i)), before, spaces);
        if (bits != 0)
            return i + static_cast<std::size_t>(__builtin_ctz(bits));
        before = spaces >> 31;
        i += 32;
    }
    if (i < n) {
        alignas(32) char tail[32];
        std::memset(tail, '<', sizeof tail);
        std::memcpy(tail, data + i, n - i);
        std::uint32_t spaces = 0;
        const std::uint32_t bits = StopBits32<Mode>(
            _mm256_load_si256(reinterpret_cast<const __m256i *>(tail)), before, spaces);
        return i + static_cast<std::size_t>(__builtin_ctz(bits));
    }
    return i;
}

inline std::size_t CopyTextRunSse2(
    const char *data, std::size_t i, std::size_t n, bool prevBlank, char *dst)
{
    const std::size_t start = i;
    const bool chunked = n - i > kRunChunk;
    const std::size_t limit = chunked ? i + kRunChunk : n;
    unsigned before = prevBlank ? 1 : 0;
    // Speed note 4.
    while (i + 16 <= limit) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + i));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + (i - start)), v);
        unsigned spaces = 0;
        const unsigned bits = StopBits<t_runmode::Text>(v, before, spaces);
        if (bits != 0)
            return i + static_cast<std::size_t>(__builtin_ctz(bits));
        before = spaces >> 15;
        i += 16;
    }
    if (i < limit && !chunked) {
        alignas(16) char tail[16];
        std::memset(tail, '<', sizeof tail);
        std::memcpy(tail, data + i, n - i);
        const __m128i v = _mm_load_si128(reinterpret_cast<const __m128i *>(tail));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + (i - start)), v);
        unsigned spaces = 0;
        const unsigned bits = StopBits<t_runmode::Text>(v, before, spaces);
        return i + static_cast<std::size_t>(__builtin_ctz(bits));
    }
    return i;
}

__attribute__((target("avx2"))) inline std::size_t CopyTextRunAvx2(
    const char *data, std::size_t i, std::size_t n, bool prevBlank, char *dst)
{
    const std::size_t start = i;
    const bool chunked = n - i > kRunChunk;
    const std::size_t limit = chunked ? i + kRunChunk : n;
    std::uint32_t before = prevBlank ? 1 : 0;
    // Speed notes 3 and 4.
    while (i + 64 <= limit) {
        const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(data + i));
        const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(data + i + 32));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(dst + (i - start)), low);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(dst + (i - start) + 32), high);
        std::uint64_t spaces = 0;
        const std::uint64_t bits = StopBits64<t_runmode::Text>(low, high, before, spaces);
        if (bits != 0)
            return i + static_cast<std::size_t>(__builtin_ctzll(bits));
        before = static_cast<std::uint32_t>(spaces >> 63);
        i += 64;
    }
    while (i + 32 <= limit) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(data + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(dst + (i - start)), v);
        std::uint32_t spaces = 0;
        const std::uint32_t bits = StopBits32<t_runmode::Text>(v, before, spaces);
        if (bits != 0)
            return i + static_cast<std::size_t>(__builtin_ctz(bits));
        before = spaces >> 31;
        i += 32;
    }
    if (i < limit && !chunked) {
        alignas(32) char tail[32];
        std::memset(tail, '<', sizeof tail);
        std::memcpy(tail, data + i, n - i);
        const __m256i v = _mm256_load_si256(reinterpret_cast<const __m256i *>(tail));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(dst + (i - start)), v);
        std::uint32_t spaces = 0;
        const std::uint32_t bits = StopBits32<t_runmode::Text>(v, before, spaces);
        return i + static_cast<std::size_t>(__builtin_ctz(bits));
    }
    return i;
}

} // namespace quillet::html_internal
