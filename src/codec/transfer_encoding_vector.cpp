// The vector paths of the transfer decodings (x86-64). They give the same
// bytes as the plain rule of transfer_encoding_plain.h.
//
// Speed notes, referred to by number at the loops:
// 1. Every store lands at or before the input already loaded, so the
//    decoding runs in place, with no second buffer to fill and copy.
// 2. A block without any byte to drop is stored whole; only a block with one
//    goes through the packing shuffle (PackBytes*).
// 3. Until the first line break nothing moves, so that stretch is only read.
// 4. SSSE3: an escape window decodes 16 bytes at once but costs more than
//    the plain step; it is taken only where three or more escapes come
//    together (Cyrillic quoted-printable), a lone one goes through the plain
//    step.
// 5. AVX2: every block with an "=" or "%" goes through the 32-byte escape
//    window, and every block starts 32 bytes after the last, so that no load
//    waits for where the last escape ended and no branch depends on it; an
//    escape across two blocks is taken with the first.
// 6. Base64 with line breaks: decoding in place, the output trails the
//    input by a quarter of the bytes read, so on a large buffer it goes to
//    lines long out of the cache, which a plain store first reads back. The
//    characters without line breaks go through a small stage that stays in
//    the first-level cache; from 4 MB on so do the decoded bytes, copied
//    out a few KB at a time with streaming stores, which do not read the
//    lines back.
// 7. Base64 in regular lines (all of the first line's width, a multiple of
//    4, closed by CR LF or LF) needs no stage of characters: each line is
//    decoded from the buffer in three blocks, so the characters are read
//    once and never moved. Checking a line costs one test of the classes
//    the decoding finds anyway and a look at the bytes after it. The bytes
//    go straight back to the buffer too: with no stage between, the plain
//    stores measured faster than the stage and its streaming copy-out, at
//    32 MB and at 128 MB alike.
// 8. The constants of the AVX2 escape decoding are hidden from the compiler
//    once made: knowing their values, it built several of them again inside
//    the loop.
// 9. Mostly ASCII quoted-printable: after a lone "=" the next block starts
//    right after it, so its load waits for where the "=" was found (load,
//    compare, movemask, bit scan: one such wait per line). Encoders break
//    lines at one length, so the next soft line break is expected that far
//    after the last; where it is found there, the next block's position is
//    taken from the expectation, which needs no load, and the comparison
//    only steers a branch that is mostly foreseen.
// 10. AVX-512: a byte compress (vpcompressb) drops the bytes of any number
//    of escapes and soft line breaks of a 64-byte block in one step, so
//    each step starts 64 bytes after the last whatever it found, and
//    nothing but the output position and two bits of an escape reaching
//    into the next block carries from one step to the next: no branch
//    depends on the bytes, and no load waits. The compress goes into a
//    register and out with a plain store (its form that stores to memory
//    is slow on some cores).

#include "codec/transfer_encoding_vector.h"

#include "codec/simd_util.h"
#include "codec/transfer_encoding_plain.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace quillet::codec_internal {

__attribute__((target("ssse3,popcnt"))) std::size_t RemoveLineBreaksSsse3(
    char *dst, const char *src, std::size_t n)
{
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    std::size_t i = 0;
    std::size_t out = 0;
    // Speed notes 1 and 2.
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + i));
        const auto breaks = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf))));
        if (breaks == 0) {
            _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + out), v);
            out += 16;
        } else {
            out += PackBytesSsse3(dst + out, v, ~breaks & 0xFFFF);
        }
    }
    for (; i < n; ++i) {
        if (src[i] != '\r' && src[i] != '\n')
            dst[out++] = src[i];
    }
    return out;
}

__attribute__((target("avx2,popcnt"))) std::size_t RemoveLineBreaksAvx2(
    char *dst, const char *src, std::size_t n)
{
    const __m256i cr = _mm256_set1_epi8('\r');
    const __m256i lf = _mm256_set1_epi8('\n');
    std::size_t i = 0;
    // Speed notes 1, 2 and 3.
    if (dst == src) {
        for (; i + 32 <= n; i += 32) {
            const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(src + i));
            if (_mm256_movemask_epi8(
                    _mm256_or_si256(_mm256_cmpeq_epi8(v, cr), _mm256_cmpeq_epi8(v, lf)))
                != 0)
                break;
        }
    }
    std::size_t out = i;
    for (; i + 32 <= n; i += 32) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(src + i));
        const auto breaks = static_cast<unsigned>(_mm256_movemask_epi8(
            _mm256_or_si256(_mm256_cmpeq_epi8(v, cr), _mm256_cmpeq_epi8(v, lf))));
        if (breaks == 0) {
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(dst + out), v);
            out += 32;
            continue;
        }
        out += PackBytes32Avx2(dst + out, v, ~breaks);
    }
    for (; i < n; ++i) {
        if (src[i] != '\r' && src[i] != '\n')
            dst[out++] = src[i];
    }
    return out;
}

