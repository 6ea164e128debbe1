#include "codec/transfer_encoding.h"

#include "codec/codec_internal.h"
#include "codec/simd_util.h"
#include "text/text_helpers.h"

#include <array>
#include <cstring>

namespace quillet {

namespace {

    // Base64 alphabet positions (RFC 2045); every other byte, "=" and NUL
    // included, has the value 0.
    constexpr std::array<unsigned char, 256> MakeBase64Table()
    {
        std::array<unsigned char, 256> t {};
        constexpr char alphabet[] =
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        for (unsigned i = 0; i < 64; ++i)
            t[static_cast<unsigned char>(alphabet[i])] = static_cast<unsigned char>(i);
        return t;
    }

    constexpr std::array<unsigned char, 256> kBase64 = MakeBase64Table();

    // HexDigitValue as a table for the per-byte loops.
    constexpr std::array<signed char, 256> MakeHexTable()
    {
        std::array<signed char, 256> t {};
        for (unsigned b = 0; b < 256; ++b)
            t[b] = static_cast<signed char>(HexDigitValue(static_cast<unsigned char>(b)));
        return t;
    }

    constexpr std::array<signed char, 256> kHex = MakeHexTable();

    inline unsigned char U(char c)
    {
        return static_cast<unsigned char>(c);
    }

    // The decoded length of a block of n bytes: 3 bytes per group of 4 (the
    // last group padded), less the missing bytes: those by which the last
    // group is short, or when n is a multiple of 4 the "=" at the very end.
    std::size_t Base64DecodedLength(const char *buf, std::size_t n)
    {
        const std::size_t groups = (n + 3) / 4;
        std::size_t missing = 4 * groups - n;
        if (missing == 0) {
            while (missing < n && buf[n - 1 - missing] == '=')
                ++missing;
        }
        return 3 * groups > missing ? 3 * groups - missing : 0;
    }

    inline void DecodeGroup(const unsigned char *in, unsigned char *out)
    {
        const unsigned a = kBase64[in[0]];
        const unsigned b = kBase64[in[1]];
        const unsigned c = kBase64[in[2]];
        const unsigned d = kBase64[in[3]];
        out[0] = static_cast<unsigned char>((a << 2) | (b >> 4));
        out[1] = static_cast<unsigned char>((b << 4) | (c >> 2));
        out[2] = static_cast<unsigned char>((c << 6) | d);
    }

    // Decodes the groups from group `first` on; the output of group i goes to
    // 3 i, which never passes its input at 4 i.
    std::size_t Base64DecodeTail(char *buf, std::size_t n, std::size_t first, std::size_t length)
    {
        auto *p = reinterpret_cast<unsigned char *>(buf);
        const std::size_t full = n / 4;
        for (std::size_t i = first; i < full; ++i)
            DecodeGroup(p + 4 * i, p + 3 * i);
        if (const std::size_t rest = n % 4; rest != 0) {
            // The short last group, as if followed by NUL bytes; only its whole
            // bytes are written.
            unsigned char in[4] = { 0, 0, 0, 0 };
            unsigned char out[3];
            std::memcpy(in, p + 4 * full, rest);
            DecodeGroup(in, out);
            std::memcpy(p + 3 * full, out, rest - 1);
        }
        return length;
    }

    std::size_t Base64DecodeBlockPlain(char *buf, std::size_t n)
    {
        return Base64DecodeTail(buf, n, 0, Base64DecodedLength(buf, n));
    }

    std::size_t RemoveLineBreaksPlain(char *buf, std::size_t n)
    {
        std::size_t out = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const char c = buf[i];
            if (c != '\r' && c != '\n')
                buf[out++] = c;
        }
        return out;
    }

    // One step of the escape decoder at i, writing at out (never after i).
    // With softBreaks, "=" CR LF is dropped. An escape never reaches past a
    // soft line break, because its two digits are never "=".
    inline void HexEscapeStep(
        char *buf, std::size_t n, std::size_t &i, std::size_t &out, bool softBreaks)
    {
        const char c = buf[i];
        if ((c == '=' || c == '%') && i + 2 < n) {
            const int hi = kHex[U(buf[i + 1])];
            const int lo = kHex[U(buf[i + 2])];
            if (hi >= 0 && lo >= 0) {
                buf[out++] = static_cast<char>((hi << 4) | lo);
                i += 3;
                return;
            }
            if (softBreaks && c == '=' && buf[i + 1] == '\r' && buf[i + 2] == '\n') {
                i += 3;
                return;
            }
        }
        buf[out++] = c;
        ++i;
    }

