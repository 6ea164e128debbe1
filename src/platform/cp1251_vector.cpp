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
//    output has room past its end for these and the vector stores.
// 4. The rows 0xA0-0xBF hold the rest of the two-byte sequences Russian mail
//    uses (the guillemets, no-break space, yo): their lead and trail bytes
//    are looked up by the low nibble in vectors (pshufb), so a block with
//    them is expanded as a block of letters is. Only a block with a
//    three-byte sequence (dashes, curly quotes, the numero sign) or a rare
//    letter of 0x80-0x9F goes through the table.
// 5. The length is summed without a branch: one for each high byte and one
//    more for each three-byte one, found by the low nibble in vectors.
// 6. The conversion writes into a small buffer that stays in the first-level
//    cache and appends it to the output reserved ahead, so the output's
//    bytes are written once and never filled with zeros first.
// 7. With AVX2, 32 bytes at a time: the same steps in both 128-bit lanes,
//    each half of eight bytes packed by its own shuffle.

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
            for (unsigned b = 0x80; b < 0xC0; ++b) {
                const std::uint32_t e = Entry[b];
                const unsigned row = (b >> 4) - 8;
                const unsigned low = b & 0x0F;
                ThreeBytes[row][low] = (e >> 24) == 3 ? 0xFF : 0;
                if (row >= 2 && (e >> 24) == 2) {
                    Lead[row - 2][low] = static_cast<std::uint8_t>(e);
                    Trail[row - 2][low] = static_cast<std::uint8_t>(e >> 8);
                }
            }
        }
        // By the low nibble, for the rows 0xA0-0xAF [0] and 0xB0-0xBF [1]:
        // the two bytes of a two-byte sequence, zero for a longer one.
        alignas(16) std::uint8_t Lead[2][16] {};
        alignas(16) std::uint8_t Trail[2][16] {};
        // By the low nibble, for the rows 0x80-0xBF: 0xFF where the byte's
        // sequence has three bytes.
        alignas(16) std::uint8_t ThreeBytes[4][16] {};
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

    // The output of a conversion: sequences are written into a buffer that
    // stays in the first-level cache and appended to the output, reserved
    // ahead, when it fills (speed note 6). Room() leaves 64 bytes, more than
    // one 32-byte block writes.
    class t_chunkedoutput {
    public:
        // The buffer is scratch, written before it is read: left uninitialised.
        explicit t_chunkedoutput(std::string &out) // NOLINT(cppcoreguidelines-pro-type-member-init)
            : m_out(out)
        {
        }
        char *At() { return m_at; }
        void MovedTo(char *at)
        {
            m_at = at;
            if (m_at >= m_buffer + kSize)
                Flush();
        }
        void Flush()
        {
            m_out.append(m_buffer, static_cast<std::size_t>(m_at - m_buffer));
            m_at = m_buffer;
        }

    private:
        static constexpr std::size_t kSize = 8192;
        std::string &m_out;
        char m_buffer[kSize + 128];
        char *m_at = m_buffer;
    };

    // The entries of the 16-byte row tables for the lanes of v whose byte is
    // in the row starting at rowStart, zero in every other lane: the lane's
    // byte minus rowStart is 0-15 only in the row, and saturating it up by
    // 0x70 leaves bit 7, which makes pshufb give zero, clear only there.
    __attribute__((target("ssse3"), always_inline)) inline __m128i RowIndex(
        __m128i v, char rowStart)
    {
        return _mm_adds_epu8(_mm_xor_si128(v, _mm_set1_epi8(rowStart)), _mm_set1_epi8(0x70));
    }

    __attribute__((target("ssse3"), always_inline)) inline __m128i RowLookup(
        __m128i index, const std::uint8_t *row)
    {
        return _mm_shuffle_epi8(_mm_load_si128(reinterpret_cast<const __m128i *>(row)), index);
    }

    __attribute__((target("avx2,popcnt"), always_inline)) inline __m256i RowIndex(
        __m256i v, char rowStart)
    {
        return _mm256_adds_epu8(
            _mm256_xor_si256(v, _mm256_set1_epi8(rowStart)), _mm256_set1_epi8(0x70));
    }

    __attribute__((target("avx2,popcnt"), always_inline)) inline __m256i RowLookup(
        __m256i index, const std::uint8_t *row)
    {
        return _mm256_shuffle_epi8(
            _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i *>(row))),
            index);
    }

    // The UTF-8 length of s (speed note 5).
    __attribute__((target("ssse3"))) std::size_t Utf8LengthSsse3(
        const unsigned char *s, std::size_t n, const t_utf8table &table)
    {
        std::size_t length = n;
        std::size_t i = 0;
        while (i + 16 <= n) {
            // Up to 127 blocks add at most 2 each to a lane's byte.
            __m128i counts = _mm_setzero_si128();
            for (int blocks = 0; blocks < 127 && i + 16 <= n; ++blocks, i += 16) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i));
                const __m128i three = _mm_or_si128(
                    _mm_or_si128(
                        RowLookup(RowIndex(v, static_cast<char>(0x80)), table.ThreeBytes[0]),
                        RowLookup(RowIndex(v, static_cast<char>(0x90)), table.ThreeBytes[1])),
                    _mm_or_si128(
                        RowLookup(RowIndex(v, static_cast<char>(0xA0)), table.ThreeBytes[2]),
                        RowLookup(RowIndex(v, static_cast<char>(0xB0)), table.ThreeBytes[3])));
                counts = _mm_sub_epi8(
                    _mm_sub_epi8(counts, _mm_cmplt_epi8(v, _mm_setzero_si128())), three);
            }
            const __m128i sums = _mm_sad_epu8(counts, _mm_setzero_si128());
            length += static_cast<std::size_t>(_mm_cvtsi128_si64(sums))
                + static_cast<std::size_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
        }
        for (; i < n; ++i)
            length += (table.Entry[s[i]] >> 24) - 1;
        return length;
    }

    __attribute__((target("avx2,popcnt"))) std::size_t Utf8LengthAvx2(
        const unsigned char *s, std::size_t n, const t_utf8table &table)
    {
        std::size_t length = n;
        std::size_t i = 0;
        while (i + 32 <= n) {
            __m256i counts = _mm256_setzero_si256();
            for (int blocks = 0; blocks < 127 && i + 32 <= n; ++blocks, i += 32) {
                const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(s + i));
                const __m256i three = _mm256_or_si256(
                    _mm256_or_si256(
                        RowLookup(RowIndex(v, static_cast<char>(0x80)), table.ThreeBytes[0]),
                        RowLookup(RowIndex(v, static_cast<char>(0x90)), table.ThreeBytes[1])),
                    _mm256_or_si256(
                        RowLookup(RowIndex(v, static_cast<char>(0xA0)), table.ThreeBytes[2]),
                        RowLookup(RowIndex(v, static_cast<char>(0xB0)), table.ThreeBytes[3])));
                counts = _mm256_sub_epi8(
                    _mm256_sub_epi8(counts, _mm256_cmpgt_epi8(_mm256_setzero_si256(), v)), three);
            }
            const __m256i sums = _mm256_sad_epu8(counts, _mm256_setzero_si256());
            const __m128i half =
                _mm_add_epi64(_mm256_castsi256_si128(sums), _mm256_extracti128_si256(sums, 1));
            length += static_cast<std::size_t>(_mm_cvtsi128_si64(half))
                + static_cast<std::size_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(half, half)));
        }
        return length + Utf8LengthSsse3(s + i, n - i, table) - (n - i);
    }

    // One 16-byte block of ASCII and two-byte sequences (the letters and the
    // two-byte bytes of 0xA0-0xBF) expanded in vectors and written at out,
    // 32 bytes at most; false, with nothing written, for any other block.
    // Speed notes 1 and 4.
    __attribute__((target("ssse3"), always_inline)) inline bool ExpandTwoByteBlock(
        char *&out, __m128i v, const t_utf8table &table)
    {
        const __m128i offset = _mm_xor_si128(v, _mm_set1_epi8(static_cast<char>(0x80)));
        const __m128i isLetter = _mm_cmpgt_epi8(offset, _mm_set1_epi8(0x3F));
        const __m128i inA = RowIndex(v, static_cast<char>(0xA0));
        const __m128i inB = RowIndex(v, static_cast<char>(0xB0));
        // A letter b is 0xD0 0x90 + (b - 0xC0) below 0xF0 and 0xD1 0x80 + (b - 0xF0) above.
        const __m128i letterLead = _mm_sub_epi8(
            _mm_set1_epi8(static_cast<char>(0xD0)), _mm_cmpgt_epi8(offset, _mm_set1_epi8(0x6F)));
        // Lead bytes have bit 7 set: the lanes of a two-byte sequence are
        // the high bits of lead, and a block of them has those of v.
        const __m128i lead = _mm_or_si128(_mm_and_si128(isLetter, letterLead),
            _mm_or_si128(RowLookup(inA, table.Lead[0]), RowLookup(inB, table.Lead[1])));
        const auto twoBytes = static_cast<unsigned>(_mm_movemask_epi8(lead));
        if (twoBytes != static_cast<unsigned>(_mm_movemask_epi8(v)))
            return false;
        const __m128i letterTrail =
            _mm_or_si128(_mm_and_si128(_mm_add_epi8(v, _mm_set1_epi8(0x10)), _mm_set1_epi8(0x3F)),
                _mm_set1_epi8(static_cast<char>(0x80)));
        const __m128i first =
            _mm_or_si128(_mm_andnot_si128(_mm_cmplt_epi8(v, _mm_setzero_si128()), v), lead);
        const __m128i trail = _mm_or_si128(_mm_and_si128(isLetter, letterTrail),
            _mm_or_si128(RowLookup(inA, table.Trail[0]), RowLookup(inB, table.Trail[1])));
        // Each half of eight bytes interleaved with its trail bytes and packed.
        const __m128i lo = _mm_unpacklo_epi8(first, trail);
        const __m128i hi = _mm_unpackhi_epi8(first, trail);
        const unsigned m0 = twoBytes & 0xFF;
        const unsigned m1 = twoBytes >> 8;
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out),
            _mm_shuffle_epi8(lo,
                _mm_loadu_si128(reinterpret_cast<const __m128i *>(kExpand.Shuffle[m0].data()))));
        out += kExpand.Length[m0];
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out),
            _mm_shuffle_epi8(hi,
                _mm_loadu_si128(reinterpret_cast<const __m128i *>(kExpand.Shuffle[m1].data()))));
        out += kExpand.Length[m1];
        return true;
    }

    // One 16-byte block: stored whole, expanded, or through the table.
    __attribute__((target("ssse3"), always_inline)) inline char *ConvertBlock16(
        char *out, const unsigned char *s, const t_utf8table &table)
    {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s));
        if (_mm_movemask_epi8(v) == 0) {
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out), v);
            return out + 16;
        }
        if (ExpandTwoByteBlock(out, v, table))
            return out;
        for (std::size_t k = 0; k < 16; ++k)
            out += PutSequence(out, s[k], table);
        return out;
    }

    __attribute__((target("ssse3"))) void ConvertTwoByteSsse3(
        const unsigned char *s, std::size_t n, t_chunkedoutput &out, const t_utf8table &table)
    {
        std::size_t i = 0;
        // Speed notes 1, 4 and 6.
        for (; i + 16 <= n; i += 16)
            out.MovedTo(ConvertBlock16(out.At(), s + i, table));
        char *at = out.At();
        for (; i < n; ++i)
            at += PutSequence(at, s[i], table);
        out.MovedTo(at);
    }

    // The expanding shuffles of the masks a (low lane) and b (high lane).
    __attribute__((target("avx2,popcnt"), always_inline)) inline __m256i ExpandShuffles(
        unsigned a, unsigned b)
    {
        return _mm256_loadu2_m128i(reinterpret_cast<const __m128i *>(kExpand.Shuffle[b].data()),
            reinterpret_cast<const __m128i *>(kExpand.Shuffle[a].data()));
    }

    // One 32-byte block of ASCII and two-byte sequences, as
    // ExpandTwoByteBlock; 64 bytes at most. Speed note 7.
    __attribute__((target("avx2,popcnt"), always_inline)) inline bool ExpandTwoByteBlock(
        char *&out, __m256i v, const t_utf8table &table)
    {
        const __m256i offset = _mm256_xor_si256(v, _mm256_set1_epi8(static_cast<char>(0x80)));
        const __m256i isLetter = _mm256_cmpgt_epi8(offset, _mm256_set1_epi8(0x3F));
        const __m256i inA = RowIndex(v, static_cast<char>(0xA0));
        const __m256i inB = RowIndex(v, static_cast<char>(0xB0));
        const __m256i letterLead = _mm256_sub_epi8(_mm256_set1_epi8(static_cast<char>(0xD0)),
            _mm256_cmpgt_epi8(offset, _mm256_set1_epi8(0x6F)));
        const __m256i lead = _mm256_or_si256(_mm256_and_si256(isLetter, letterLead),
            _mm256_or_si256(RowLookup(inA, table.Lead[0]), RowLookup(inB, table.Lead[1])));
        const auto twoBytes = static_cast<std::uint32_t>(_mm256_movemask_epi8(lead));
        if (twoBytes != static_cast<std::uint32_t>(_mm256_movemask_epi8(v)))
            return false;
        const __m256i letterTrail = _mm256_or_si256(
            _mm256_and_si256(_mm256_add_epi8(v, _mm256_set1_epi8(0x10)), _mm256_set1_epi8(0x3F)),
            _mm256_set1_epi8(static_cast<char>(0x80)));
        const __m256i first = _mm256_blendv_epi8(v, lead, v);
        const __m256i trail = _mm256_or_si256(_mm256_and_si256(isLetter, letterTrail),
            _mm256_or_si256(RowLookup(inA, table.Trail[0]), RowLookup(inB, table.Trail[1])));
        // In each lane: lo holds its bytes 0-7 interleaved, hi its bytes 8-15.
        const __m256i lo = _mm256_unpacklo_epi8(first, trail);
        const __m256i hi = _mm256_unpackhi_epi8(first, trail);
        const unsigned m0 = twoBytes & 0xFF;
        const unsigned m1 = (twoBytes >> 8) & 0xFF;
        const unsigned m2 = (twoBytes >> 16) & 0xFF;
        const unsigned m3 = twoBytes >> 24;
        const __m256i packedLo = _mm256_shuffle_epi8(lo, ExpandShuffles(m0, m2));
        const __m256i packedHi = _mm256_shuffle_epi8(hi, ExpandShuffles(m1, m3));
        // Each piece is eight bytes and one more per two-byte sequence;
        // counted, not looked up, the four offsets do not wait on each other.
        const auto at1 = 8 + static_cast<unsigned>(__builtin_popcount(m0));
        const auto at2 = at1 + 8 + static_cast<unsigned>(__builtin_popcount(m1));
        const auto at3 = at2 + 8 + static_cast<unsigned>(__builtin_popcount(m2));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out), _mm256_castsi256_si128(packedLo));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + at1), _mm256_castsi256_si128(packedHi));
        _mm_storeu_si128(
            reinterpret_cast<__m128i *>(out + at2), _mm256_extracti128_si256(packedLo, 1));
        _mm_storeu_si128(
            reinterpret_cast<__m128i *>(out + at3), _mm256_extracti128_si256(packedHi, 1));
        out += 32 + static_cast<unsigned>(__builtin_popcount(twoBytes));
        return true;
    }

    __attribute__((target("avx2,popcnt"))) void ConvertTwoByteAvx2(
        const unsigned char *s, std::size_t n, t_chunkedoutput &out, const t_utf8table &table)
    {
        std::size_t i = 0;
        // Speed notes 1, 4, 6 and 7.
        for (; i + 32 <= n; i += 32) {
            char *at = out.At();
            const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(s + i));
            if (!ExpandTwoByteBlock(at, v, table)) {
                at = ConvertBlock16(at, s + i, table);
                at = ConvertBlock16(at, s + i + 16, table);
            }
            out.MovedTo(at);
        }
        ConvertTwoByteSsse3(s + i, n - i, out, table);
    }

} // namespace