// Base64 letters to their values, everything else to 0, 16 or 32 at a
// time: the nibble tables classify a byte as outside the alphabet when
// the classes of its low and high nibbles share a bit; the value is the
// byte plus an offset chosen by its high nibble ("/" gets its own).
//   high nibble classes: 2 -> 0x01, 3 -> 0x02, 4 and 6 -> 0x04,
//   5 and 7 -> 0x08, others -> 0x10; low nibble: the classes in which
//   that low nibble is not a letter.
#define QUILLET_B64_LUT_LO                                                                         \
    0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x13, 0x1A, 0x1B, 0x1B, 0x1B, 0x1A
#define QUILLET_B64_LUT_HI                                                                         \
    0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10
#define QUILLET_B64_LUT_ROLL 0, 16, 19, 4, -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0
#define QUILLET_B64_ORDER 2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1

__attribute__((target("ssse3"))) std::size_t Base64DecodeGroupsSsse3(
    char *dst, const char *src, std::size_t groups)
{
    const __m128i lutLo = _mm_setr_epi8(QUILLET_B64_LUT_LO);
    const __m128i lutHi = _mm_setr_epi8(QUILLET_B64_LUT_HI);
    const __m128i lutRoll = _mm_setr_epi8(QUILLET_B64_LUT_ROLL);
    const __m128i order = _mm_setr_epi8(QUILLET_B64_ORDER);
    const __m128i nibble = _mm_set1_epi8(0x0F);
    const __m128i slash = _mm_set1_epi8('/');
    std::size_t g = 0;
    // Speed note 1.
    for (; g + 4 <= groups; g += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + 4 * g));
        const __m128i hi = _mm_and_si128(_mm_srli_epi32(v, 4), nibble);
        const __m128i lo = _mm_and_si128(v, nibble);
        const __m128i invalid =
            _mm_and_si128(_mm_shuffle_epi8(lutLo, lo), _mm_shuffle_epi8(lutHi, hi));
        const __m128i valid = _mm_cmpeq_epi8(invalid, _mm_setzero_si128());
        const __m128i roll = _mm_shuffle_epi8(lutRoll, _mm_add_epi8(_mm_cmpeq_epi8(v, slash), hi));
        const __m128i values = _mm_and_si128(_mm_add_epi8(v, roll), valid);
        const __m128i pairs = _mm_maddubs_epi16(values, _mm_set1_epi32(0x01400140));
        const __m128i words = _mm_madd_epi16(pairs, _mm_set1_epi32(0x00011000));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + 3 * g), _mm_shuffle_epi8(words, order));
    }
    return g;
}

// The base64 constants of the AVX2 decoding, loaded once per call.
struct t_base64avx2 {
    __m256i lutLo;
    __m256i lutHi;
    __m256i lutRoll;
    __m256i order;
    __m256i lanes;
    __m256i nibble;
    __m256i slash;
};

__attribute__((target("avx2"), always_inline)) inline t_base64avx2 Base64Avx2Constants()
{
    return { _mm256_setr_epi8(QUILLET_B64_LUT_LO, QUILLET_B64_LUT_LO),
        _mm256_setr_epi8(QUILLET_B64_LUT_HI, QUILLET_B64_LUT_HI),
        _mm256_setr_epi8(QUILLET_B64_LUT_ROLL, QUILLET_B64_LUT_ROLL),
        _mm256_setr_epi8(QUILLET_B64_ORDER, QUILLET_B64_ORDER),
        _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7), _mm256_set1_epi8(0x0F), _mm256_set1_epi8('/') };
}

// The 6-bit values of the 32 characters of v, where they are letters of the
// alphabet; in invalid, non-zero bytes mark the characters outside it.
__attribute__((target("avx2"), always_inline)) inline __m256i Base64Values32(
    __m256i v, const t_base64avx2 &k, __m256i &invalid)
{
    const __m256i hi = _mm256_and_si256(_mm256_srli_epi32(v, 4), k.nibble);
    const __m256i lo = _mm256_and_si256(v, k.nibble);
    invalid = _mm256_and_si256(_mm256_shuffle_epi8(k.lutLo, lo), _mm256_shuffle_epi8(k.lutHi, hi));
    const __m256i roll =
        _mm256_shuffle_epi8(k.lutRoll, _mm256_add_epi8(_mm256_cmpeq_epi8(v, k.slash), hi));
    return _mm256_add_epi8(v, roll);
}