    // Decodes [i, n) into out onwards.
    std::size_t HexEscapeDecodeFrom(
        char *buf, std::size_t n, std::size_t i, std::size_t out, bool softBreaks)
    {
        while (i < n)
            HexEscapeStep(buf, n, i, out, softBreaks);
        return out;
    }

    // --- Vector paths ----------------------------------------------------
    // They give the same bytes as the plain loops above. Every store lands
    // at or before the input already loaded, so in-place decoding never
    // overwrites bytes still to be read.

    template <bool Wide> std::size_t RemoveLineBreaksVector(char *buf, std::size_t n);

    template <>
    __attribute__((target("ssse3,popcnt"))) std::size_t RemoveLineBreaksVector<false>(
        char *buf, std::size_t n)
    {
        const __m128i cr = _mm_set1_epi8('\r');
        const __m128i lf = _mm_set1_epi8('\n');
        std::size_t i = 0;
        std::size_t out = 0;
        for (; i + 16 <= n; i += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(buf + i));
            const auto breaks = static_cast<unsigned>(
                _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf))));
            if (breaks == 0) {
                _mm_storeu_si128(reinterpret_cast<__m128i *>(buf + out), v);
                out += 16;
            } else {
                out += codec_internal::PackBytesSsse3(buf + out, v, ~breaks & 0xFFFF);
            }
        }
        for (; i < n; ++i) {
            if (buf[i] != '\r' && buf[i] != '\n')
                buf[out++] = buf[i];
        }
        return out;
    }

    template <>
    __attribute__((target("avx2,popcnt"))) std::size_t RemoveLineBreaksVector<true>(
        char *buf, std::size_t n)
    {
        const __m256i cr = _mm256_set1_epi8('\r');
        const __m256i lf = _mm256_set1_epi8('\n');
        std::size_t i = 0;
        std::size_t out = 0;
        // Until the first break nothing moves.
        for (; i + 32 <= n; i += 32) {
            const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(buf + i));
            if (_mm256_movemask_epi8(
                    _mm256_or_si256(_mm256_cmpeq_epi8(v, cr), _mm256_cmpeq_epi8(v, lf)))
                != 0)
                break;
        }
        out = i;
        for (; i + 32 <= n; i += 32) {
            const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(buf + i));
            const auto breaks = static_cast<unsigned>(_mm256_movemask_epi8(
                _mm256_or_si256(_mm256_cmpeq_epi8(v, cr), _mm256_cmpeq_epi8(v, lf))));
            if (breaks == 0) {
                _mm256_storeu_si256(reinterpret_cast<__m256i *>(buf + out), v);
                out += 32;
                continue;
            }
            const unsigned keep = ~breaks;
            out +=
                codec_internal::PackBytesAvx2(buf + out, _mm256_castsi256_si128(v), keep & 0xFFFF);
            out += codec_internal::PackBytesAvx2(
                buf + out, _mm256_extracti128_si256(v, 1), keep >> 16);
        }
        for (; i < n; ++i) {
            if (buf[i] != '\r' && buf[i] != '\n')
                buf[out++] = buf[i];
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

    __attribute__((target("ssse3"))) std::size_t Base64DecodeBlockSsse3(char *buf, std::size_t n)
    {
        const std::size_t length = Base64DecodedLength(buf, n);
        const __m128i lutLo = _mm_setr_epi8(QUILLET_B64_LUT_LO);
        const __m128i lutHi = _mm_setr_epi8(QUILLET_B64_LUT_HI);
        const __m128i lutRoll = _mm_setr_epi8(QUILLET_B64_LUT_ROLL);
        const __m128i order = _mm_setr_epi8(QUILLET_B64_ORDER);
        const __m128i nibble = _mm_set1_epi8(0x0F);
        const __m128i slash = _mm_set1_epi8('/');
        std::size_t i = 0;
        std::size_t out = 0;
        for (; i + 16 <= n; i += 16, out += 12) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(buf + i));
            const __m128i hi = _mm_and_si128(_mm_srli_epi32(v, 4), nibble);
            const __m128i lo = _mm_and_si128(v, nibble);
            const __m128i invalid =
                _mm_and_si128(_mm_shuffle_epi8(lutLo, lo), _mm_shuffle_epi8(lutHi, hi));
            const __m128i valid = _mm_cmpeq_epi8(invalid, _mm_setzero_si128());
            const __m128i roll =
                _mm_shuffle_epi8(lutRoll, _mm_add_epi8(_mm_cmpeq_epi8(v, slash), hi));
            const __m128i values = _mm_and_si128(_mm_add_epi8(v, roll), valid);
            const __m128i pairs = _mm_maddubs_epi16(values, _mm_set1_epi32(0x01400140));
            const __m128i groups = _mm_madd_epi16(pairs, _mm_set1_epi32(0x00011000));
            _mm_storeu_si128(
                reinterpret_cast<__m128i *>(buf + out), _mm_shuffle_epi8(groups, order));
        }
        return Base64DecodeTail(buf, n, i / 4, length);
    }

    __attribute__((target("avx2"))) std::size_t Base64DecodeBlockAvx2(char *buf, std::size_t n)
    {
        const std::size_t length = Base64DecodedLength(buf, n);
        const __m256i lutLo = _mm256_setr_epi8(QUILLET_B64_LUT_LO, QUILLET_B64_LUT_LO);
        const __m256i lutHi = _mm256_setr_epi8(QUILLET_B64_LUT_HI, QUILLET_B64_LUT_HI);
        const __m256i lutRoll = _mm256_setr_epi8(QUILLET_B64_LUT_ROLL, QUILLET_B64_LUT_ROLL);
        const __m256i order = _mm256_setr_epi8(QUILLET_B64_ORDER, QUILLET_B64_ORDER);
        const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7);
        const __m256i nibble = _mm256_set1_epi8(0x0F);
        const __m256i slash = _mm256_set1_epi8('/');
        std::size_t i = 0;
        std::size_t out = 0;
        for (; i + 32 <= n; i += 32, out += 24) {
            const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(buf + i));
            const __m256i hi = _mm256_and_si256(_mm256_srli_epi32(v, 4), nibble);
            const __m256i lo = _mm256_and_si256(v, nibble);
            const __m256i invalid =
                _mm256_and_si256(_mm256_shuffle_epi8(lutLo, lo), _mm256_shuffle_epi8(lutHi, hi));
            const __m256i valid = _mm256_cmpeq_epi8(invalid, _mm256_setzero_si256());
            const __m256i roll =
                _mm256_shuffle_epi8(lutRoll, _mm256_add_epi8(_mm256_cmpeq_epi8(v, slash), hi));
            const __m256i values = _mm256_and_si256(_mm256_add_epi8(v, roll), valid);
            const __m256i pairs = _mm256_maddubs_epi16(values, _mm256_set1_epi32(0x01400140));
            const __m256i groups = _mm256_madd_epi16(pairs, _mm256_set1_epi32(0x00011000));
            const __m256i bytes =
                _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(groups, order), lanes);
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(buf + out), bytes);
        }
        return Base64DecodeTail(buf, n, i / 4, length);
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
    QUILLET_DEFINE_ESCAPES16(Escapes16Avx2, "avx2,popcnt", PackBytesAvx2)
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
            if (i + 18 > n || __builtin_popcount(special) < 3
                || !Escapes16Ssse3(buf, i, out, softBreaks))
                HexEscapeStep(buf, n, i, out, softBreaks);
        }
        return HexEscapeDecodeFrom(buf, n, i, out, softBreaks);
    }

    __attribute__((target("avx2,popcnt"))) std::size_t HexEscapeDecodeAvx2(
        char *buf, std::size_t n, bool softBreaks)
    {
        const __m256i eq = _mm256_set1_epi8('=');
        const __m256i pct = _mm256_set1_epi8('%');
        std::size_t i = 0;
        std::size_t out = 0;
        while (i + 32 <= n) {
            const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(buf + i));
            const auto special = static_cast<unsigned>(_mm256_movemask_epi8(
                _mm256_or_si256(_mm256_cmpeq_epi8(v, eq), _mm256_cmpeq_epi8(v, pct))));
            if (special == 0) {
                if (out != i)
                    _mm256_storeu_si256(reinterpret_cast<__m256i *>(buf + out), v);
                i += 32;
                out += 32;
                continue;
            }
            const auto skip = static_cast<std::size_t>(__builtin_ctz(special));
            // The bytes before the escape move down. A whole-vector store must
            // not reach the input from i on, which is still to be read.
            if (out + 32 <= i)
                _mm256_storeu_si256(reinterpret_cast<__m256i *>(buf + out), v);
            else if (out != i)
                std::memmove(buf + out, buf + i, skip);
            i += skip;
            out += skip;
            if (i + 18 > n || __builtin_popcount(special) < 3
                || !Escapes16Avx2(buf, i, out, softBreaks))
                HexEscapeStep(buf, n, i, out, softBreaks);
        }
        return HexEscapeDecodeFrom(buf, n, i, out, softBreaks);
    }

    std::size_t HexEscapeDecodeVia(t_simdlevel simd, char *buf, std::size_t n, bool softBreaks)
    {
        switch (simd) {
        case t_simdlevel::Avx2:
            return HexEscapeDecodeAvx2(buf, n, softBreaks);
        case t_simdlevel::Ssse3:
            return HexEscapeDecodeSsse3(buf, n, softBreaks);
        case t_simdlevel::Sse2:
        case t_simdlevel::Plain:
            break;
        }
        return HexEscapeDecodeFrom(buf, n, 0, 0, softBreaks);
    }

} // namespace

