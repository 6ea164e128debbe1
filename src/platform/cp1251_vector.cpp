// The vector paths of Windows-1251 to UTF-8 (x86-64). They give the bytes of
// the plain rule (Cp1251ToUtf8Plain in cp1251.cpp), through a table of the 256
// byte sequences.
//
// Speed notes, referred to by number at the loops:
// 1. Russian and English text is made of two kinds of 16-byte block: ASCII
//    only, stored whole, and ASCII mixed with the letters 0xC0-0xFF
//    (U+0410-U+044F), whose two-byte forms are computed in vectors, not
//    looked up. Any other block goes through the table byte by byte.
// 2. The output is sized exactly before the conversion: the letters add one
//    byte each, summed in vectors; only the other high bytes are looked up.
// 3. Every sequence is written as four bytes from the table entry and the
//    output advanced by its length, so there is no branch on the length; the
//    output has 32 bytes of room past its end for these and the 16-byte
//    stores.

#include "platform/cp1251_vector.h"

#include "platform/cp1251.h"
#include "platform/large_block.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <immintrin.h>

namespace quillet {

namespace {

    // Each byte's UTF-8 sequence in the low three bytes, its length in the top one.
    struct t_utf8table {
        std::array<std::uint32_t, 256> Entry {};
        t_utf8table()
        {
            for (unsigned b = 0; b < 256; ++b) {
                const char32_t c = Cp1251ToUnicode(static_cast<unsigned char>(b));
                std::uint32_t bytes = 0;
                std::uint32_t length = 0;
                if (c < 0x80) {
                    bytes = c;
                    length = 1;
                } else if (c < 0x800) {
                    bytes = (0xC0 | (c >> 6)) | ((0x80 | (c & 0x3F)) << 8);
                    length = 2;
                } else {
                    bytes = (0xE0 | (c >> 12)) | ((0x80 | ((c >> 6) & 0x3F)) << 8)
                        | ((0x80 | (c & 0x3F)) << 16);
                    length = 3;
                }
                Entry[b] = bytes | (length << 24);
            }
        }
    };

    const t_utf8table &Table()
    {
        static const t_utf8table table;
        return table;
    }

    // For each 8-bit mask of letters among 8 bytes, the pshufb indices that
    // pick, from the bytes interleaved with their trail bytes (b0 t0 b1 t1
    // ...), each ASCII byte alone and each letter with its trail byte.
    struct t_expandtable {
        std::array<std::array<std::uint8_t, 16>, 256> Shuffle {};
        std::array<std::uint8_t, 256> Length {};
        constexpr t_expandtable()
        {
            for (unsigned m = 0; m < 256; ++m) {
                unsigned k = 0;
                for (unsigned i = 0; i < 8; ++i) {
                    Shuffle[m][k++] = static_cast<std::uint8_t>(2 * i);
                    if (m & (1u << i))
                        Shuffle[m][k++] = static_cast<std::uint8_t>(2 * i + 1);
                }
                Length[m] = static_cast<std::uint8_t>(k);
                for (; k < 16; ++k)
                    Shuffle[m][k] = 0x80;
            }
        }
    };

    constexpr t_expandtable kExpand;

    // Writes the sequence of byte b at out (up to 4 bytes written; the caller
    // leaves room) and returns its length. Speed note 3.
    inline std::size_t PutSequence(char *out, unsigned char b, const t_utf8table &table)
    {
        const std::uint32_t e = table.Entry[b];
        std::memcpy(out, &e, 4);
        return e >> 24;
    }

    // The bytes 0xC0-0xFF of v, as a mask of the 16 lanes.
    inline __m128i LetterLanes(__m128i v)
    {
        // Offset by 0x80, the letters are the signed values above 0x3F.
        return _mm_cmpgt_epi8(
            _mm_xor_si128(v, _mm_set1_epi8(static_cast<char>(0x80))), _mm_set1_epi8(0x3F));
    }