// 8 groups of four 6-bit values packed to 12 bytes in each 128-bit lane
// (the high 4 of each lane are zero): pairs of values to 12 bits, pairs of
// those to 24, then the three bytes of each group gathered, first byte
// first.
__attribute__((target("avx2"), always_inline)) inline __m256i Base64PackLanes(
    __m256i values, const t_base64avx2 &k)
{
    const __m256i pairs = _mm256_maddubs_epi16(values, _mm256_set1_epi32(0x01400140));
    const __m256i words = _mm256_madd_epi16(pairs, _mm256_set1_epi32(0x00011000));
    return _mm256_shuffle_epi8(words, k.order);
}

// The 8 groups of v decoded to the low 24 bytes (the high 8 are zero), the
// characters outside the alphabet as 0.
__attribute__((target("avx2"), always_inline)) inline __m256i Base64Decode32(
    __m256i v, const t_base64avx2 &k)
{
    __m256i invalid;
    const __m256i values = Base64Values32(v, k, invalid);
    const __m256i packed = Base64PackLanes(
        _mm256_and_si256(values, _mm256_cmpeq_epi8(invalid, _mm256_setzero_si256())), k);
    return _mm256_permutevar8x32_epi32(packed, k.lanes);
}

// The 8 groups of values decoded to 24 bytes at dst and 4 more that mean
// nothing: each lane stored by itself, 12 bytes after the other, which
// costs less than bringing the lanes together.
__attribute__((target("avx2"), always_inline)) inline void Base64Store24(
    char *dst, __m256i values, const t_base64avx2 &k)
{
    const __m256i packed = Base64PackLanes(values, k);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(dst), _mm256_castsi256_si128(packed));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + 12), _mm256_extracti128_si256(packed, 1));
}

// A line of base64 letters only decoded straight from the buffer (speed note
// 7): its width (a multiple of 4, 32 to 96) is covered by three blocks, at 0,
// second and third (width - 32), each decoded to 24 bytes at three quarters
// of its offset in dst; the blocks overlap on whole groups, which decode to
// the same bytes. Writes 3 width / 4 bytes and 4 more that mean nothing.
// False, with nothing written, when a character of the line is outside the
// alphabet (a line break, "=", any other byte): the general path takes that
// line.
__attribute__((target("avx2"), always_inline)) inline bool Base64DecodeLineAvx2(
    char *dst, const char *src, std::size_t second, std::size_t third, const t_base64avx2 &k)
{
    __m256i invalid0;
    __m256i invalid1;
    __m256i invalid2;
    const __m256i values0 =
        Base64Values32(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(src)), k, invalid0);
    const __m256i values1 = Base64Values32(
        _mm256_loadu_si256(reinterpret_cast<const __m256i *>(src + second)), k, invalid1);
    const __m256i values2 = Base64Values32(
        _mm256_loadu_si256(reinterpret_cast<const __m256i *>(src + third)), k, invalid2);
    const __m256i invalid = _mm256_or_si256(invalid0, _mm256_or_si256(invalid1, invalid2));
    if (_mm256_testz_si256(invalid, invalid) == 0)
        return false;
    Base64Store24(dst, values0, k);
    Base64Store24(dst + second / 4 * 3, values1, k);
    Base64Store24(dst + third / 4 * 3, values2, k);
    return true;
}

__attribute__((target("avx2"))) std::size_t Base64DecodeGroupsAvx2(
    char *dst, const char *src, std::size_t groups)
{
    const t_base64avx2 k = Base64Avx2Constants();
    std::size_t g = 0;
    for (; g + 8 <= groups; g += 8) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(src + 4 * g));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(dst + 3 * g), Base64Decode32(v, k));
    }
    return g;
}

// Copies count bytes of the stage (32-byte aligned) to to: with stream,
// when to is aligned and count a multiple of 32, through streaming stores.
__attribute__((target("avx2"))) void CopyOut(
    char *to, const char *stage, std::size_t count, bool stream)
{
    if (stream && count % 32 == 0 && (reinterpret_cast<std::uintptr_t>(to) & 31) == 0) {
        for (std::size_t j = 0; j < count; j += 32)
            _mm256_stream_si256(reinterpret_cast<__m256i *>(to + j),
                _mm256_load_si256(reinterpret_cast<const __m256i *>(stage + j)));
    } else {
        std::memcpy(to, stage, count);
    }
}

std::size_t RegularLineWidth(const char *buf, std::size_t n)
{
    std::size_t width = 0;
    while (width < n && width <= 96 && buf[width] != '\r' && buf[width] != '\n')
        ++width;
    return width < n && width >= 32 && width <= 96 && width % 4 == 0 ? width : 0;
}