namespace codec_internal {

    std::size_t Base64DecodeBlockWith(t_simdlevel simd, char *buf, std::size_t n)
    {
        switch (simd) {
        case t_simdlevel::Avx2:
            return Base64DecodeBlockAvx2(buf, n);
        case t_simdlevel::Ssse3:
            return Base64DecodeBlockSsse3(buf, n);
        case t_simdlevel::Sse2:
        case t_simdlevel::Plain:
            break;
        }
        return Base64DecodeBlockPlain(buf, n);
    }

    std::size_t RemoveLineBreaksWith(t_simdlevel simd, char *buf, std::size_t n)
    {
        switch (simd) {
        case t_simdlevel::Avx2:
            return RemoveLineBreaksVector<true>(buf, n);
        case t_simdlevel::Ssse3:
            return RemoveLineBreaksVector<false>(buf, n);
        case t_simdlevel::Sse2:
        case t_simdlevel::Plain:
            break;
        }
        return RemoveLineBreaksPlain(buf, n);
    }

    std::size_t HexEscapeDecodeWith(t_simdlevel simd, char *buf, std::size_t n)
    {
        return HexEscapeDecodeVia(simd, buf, n, false);
    }

    std::size_t QuotedPrintableDecodeWith(t_simdlevel simd, char *buf, std::size_t n)
    {
        return HexEscapeDecodeVia(simd, buf, n, true);
    }

} // namespace codec_internal