    // One 16-byte block of ASCII and letters 0xC0-0xFF: a letter b becomes
    // 0xD0 0x90 + (b - 0xC0) for b < 0xF0 and 0xD1 0x80 + (b - 0xF0) above;
    // each half of eight bytes is interleaved with its trail bytes and packed.
    // Writes 32 bytes at most at out.
    __attribute__((target("ssse3"), always_inline)) inline char *ExpandLetters(
        char *out, __m128i v, __m128i isLetter, unsigned letters)
    {
        const __m128i upperHalf = _mm_cmpgt_epi8(
            _mm_xor_si128(v, _mm_set1_epi8(static_cast<char>(0x80))), _mm_set1_epi8(0x6F));
        const __m128i lead = _mm_sub_epi8(_mm_set1_epi8(static_cast<char>(0xD0)), upperHalf);
        const __m128i first =
            _mm_or_si128(_mm_andnot_si128(isLetter, v), _mm_and_si128(isLetter, lead));
        const __m128i trail =
            _mm_or_si128(_mm_and_si128(_mm_add_epi8(v, _mm_set1_epi8(0x10)), _mm_set1_epi8(0x3F)),
                _mm_set1_epi8(static_cast<char>(0x80)));
        const __m128i lo = _mm_unpacklo_epi8(first, trail);
        const __m128i hi = _mm_unpackhi_epi8(first, trail);
        const unsigned m0 = letters & 0xFF;
        const unsigned m1 = letters >> 8;
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out),
            _mm_shuffle_epi8(lo,
                _mm_loadu_si128(reinterpret_cast<const __m128i *>(kExpand.Shuffle[m0].data()))));
        out += kExpand.Length[m0];
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out),
            _mm_shuffle_epi8(hi,
                _mm_loadu_si128(reinterpret_cast<const __m128i *>(kExpand.Shuffle[m1].data()))));
        return out + kExpand.Length[m1];
    }

    // The UTF-8 length of s.
    std::size_t Utf8Length(const unsigned char *s, std::size_t n, const t_utf8table &table)
    {
        std::size_t length = n;
        __m128i letterSums = _mm_setzero_si128();
        std::size_t i = 0;
        // Speed note 2.
        for (; i + 16 <= n; i += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i));
            const auto highBytes = static_cast<unsigned>(_mm_movemask_epi8(v));
            if (highBytes == 0)
                continue;
            const __m128i isLetter = LetterLanes(v);
            letterSums = _mm_add_epi64(letterSums,
                _mm_sad_epu8(_mm_and_si128(isLetter, _mm_set1_epi8(1)), _mm_setzero_si128()));
            const auto letters = static_cast<unsigned>(_mm_movemask_epi8(isLetter));
            for (unsigned rest = highBytes & ~letters; rest != 0; rest &= rest - 1)
                length +=
                    (table.Entry[s[i + static_cast<unsigned>(__builtin_ctz(rest))]] >> 24) - 1;
        }
        length += static_cast<std::size_t>(_mm_cvtsi128_si64(letterSums))
            + static_cast<std::size_t>(
                _mm_cvtsi128_si64(_mm_unpackhi_epi64(letterSums, letterSums)));
        for (; i < n; ++i)
            length += (table.Entry[s[i]] >> 24) - 1;
        return length;
    }

    // ASCII blocks stored whole, everything else through the table.
    std::size_t ConvertSse2(
        const unsigned char *s, std::size_t n, char *out, const t_utf8table &table)
    {
        char *const start = out;
        std::size_t i = 0;
        // Speed note 1 (its ASCII half).
        for (; i + 16 <= n; i += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i));
            if (_mm_movemask_epi8(v) == 0) {
                _mm_storeu_si128(reinterpret_cast<__m128i *>(out), v);
                out += 16;
                continue;
            }
            for (std::size_t k = 0; k < 16; ++k)
                out += PutSequence(out, s[i + k], table);
        }
        for (; i < n; ++i)
            out += PutSequence(out, s[i], table);
        return static_cast<std::size_t>(out - start);
    }

    // As ConvertSse2, with blocks of ASCII and letters expanded in vectors.
    __attribute__((target("ssse3"))) std::size_t ConvertSsse3(
        const unsigned char *s, std::size_t n, char *out, const t_utf8table &table)
    {
        char *const start = out;
        std::size_t i = 0;
        // Speed note 1.
        for (; i + 16 <= n; i += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i));
            const auto highBytes = static_cast<unsigned>(_mm_movemask_epi8(v));
            if (highBytes == 0) {
                _mm_storeu_si128(reinterpret_cast<__m128i *>(out), v);
                out += 16;
                continue;
            }
            const __m128i isLetter = LetterLanes(v);
            const auto letters = static_cast<unsigned>(_mm_movemask_epi8(isLetter));
            if (letters == highBytes) {
                out = ExpandLetters(out, v, isLetter, letters);
                continue;
            }
            for (std::size_t k = 0; k < 16; ++k)
                out += PutSequence(out, s[i + k], table);
        }
        for (; i < n; ++i)
            out += PutSequence(out, s[i], table);
        return static_cast<std::size_t>(out - start);
    }

} // namespace

namespace cp1251_internal {

    std::string Cp1251ToUtf8With(t_simdlevel level, std::string_view text)
    {
        if (level == t_simdlevel::Avx2)
            level = t_simdlevel::Ssse3;
        if (level == t_simdlevel::Plain || !SimdLevelAvailable(level))
            return Cp1251ToUtf8Plain(text);
        const t_utf8table &table = Table();
        const auto *s = reinterpret_cast<const unsigned char *>(text.data());
        const std::size_t length = Utf8Length(s, text.size(), table);
        // Speed note 3.
        std::string out;
        ReserveLargeBlock(out, length + 32);
        out.resize(length + 32);
        const std::size_t written = level == t_simdlevel::Ssse3
            ? ConvertSsse3(s, text.size(), out.data(), table)
            : ConvertSse2(s, text.size(), out.data(), table);
        out.resize(written);
        return out;
    }

} // namespace cp1251_internal

std::string Cp1251ToUtf8(std::string_view text)
{
    return cp1251_internal::Cp1251ToUtf8With(BestSimdLevel(), text);
}

} // namespace quillet