// The length of [begin, begin + size) up to and with its last LF, 0 when
// it has none; searched backwards 32 bytes at a time.
__attribute__((target("avx2"))) inline std::size_t LastLineEnd(const char *begin, std::size_t size)
{
    const __m256i lf = _mm256_set1_epi8('\n');
    std::size_t end = size;
    for (; end >= 32; end -= 32) {
        const auto found = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(
            _mm256_loadu_si256(reinterpret_cast<const __m256i *>(begin + end - 32)), lf)));
        if (found != 0)
            return end - static_cast<std::size_t>(__builtin_clz(found));
    }
    while (end > 0 && begin[end - 1] != '\n')
        --end;
    return end;
}

// Base64 with line breaks, a small piece at a time (speed note 6): the
// characters of the piece without the line breaks go to a stage, and its
// whole groups are decoded back to the buffer, from 4 MB on through a
// second stage copied out a few KB at a time. Lines as wide as the first,
// closed by CR LF or LF, are decoded from the buffer straight back to it
// while no group is split (speed note 7); an odd line among them goes the
// general way alone, so that the next one starts a group again.
__attribute__((target("avx2,popcnt"))) std::size_t Base64DecodeLinesAvx2(
    char *buf, std::size_t n, std::size_t &rest)
{
    constexpr std::size_t piece = 2048;
    constexpr std::size_t flushAt = 4096;
    constexpr std::size_t streamFrom = std::size_t(1) << 22;
    const bool stream = n >= streamFrom;
    const t_base64avx2 k = Base64Avx2Constants();
    // The regular width and the offsets of a line's blocks (unused while
    // the width is 0).
    std::size_t width = RegularLineWidth(buf, n);
    const std::size_t second = std::min<std::size_t>(32, width - 32);
    const std::size_t third = width - 32;
    // The characters kept, the groups' rest first; the decoded bytes.
    alignas(32) char chars[piece + 64];
    alignas(32) char bytes[flushAt + piece];
    std::size_t kept = 0;
    std::size_t staged = 0;
    // The bytes copied out end at done; all decoded bytes (done + staged)
    // are 3 for every 4 characters read, so they never reach from.
    std::size_t done = 0;
    std::size_t idle = 0;
    for (std::size_t from = 0; from < n;) {
        std::size_t lines = 0;
        if (width != 0 && kept == 0) {
            // Regular lines go straight to the buffer, after the bytes of
            // the stage. A line writes 4 bytes past its 3 width / 4, which
            // stays before its end (done <= from, width >= 32).
            std::memcpy(buf + done, bytes, staged);
            done += staged;
            staged = 0;
            while (from + width + 2 <= n) {
                const char *line = buf + from;
                const std::size_t brk = line[width] == '\n'          ? 1
                    : line[width] == '\r' && line[width + 1] == '\n' ? 2
                                                                     : 0;
                if (brk == 0 || !Base64DecodeLineAvx2(buf + done, line, second, third, k))
                    break;
                done += width / 4 * 3;
                from += width + brk;
                ++lines;
            }
        }
        // Four pieces in a row with few regular lines (fewer than 16)
        // between: odd lines come too often for the fast way to pay, and
        // the rest goes the general way alone.
        idle = lines >= 16 ? 0 : idle + 1;
        if (idle == 4)
            width = 0;
        if (from < n) {
            // A piece. With regular lines, an odd line after some of them
            // goes alone, so that the next may start a group; otherwise the
            // piece ends at the end of its last line, which keeps the
            // general way in pieces of this size where odd lines come
            // one after the other.
            std::size_t size = std::min(piece, n - from);
            const char *begin = buf + from;
            if (width != 0 && lines != 0) {
                if (const void *lf = std::memchr(begin, '\n', size))
                    size = static_cast<std::size_t>(static_cast<const char *>(lf) - begin) + 1;
            } else if (width != 0) {
                const std::size_t end = LastLineEnd(begin, size);
                size = end != 0 ? end : size;
            }
            kept += RemoveLineBreaksAvx2(chars + kept, buf + from, size);
            from += size;
            // The bytes through the stage when streaming (speed note 6);
            // else straight to the buffer, where the vector stores end 8
            // bytes past the groups' bytes, which is still before from (a
            // block of 32 characters is read before any is written).
            const std::size_t groups = kept / 4;
            char *to = stream ? bytes + staged : buf + done;
            std::size_t g = Base64DecodeGroupsAvx2(to, chars, groups);
            for (; g < groups; ++g)
                DecodeGroup(reinterpret_cast<const unsigned char *>(chars + 4 * g),
                    reinterpret_cast<unsigned char *>(to + 3 * g));
            (stream ? staged : done) += 3 * groups;
            std::memmove(chars, chars + 4 * groups, kept - 4 * groups);
            kept -= 4 * groups;
        }
        if (staged >= flushAt) {
            // The first copy ends where the later ones start aligned.
            const std::size_t count = flushAt - (reinterpret_cast<std::uintptr_t>(buf + done) & 31);
            CopyOut(buf + done, bytes, count, stream);
            std::memcpy(bytes, bytes + count, staged - count);
            staged -= count;
            done += count;
        }
    }
    std::memcpy(buf + done, bytes, staged);
    done += staged;
    if (stream)
        _mm_sfence();
    std::memcpy(buf + done, chars, kept);
    rest = kept;
    return done;
}