namespace cp1251_internal {

    std::string Cp1251ToUtf8With(t_simdlevel level, std::string_view text)
    {
        if (level == t_simdlevel::Plain || !SimdLevelAvailable(level))
            return Cp1251ToUtf8Plain(text);
        level = SimdLevelAtMost(level, t_simdlevel::Avx2);
        const t_utf8table &table = Table();
        const auto *s = reinterpret_cast<const unsigned char *>(text.data());
        std::string out;
        if (level == t_simdlevel::Sse2) {
            const std::size_t length = Utf8Length(s, text.size(), table);
            // Speed note 3.
            ReserveLargeBlock(out, length + 32);
            out.resize(length + 32);
            out.resize(ConvertSse2(s, text.size(), out.data(), table));
            return out;
        }
        // Speed notes 5 and 6.
        const std::size_t length = level == t_simdlevel::Avx2
            ? Utf8LengthAvx2(s, text.size(), table)
            : Utf8LengthSsse3(s, text.size(), table);
        ReserveLargeBlock(out, length);
        t_chunkedoutput chunks(out);
        if (level == t_simdlevel::Avx2)
            ConvertTwoByteAvx2(s, text.size(), chunks, table);
        else
            ConvertTwoByteSsse3(s, text.size(), chunks, table);
        chunks.Flush();
        return out;
    }

} // namespace cp1251_internal

std::string Cp1251ToUtf8(std::string_view text)
{
    return cp1251_internal::Cp1251ToUtf8With(BestSimdLevel(), text);
}

} // namespace quillet