std::size_t Base64DecodeBlock(char *buf, std::size_t n)
{
    return codec_internal::Base64DecodeBlockWith(BestSimdLevel(), buf, n);
}

std::size_t Base64DecodeBuffer(char *buf, std::size_t n)
{
    const t_simdlevel simd = BestSimdLevel();
    return codec_internal::Base64DecodeBlockWith(
        simd, buf, codec_internal::RemoveLineBreaksWith(simd, buf, n));
}

std::string Base64Decode(std::string_view s)
{
    std::string out(s);
    out.resize(Base64DecodeBuffer(out.data(), out.size()));
    return out;
}

std::size_t HexEscapeDecode(char *buf, std::size_t n)
{
    return codec_internal::HexEscapeDecodeWith(BestSimdLevel(), buf, n);
}

std::string HexEscapeDecode(std::string_view s)
{
    std::string out(s);
    out.resize(HexEscapeDecode(out.data(), out.size()));
    return out;
}

std::size_t QuotedPrintableDecodeBuffer(char *buf, std::size_t n)
{
    return codec_internal::QuotedPrintableDecodeWith(BestSimdLevel(), buf, n);
}

std::string QuotedPrintableDecode(std::string_view s)
{
    std::string out(s);
    out.resize(QuotedPrintableDecodeBuffer(out.data(), out.size()));
    return out;
}

bool LooksLikeQuotedPrintable(const char *buf, std::size_t n)
{
    for (std::size_t p = 0; p + 2 < n; ++p) {
        if (buf[p] == '=' && kHex[U(buf[p + 1])] >= 0 && kHex[U(buf[p + 2])] >= 0)
            return true;
    }
    return false;
}

} // namespace quillet