#undef QUILLET_B64_LUT_LO
#undef QUILLET_B64_LUT_HI
#undef QUILLET_B64_LUT_ROLL
#undef QUILLET_B64_ORDER

// Escapes: runs without "=" and "%" are moved 16 or 32 bytes at a time,
// each "=" or "%" goes through the plain step.
// Escapes 16 bytes at a time, from a window that starts at an "=" or "%"
// (used where they come thick, as in quoted-printable Cyrillic; a lone
// one is cheaper through the plain step):
// every "=" or "%" followed by two hex digits becomes its byte and (with
// softBreaks) every "=" CR LF goes, all at once. This is what the plain
// step gives, because no escape or soft line break can overlap another:
// their second and third bytes are never "=" or "%". An escape or soft
// line break that starts in the last two bytes of the window waits for
// the next one. Needs 18 bytes from i; false, with nothing done, when the
// packed store could reach bytes not yet read.
#define QUILLET_HEX_VALUE(x, value, valid)                                                         \
    const __m128i value##Digit = _mm_sub_epi8(x, _mm_set1_epi8('0'));                              \
    const __m128i value##Letter =                                                                  \
        _mm_sub_epi8(_mm_or_si128(x, _mm_set1_epi8(0x20)), _mm_set1_epi8('a'));                    \
    const __m128i value##IsDigit =                                                                 \
        _mm_cmpeq_epi8(_mm_min_epu8(value##Digit, _mm_set1_epi8(9)), value##Digit);                \
    const __m128i value##IsLetter =                                                                \
        _mm_cmpeq_epi8(_mm_min_epu8(value##Letter, _mm_set1_epi8(5)), value##Letter);              \
    const __m128i valid = _mm_or_si128(value##IsDigit, value##IsLetter);                           \
    const __m128i value = _mm_or_si128(_mm_and_si128(value##IsDigit, value##Digit),                \
        _mm_andnot_si128(value##IsDigit, _mm_add_epi8(value##Letter, _mm_set1_epi8(10))));

#define QUILLET_DEFINE_ESCAPES16(name, isa, pack)                                                  \
    __attribute__((target(isa), always_inline)) inline bool name(                                  \
        char *buf, std::size_t &i, std::size_t &out, bool softBreaks)                              \
    {                                                                                              \
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(buf + i));             \
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(buf + i + 1));         \
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i *>(buf + i + 2));         \
        QUILLET_HEX_VALUE(b, high, highValid)                                                      \
        QUILLET_HEX_VALUE(c, low, lowValid)                                                        \
        const __m128i isEquals = _mm_cmpeq_epi8(a, _mm_set1_epi8('='));                            \
        const __m128i isStart = _mm_or_si128(isEquals, _mm_cmpeq_epi8(a, _mm_set1_epi8('%')));     \
        const __m128i escape = _mm_and_si128(isStart, _mm_and_si128(highValid, lowValid));         \
        const auto escapes = static_cast<unsigned>(_mm_movemask_epi8(escape));                     \
        unsigned softs = 0;                                                                        \
        if (softBreaks) {                                                                          \
            const __m128i soft = _mm_and_si128(isEquals,                                           \
                _mm_and_si128(_mm_cmpeq_epi8(b, _mm_set1_epi8('\r')),                              \
                    _mm_cmpeq_epi8(c, _mm_set1_epi8('\n'))));                                      \
            softs = static_cast<unsigned>(_mm_movemask_epi8(soft));                                \
        }                                                                                          \
        const unsigned late = (escapes | softs) & 0xC000;                                          \
        const std::size_t usable = late != 0 ? static_cast<std::size_t>(__builtin_ctz(late)) : 16; \
        if (out + 16 > i + usable)                                                                 \
            return false;                                                                          \
        const __m128i bytes = _mm_or_si128(                                                        \
            _mm_and_si128(_mm_slli_epi16(high, 4), _mm_set1_epi8(static_cast<char>(0xF0))), low);  \
        const __m128i result =                                                                     \
            _mm_or_si128(_mm_and_si128(escape, bytes), _mm_andnot_si128(escape, a));               \
        const unsigned removed =                                                                   \
            (escapes << 1) | (escapes << 2) | softs | (softs << 1) | (softs << 2);                 \
        const unsigned keep = ~removed & ((1u << usable) - 1);                                     \
        out += codec_internal::pack(buf + out, result, keep);                                      \
        i += usable;                                                                               \
        return true;                                                                               \
    }

QUILLET_DEFINE_ESCAPES16(Escapes16Ssse3, "ssse3,popcnt", PackBytesSsse3)
#undef QUILLET_DEFINE_ESCAPES16
#undef QUILLET_HEX_VALUE

__attribute__((target("ssse3,popcnt"))) std::size_t HexEscapeDecodeSsse3(
    char *buf, std::size_t n, bool softBreaks)
{
    const __m128i eq = _mm_set1_epi8('=');
    const __m128i pct = _mm_set1_epi8('%');
    std::size_t i = 0;
    std::size_t out = 0;
    while (i + 16 <= n) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(buf + i));
        const auto special = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, eq), _mm_cmpeq_epi8(v, pct))));
        if (special == 0) {
            if (out != i)
                _mm_storeu_si128(reinterpret_cast<__m128i *>(buf + out), v);
            i += 16;
            out += 16;
            continue;
        }
        const auto skip = static_cast<std::size_t>(__builtin_ctz(special));
        // The bytes before the escape move down. A whole-vector store must
        // not reach the input from i on, which is still to be read.
        if (out + 16 <= i)
            _mm_storeu_si128(reinterpret_cast<__m128i *>(buf + out), v);
        else if (out != i)
            std::memmove(buf + out, buf + i, skip);
        i += skip;
        out += skip;
        // Speed note 4.
        if (i + 18 > n || __builtin_popcount(special) < 3
            || !Escapes16Ssse3(buf, i, out, softBreaks))
            HexEscapeStep(buf, n, i, out, softBreaks);
    }
    return HexEscapeDecodeFrom(buf, n, i, out, softBreaks);
}

// The constants of the AVX2 escape decoding, made once per call.
struct t_escapesavx2 {
    __m256i equals;
    __m256i percent;
    __m256i digit0;
    __m256i nine;
    __m256i caseBit;
    __m256i letterA;
    __m256i five;
    __m256i ten;
    __m256i cr;
    __m256i lf;
    __m256i highNibble;
};

// The hex digit value of each byte of x (value) and whether it is one
// (valid), 32 at a time.
__attribute__((target("avx2"), always_inline)) inline __m256i HexValues32(
    __m256i x, __m256i &valid, const t_escapesavx2 &k)
{
    const __m256i digit = _mm256_sub_epi8(x, k.digit0);
    const __m256i letter = _mm256_sub_epi8(_mm256_or_si256(x, k.caseBit), k.letterA);
    const __m256i isDigit = _mm256_cmpeq_epi8(_mm256_min_epu8(digit, k.nine), digit);
    const __m256i isLetter = _mm256_cmpeq_epi8(_mm256_min_epu8(letter, k.five), letter);
    valid = _mm256_or_si256(isDigit, isLetter);
    return _mm256_blendv_epi8(_mm256_add_epi8(letter, k.ten), digit, isDigit);
}

// Escapes 32 bytes at a time with AVX2, the block v at i whatever it holds
// (speed note 5): as in Escapes16, every escape becomes its byte and every
// soft line break goes, all at once. The two bytes after the block are
// loaded too, so an escape or soft line break that starts in the block's
// last two bytes is taken whole; the bytes of it in the next block are
// returned as bits (0-1 of the next block) for it to drop. carried holds those
// of the block before. Needs 34 bytes from i.
__attribute__((target("avx2,popcnt"), always_inline)) inline unsigned Escapes32(char *buf,
    std::size_t i, std::size_t &out, bool softBreaks, __m256i v, __m256i isStart, unsigned carried,
    const t_escapesavx2 &k)
{
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(buf + i + 1));
    const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(buf + i + 2));
    __m256i highValid;
    __m256i lowValid;
    const __m256i high = HexValues32(b, highValid, k);
    const __m256i low = HexValues32(c, lowValid, k);
    const __m256i escape = _mm256_and_si256(isStart, _mm256_and_si256(highValid, lowValid));
    const std::uint64_t escapes = static_cast<unsigned>(_mm256_movemask_epi8(escape));
    std::uint64_t softs = 0;
    if (softBreaks) {
        const __m256i soft = _mm256_and_si256(_mm256_cmpeq_epi8(v, k.equals),
            _mm256_and_si256(_mm256_cmpeq_epi8(b, k.cr), _mm256_cmpeq_epi8(c, k.lf)));
        softs = static_cast<unsigned>(_mm256_movemask_epi8(soft));
    }
    const __m256i bytes =
        _mm256_or_si256(_mm256_and_si256(_mm256_slli_epi16(high, 4), k.highNibble), low);
    const __m256i result = _mm256_blendv_epi8(v, bytes, escape);
    const std::uint64_t removed =
        (escapes << 1) | (escapes << 2) | softs | (softs << 1) | (softs << 2) | carried;
    // Every store lands at or before i + 32 (out never passes i).
    out += PackBytes32Avx2(buf + out, result, ~static_cast<unsigned>(removed));
    return static_cast<unsigned>(removed >> 32);
}

// HexEscapeDecodeAvx2 with softBreaks fixed at compile time, which leaves
// the loop one register more (speed note 9 needs four).
template <bool softBreaks>
__attribute__((target("avx2,popcnt"))) std::size_t HexEscapeDecodeAvx2For(char *buf, std::size_t n)
{
    t_escapesavx2 k { _mm256_set1_epi8('='), _mm256_set1_epi8('%'), _mm256_set1_epi8('0'),
        _mm256_set1_epi8(9), _mm256_set1_epi8(0x20), _mm256_set1_epi8('a'), _mm256_set1_epi8(5),
        _mm256_set1_epi8(10), _mm256_set1_epi8('\r'), _mm256_set1_epi8('\n'),
        _mm256_set1_epi8(static_cast<char>(0xF0)) };
    // Speed note 8.
    asm(""
        : "+x"(k.equals), "+x"(k.percent), "+x"(k.digit0), "+x"(k.nine), "+x"(k.caseBit),
        "+x"(k.letterA), "+x"(k.five), "+x"(k.ten), "+x"(k.cr), "+x"(k.lf), "+x"(k.highNibble));
    std::size_t i = 0;
    std::size_t out = 0;
    unsigned carried = 0;
    // Where the next soft line break is expected (speed note 9): the last
    // one plus the line length learnt, which is the distance between two
    // soft line breaks (80 at most) when it is longer than the one learnt
    // or the same twice in a row.
    std::size_t lastSoft = 0;
    std::size_t lastLine = 0;
    std::size_t line = 0;
    std::size_t expected = 0;
    while (i + 34 <= n) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(buf + i));
        const __m256i isStart =
            _mm256_or_si256(_mm256_cmpeq_epi8(v, k.equals), _mm256_cmpeq_epi8(v, k.percent));
        const auto special = static_cast<unsigned>(_mm256_movemask_epi8(isStart));
        if ((special | carried) == 0) {
            if (out != i)
                _mm256_storeu_si256(reinterpret_cast<__m256i *>(buf + out), v);
            i += 32;
            out += 32;
            continue;
        }
        if (carried != 0 || (special & (special - 1)) != 0 || out + 32 > i) {
            carried = Escapes32(buf, i, out, softBreaks, v, isStart, carried, k);
            i += 32;
            continue;
        }
        // A lone "=" or "%" (mostly ASCII text): the bytes before it move
        // down whole, and the next block starts right after it.
        const auto skip = static_cast<std::size_t>(__builtin_ctz(special));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(buf + out), v);
        const std::size_t at = i + skip;
        if (at == expected && softBreaks && buf[at] == '=' && buf[at + 1] == '\r'
            && buf[at + 2] == '\n') {
            // The soft line break where it was expected. The empty asm
            // keeps the compiler from using at for expected (they are
            // equal here): the next block's position is to come from
            // expected, known before this block was loaded.
            asm("" : "+r"(expected));
            out += expected - i;
            i = expected + 3;
            lastSoft = expected;
            expected += line;
            continue;
        }
        i = at;
        out += skip;
        HexEscapeStep(buf, n, i, out, softBreaks);
        if (softBreaks && i == at + 3 && buf[at] == '=' && buf[at + 1] == '\r') {
            const std::size_t distance = at - lastSoft;
            if (distance <= 80 && (distance > line || distance == lastLine))
                line = distance;
            lastLine = distance;
            lastSoft = at;
            expected = at + line;
        }
    }
    // The bytes of an escape or soft line break taken with the last block.
    i += static_cast<std::size_t>(__builtin_popcount(carried));
    return HexEscapeDecodeFrom(buf, n, i, out, softBreaks);
}

__attribute__((target("avx2,popcnt"))) std::size_t HexEscapeDecodeAvx2(
    char *buf, std::size_t n, bool softBreaks)
{
    return softBreaks ? HexEscapeDecodeAvx2For<true>(buf, n)
                      : HexEscapeDecodeAvx2For<false>(buf, n);
}

// The hex digit value of each byte below 0x80 ("0"-"9", "A"-"F", "a"-"f");
// 0x80 for every other one. Looked up 64 bytes at a time with vpermi2b,
// which indexes the 128 entries with the low 7 bits of a byte.
constexpr std::array<signed char, 128> MakeHexPermuteTable()
{
    std::array<signed char, 128> t {};
    for (unsigned b = 0; b < 128; ++b) {
        const int value = HexDigitValue(static_cast<unsigned char>(b));
        t[b] = static_cast<signed char>(value >= 0 ? value : -128);
    }
    return t;
}

alignas(64) inline constexpr std::array<signed char, 128> kHexPermute = MakeHexPermuteTable();

// Escapes with AVX-512, 64 bytes a step (speed notes 1 and 10): each block
// is decoded as Escapes32 decodes 32, and its kept bytes are gathered with
// one byte compress.
template <bool softBreaks>
__attribute__((target(QUILLET_AVX512_TARGET))) std::size_t HexEscapeDecodeAvx512For(
    char *buf, std::size_t n)
{
    const __m512i hexLow = _mm512_load_si512(kHexPermute.data());
    const __m512i hexHigh = _mm512_load_si512(kHexPermute.data() + 64);
    const __m512i equals = _mm512_set1_epi8('=');
    const __m512i percent = _mm512_set1_epi8('%');
    const __m512i cr = _mm512_set1_epi8('\r');
    const __m512i lf = _mm512_set1_epi8('\n');
    const __m512i highNibble = _mm512_set1_epi8(static_cast<char>(0xF0));
    std::size_t i = 0;
    std::size_t out = 0;
    std::uint64_t carried = 0;
    while (i + 66 <= n) {
        // The block and the two bytes after each of its bytes. The empty
        // asm keeps them in registers: the byte permutes overwrite their
        // index register, and the compiler, loading the block again for
        // each later use, made the step about a third slower.
        __m512i v = _mm512_loadu_si512(buf + i);
        __m512i b = _mm512_loadu_si512(buf + i + 1);
        __m512i c = _mm512_loadu_si512(buf + i + 2);
        asm("" : "+v"(v), "+v"(b), "+v"(c));
        const __mmask64 isEquals = _mm512_cmpeq_epi8_mask(v, equals);
        const __mmask64 isStart = isEquals | _mm512_cmpeq_epi8_mask(v, percent);
        // The digit values of b and c; an escape where both are digits,
        // checked at once through the high bits of both values and of b
        // and c themselves (bytes from 0x80 index the table as their low 7
        // bits).
        const __m512i high = _mm512_permutex2var_epi8(hexLow, b, hexHigh);
        const __m512i low = _mm512_permutex2var_epi8(hexLow, c, hexHigh);
        const __m512i bad = _mm512_or_si512(_mm512_ternarylogic_epi32(high, low, b, 0xFE), c);
        const std::uint64_t escapes = _kandn_mask64(_mm512_movepi8_mask(bad), isStart);
        std::uint64_t softs = 0;
        if constexpr (softBreaks)
            softs =
                _mm512_mask_cmpeq_epi8_mask(_mm512_mask_cmpeq_epi8_mask(isEquals, b, cr), c, lf);
        // Each escape becomes its byte (the 16-bit shift moves bits of the
        // neighbouring byte in, which the mask takes out); the two digits
        // after it, a soft line break's three bytes and those carried from
        // the last block go. One that starts at 62 or 63 reaches 1 or 2
        // bytes into the next block: those are carried.
        const __m512i bytes =
            _mm512_ternarylogic_epi32(_mm512_slli_epi16(high, 4), highNibble, low, 0xEA);
        const __m512i result = _mm512_mask_mov_epi8(v, escapes, bytes);
        const std::uint64_t starts = escapes | softs;
        const std::uint64_t keep = ~((starts << 1) | (starts << 2) | softs | carried);
        carried = (starts >> 62) | (starts >> 63);
        _mm512_storeu_si512(buf + out, _mm512_maskz_compress_epi8(keep, result));
        out += static_cast<std::size_t>(__builtin_popcountll(keep));
        i += 64;
    }
    // The bytes of an escape or soft line break taken with the last block.
    i += static_cast<std::size_t>(__builtin_popcountll(carried));
    return HexEscapeDecodeFrom(buf, n, i, out, softBreaks);
}

__attribute__((target(QUILLET_AVX512_TARGET))) std::size_t HexEscapeDecodeAvx512(
    char *buf, std::size_t n, bool softBreaks)
{
    // Shorter than one step (the payload of an encoded word, mostly): the
    // 32-byte steps of AVX2 still take most of it.
    if (n < 66)
        return HexEscapeDecodeAvx2(buf, n, softBreaks);
    return softBreaks ? HexEscapeDecodeAvx512For<true>(buf, n)
                      : HexEscapeDecodeAvx512For<false>(buf, n);
}

} // namespace quillet::codec_internal
