#include "codec/charsets.h"

#include "codec/codec_internal.h"
#include "codec/simd_util.h"
#include "platform/cp1251.h"
#include "text/text_helpers.h"

#include <array>
#include <string_view>

namespace quillet {

namespace {

    inline unsigned char U(char c)
    {
        return static_cast<unsigned char>(c);
    }

    // KOI8-R (RFC 1489) to Windows-1251 for the bytes 0x80-0xFF.
    constexpr std::array<unsigned char, 128> MakeKoi8rTable()
    {
        std::array<unsigned char, 128> t {};
        for (unsigned i = 0; i < 64; ++i)
            t[i] = static_cast<unsigned char>(0x80 + i); // symbols keep their value
        // Windows-1251 of KOI8-R 0xC0-0xFF, one row of 16 a line.
        constexpr std::string_view letters =
            // 0xC0-0xCF: ю а б ц д е ф г х и й к л м н о
            "\xFE\xE0\xE1\xF6\xE4\xE5\xF4\xE3\xF5\xE8\xE9\xEA\xEB\xEC\xED\xEE"
            // 0xD0-0xDF: п я р с т у ж в ь ы з ш э щ ч ъ
            "\xEF\xFF\xF0\xF1\xF2\xF3\xE6\xE2\xFC\xFB\xE7\xF8\xFD\xF9\xF7\xFA"
            // 0xE0-0xEF: Ю А Б Ц Д Е Ф Г Х И Й К Л М Н О
            "\xDE\xC0\xC1\xD6\xC4\xC5\xD4\xC3\xD5\xC8\xC9\xCA\xCB\xCC\xCD\xCE"
            // 0xF0-0xFF: П Я Р С Т У Ж В Ь Ы З Ш Э Щ Ч Ъ
            "\xCF\xDF\xD0\xD1\xD2\xD3\xC6\xC2\xDC\xDB\xC7\xD8\xDD\xD9\xD7\xDA";
        for (unsigned i = 0; i < 64; ++i)
            t[64 + i] = static_cast<unsigned char>(letters[i]);
        constexpr unsigned char pairs[][2] = {
            { 0xA3, 0xB8 }, // ё
            { 0xB3, 0xA8 }, // Ё
            { 0x9C, 0xB0 }, // degree sign
            { 0x9E, 0xB7 }, // middle dot
            { 0xA4, 0xBA }, // KOI8-U є
            { 0xA7, 0xBF }, // KOI8-U ї
            { 0xB4, 0xAA }, // KOI8-U Є
            { 0xB7, 0xAF }, // KOI8-U Ї
            { 0xB0, 0x9C },
            { 0xBF, 0xB9 },
        };
        for (const auto &p : pairs)
            t[p[0] - 0x80] = p[1];
        return t;
    }

    // ISO-8859-5 to Windows-1251 for the bytes 0x80-0xFF; 0 means no mapping.
    constexpr std::array<unsigned char, 128> MakeIso88595Table()
    {
        std::array<unsigned char, 128> t {};
        for (unsigned i = 0xB0; i <= 0xEF; ++i)
            t[i - 0x80] = static_cast<unsigned char>(0xC0 + (i - 0xB0)); // А-я
        constexpr unsigned char pairs[][2] = {
            { 0xA1, 0xA8 }, // Ё
            { 0xA4, 0xAA }, // Є
            { 0xA5, 0xBD }, // Ѕ
            { 0xA6, 0xB2 }, // І
            { 0xA7, 0xAF }, // Ї
            { 0xAD, 0xAD }, // soft hyphen
            { 0xF0, 0xB9 }, // №
            { 0x98, 0x98 },
        };
        for (const auto &p : pairs)
            t[p[0] - 0x80] = p[1];
        return t;
    }

} // namespace

namespace codec_internal {

    constexpr std::array<unsigned char, 128> kKoi8r = MakeKoi8rTable();
    constexpr std::array<unsigned char, 128> kIso88595 = MakeIso88595Table();

} // namespace codec_internal

namespace {

    using codec_internal::kIso88595;
    using codec_internal::kKoi8r;

    std::size_t ConvertKoi8rPlain(char *buf, std::size_t n)
    {
        for (std::size_t i = 0; i < n; ++i) {
            const unsigned char b = U(buf[i]);
            if (b >= 0x80)
                buf[i] = static_cast<char>(kKoi8r[b - 0x80]);
        }
        return n;
    }

    std::size_t ConvertIso88595Plain(char *buf, std::size_t n)
    {
        for (std::size_t i = 0; i < n; ++i) {
            unsigned char b = U(buf[i]);
            if (b >= 0x80)
                b = kIso88595[b - 0x80];
            buf[i] = b == 0 ? '?' : static_cast<char>(b);
        }
        return n;
    }

    // Russian letters of JIS X 0208 row 7 in Windows-1251: 33 capitals from
    // 0x27 0x21 on, 33 small letters from 0x27 0x51 on (Ё and ё after Е, е).
    constexpr unsigned char kJisCapitals[33] = { 0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xA8, 0xC6,
        0xC7, 0xC8, 0xC9, 0xCA, 0xCB, 0xCC, 0xCD, 0xCE, 0xCF, 0xD0, 0xD1, 0xD2, 0xD3, 0xD4, 0xD5,
        0xD6, 0xD7, 0xD8, 0xD9, 0xDA, 0xDB, 0xDC, 0xDD, 0xDE, 0xDF };
    constexpr unsigned char kJisSmall[33] = { 0xE0, 0xE1, 0xE2, 0xE3, 0xE4, 0xE5, 0xB8, 0xE6, 0xE7,
        0xE8, 0xE9, 0xEA, 0xEB, 0xEC, 0xED, 0xEE, 0xEF, 0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6,
        0xF7, 0xF8, 0xF9, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE, 0xFF };

    unsigned char JisPair(unsigned char first, unsigned char second)
    {
        if (first == 0x27 && second >= 0x21 && second <= 0x41)
            return kJisCapitals[second - 0x21];
        if (first == 0x27 && second >= 0x51 && second <= 0x71)
            return kJisSmall[second - 0x51];
        if (first == 0x21 && second == 0x3D)
            return 0x97; // em dash
        return '?';
    }

    // One RFC 3629 UTF-8 sequence (NextUtf8) to one Windows-1251 byte; a bad
    // sequence gives one "?".
    inline void ConvertUtf8Step(char *buf, std::size_t n, std::size_t &i, std::size_t &out)
    {
        const char32_t c = NextUtf8(buf, n, i);
        buf[out++] = c == kBadUtf8 ? '?' : UnicodeToCp1251BestFit(c);
    }

    std::size_t ConvertUtf8Plain(char *buf, std::size_t n)
    {
        std::size_t out = 0;
        std::size_t i = 0;
        while (i < n)
            ConvertUtf8Step(buf, n, i, out);
        return out;
    }

    constexpr std::array<signed char, 256> MakeBase64Values()
    {
        std::array<signed char, 256> t {};
        for (auto &v : t)
            v = -1;
        constexpr char alphabet[] =
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        for (int i = 0; i < 64; ++i)
            t[static_cast<unsigned char>(alphabet[i])] = static_cast<signed char>(i);
        return t;
    }

    constexpr std::array<signed char, 256> kBase64Values = MakeBase64Values();

    // RFC 2152 UTF-7. "+-" is "+"; "+" opens a run of modified base64 whose
    // bits form UTF-16 code units, ended by any byte outside the alphabet (a
    // closing "-" is dropped); leftover bits are ignored. Bytes from 0x80 on
    // are not UTF-7 and give "?". Surrogate pairs give one "?", lone
    // surrogates "?" each. Every unit takes at least 16 bits, i.e. more than
    // two input bytes, so the output never overtakes the input.
    std::size_t ConvertUtf7Plain(char *buf, std::size_t n)
    {
        std::size_t out = 0;
        std::size_t i = 0;
        while (i < n) {
            const unsigned char b = U(buf[i]);
            if (b >= 0x80) {
                buf[out++] = '?';
                ++i;
                continue;
            }
            if (b != '+') {
                buf[out++] = static_cast<char>(b);
                ++i;
                continue;
            }
            ++i;
            if (i < n && buf[i] == '-') {
                buf[out++] = '+';
                ++i;
                continue;
            }
            std::uint32_t bits = 0;
            int count = 0;
            bool highPending = false;
            while (i < n && kBase64Values[U(buf[i])] >= 0) {
                bits = (bits << 6) | static_cast<std::uint32_t>(kBase64Values[U(buf[i])]);
                count += 6;
                ++i;
                if (count < 16)
                    continue;
                count -= 16;
                const auto unit = static_cast<char16_t>((bits >> count) & 0xFFFF);
                bits &= (1u << count) - 1;
                if (highPending) {
                    highPending = false;
                    if (unit >= 0xDC00 && unit <= 0xDFFF) {
                        buf[out++] = '?'; // a pair: outside the code page
                        continue;
                    }
                    buf[out++] = '?'; // the lone high surrogate
                }
                if (unit >= 0xD800 && unit <= 0xDBFF)
                    highPending = true;
                else if (unit >= 0xDC00 && unit <= 0xDFFF)
                    buf[out++] = '?';
                else
                    buf[out++] = UnicodeToCp1251BestFit(unit);
            }
            if (highPending)
                buf[out++] = '?';
            if (i < n && buf[i] == '-')
                ++i;
        }
        return out;
    }

    // --- Vector paths ----------------------------------------------------
    // Same bytes as the plain loops above.

    // A 128-entry table for the bytes 0x80-0xFF, looked up 32 bytes at a time:
    // one pshufb per high nibble, blended in where the nibble matches.
    struct t_nibbletables {
        __m256i rows[8];
    };

    __attribute__((target("avx2"))) t_nibbletables LoadTables(
        const std::array<unsigned char, 128> &table)
    {
        t_nibbletables t;
        for (int h = 0; h < 8; ++h) {
            const __m128i row =
                _mm_loadu_si128(reinterpret_cast<const __m128i *>(table.data() + 16 * h));
            t.rows[h] = _mm256_broadcastsi128_si256(row);
        }
        return t;
    }

    __attribute__((target("avx2"))) inline __m256i LookUpHigh(const t_nibbletables &t, __m256i v)
    {
        const __m256i nibble = _mm256_set1_epi8(0x0F);
        const __m256i lo = _mm256_and_si256(v, nibble);
        const __m256i hi = _mm256_and_si256(_mm256_srli_epi16(v, 4), nibble);
        __m256i result = v;
        for (int h = 0; h < 8; ++h) {
            const __m256i select =
                _mm256_cmpeq_epi8(hi, _mm256_set1_epi8(static_cast<char>(8 + h)));
            result = _mm256_blendv_epi8(result, _mm256_shuffle_epi8(t.rows[h], lo), select);
        }
        return result;
    }

    __attribute__((target("avx2"))) std::size_t ConvertKoi8rAvx2(char *buf, std::size_t n)
    {
        const t_nibbletables t = LoadTables(kKoi8r);
        std::size_t i = 0;
        for (; i + 32 <= n; i += 32) {
            auto *p = reinterpret_cast<__m256i *>(buf + i);
            const __m256i v = _mm256_loadu_si256(p);
            if (_mm256_movemask_epi8(v) != 0)
                _mm256_storeu_si256(p, LookUpHigh(t, v));
        }
        return i + ConvertKoi8rPlain(buf + i, n - i);
    }

    __attribute__((target("avx2"))) std::size_t ConvertIso88595Avx2(char *buf, std::size_t n)
    {
        const t_nibbletables t = LoadTables(kIso88595);
        const __m256i zero = _mm256_setzero_si256();
        const __m256i question = _mm256_set1_epi8('?');
        std::size_t i = 0;
        for (; i + 32 <= n; i += 32) {
            auto *p = reinterpret_cast<__m256i *>(buf + i);
            const __m256i v = _mm256_loadu_si256(p);
            if (_mm256_movemask_epi8(v) == 0
                && _mm256_movemask_epi8(_mm256_cmpeq_epi8(v, zero)) == 0)
                continue;
            const __m256i r = LookUpHigh(t, v);
            _mm256_storeu_si256(p, _mm256_blendv_epi8(r, question, _mm256_cmpeq_epi8(r, zero)));
        }
        return i + ConvertIso88595Plain(buf + i, n - i);
    }

    // UTF-8 16 bytes at a time when they hold only ASCII and the letters
    // U+0410-U+044F (D0 90-BF, D1 80-8F), which map to C0-FF in order: the
    // lead bytes are dropped and each continuation byte gets its offset.
    // Anything else goes through the plain step up to the next block.
    template <bool Wide> std::size_t ConvertUtf8Vector(char *buf, std::size_t n);

#define QUILLET_DEFINE_CONVERT_RUSSIAN(name, isa, pack)                                            \
    __attribute__((target(isa), always_inline)) inline bool name(                                  \
        char *buf, std::size_t &i, std::size_t &out)                                               \
    {                                                                                              \
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(buf + i));             \
        const __m128i isD0 = _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(0xD0)));            \
        const __m128i isD1 = _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(0xD1)));            \
        const auto high = static_cast<unsigned>(_mm_movemask_epi8(v));                             \
        const auto lead = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(isD0, isD1)));      \
        /* A lead byte in the last position waits for the next block. */                           \
        const unsigned used = (lead & 0x8000) ? 0x7FFF : 0xFFFF;                                   \
        const unsigned cont = (lead << 1) & 0xFFFF;                                                \
        if ((high & used) != ((lead | cont) & used) || (lead & cont) != 0)                         \
            return false;                                                                          \
        const __m128i afterD0 = _mm_slli_si128(isD0, 1);                                           \
        const __m128i afterD1 = _mm_slli_si128(isD1, 1);                                           \
        /* After D0 the byte must be 90-BF, after D1 80-8F (compared as signed: */                 \
        /* 0x80 is -128, 0x8F -113, 0x90 -112, 0xBF -65, ASCII above them all). */                 \
        const __m128i outsideD0 =                                                                  \
            _mm_or_si128(_mm_cmpgt_epi8(_mm_set1_epi8(static_cast<char>(0x90)), v),                \
                _mm_cmpgt_epi8(v, _mm_set1_epi8(static_cast<char>(0xBF))));                        \
        const __m128i outsideD1 = _mm_cmpgt_epi8(v, _mm_set1_epi8(static_cast<char>(0x8F)));       \
        const __m128i bad =                                                                        \
            _mm_or_si128(_mm_and_si128(afterD0, outsideD0), _mm_and_si128(afterD1, outsideD1));    \
        if ((static_cast<unsigned>(_mm_movemask_epi8(bad)) & used) != 0)                           \
            return false;                                                                          \
        const __m128i offset = _mm_or_si128(_mm_and_si128(afterD0, _mm_set1_epi8(0x30)),           \
            _mm_and_si128(afterD1, _mm_set1_epi8(0x70)));                                          \
        const __m128i mapped = _mm_add_epi8(v, offset);                                            \
        if (used == 0xFFFF) {                                                                      \
            out += codec_internal::pack(buf + out, mapped, ~lead);                                 \
            i += 16;                                                                               \
        } else {                                                                                   \
            /* The packing may write over the held-back lead byte; at most 15 */                   \
            /* bytes are output, so putting it back loses nothing. */                              \
            const char held = buf[i + 15];                                                         \
            out += codec_internal::pack(buf + out, mapped, ~lead & used);                          \
            buf[i + 15] = held;                                                                    \
            i += 15;                                                                               \
        }                                                                                          \
        return true;                                                                               \
    }

    QUILLET_DEFINE_CONVERT_RUSSIAN(ConvertRussian16Ssse3, "ssse3,popcnt", PackBytesSsse3)
    QUILLET_DEFINE_CONVERT_RUSSIAN(ConvertRussian16Avx2, "avx2,popcnt", PackBytesAvx2)
#undef QUILLET_DEFINE_CONVERT_RUSSIAN

    template <>
    __attribute__((target("ssse3,popcnt"))) std::size_t ConvertUtf8Vector<false>(
        char *buf, std::size_t n)
    {
        std::size_t i = 0;
        std::size_t out = 0;
        while (i + 16 <= n) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(buf + i));
            if (_mm_movemask_epi8(v) == 0) {
                if (out != i)
                    _mm_storeu_si128(reinterpret_cast<__m128i *>(buf + out), v);
                i += 16;
                out += 16;
                continue;
            }
            if (ConvertRussian16Ssse3(buf, i, out))
                continue;
            const std::size_t stop = i + 16;
            while (i < stop)
                ConvertUtf8Step(buf, n, i, out);
        }
        while (i < n)
            ConvertUtf8Step(buf, n, i, out);
        return out;
    }

    // The letters of U+0400-U+040F (after D0 80-8F) and U+0450-U+045F (after
    // D1 90-9F) in Windows-1251, as the plain path maps them.
    struct t_cyrillicedges {
        alignas(16) unsigned char low[16];
        alignas(16) unsigned char high[16];
    };

    const t_cyrillicedges &CyrillicEdges()
    {
        static const t_cyrillicedges edges = [] {
            t_cyrillicedges e {};
            for (unsigned k = 0; k < 16; ++k) {
                e.low[k] = static_cast<unsigned char>(UnicodeToCp1251BestFit(0x0400 + k));
                e.high[k] = static_cast<unsigned char>(UnicodeToCp1251BestFit(0x0450 + k));
            }
            return e;
        }();
        return edges;
    }

    // 32 bytes of ASCII and two-byte sequences D0 80-BF, D1 80-9F (all of
    // U+0400-U+045F) at once; false, with nothing done, when the block holds
    // anything else.
    __attribute__((target("avx2,popcnt"), always_inline)) inline bool ConvertRussian32(
        char *buf, std::size_t &i, std::size_t &out, __m256i v, __m256i edgeLow, __m256i edgeHigh)
    {
        const __m256i d0 = _mm256_set1_epi8(static_cast<char>(0xD0));
        const __m256i d1 = _mm256_set1_epi8(static_cast<char>(0xD1));
        // prev holds for each position the byte before it (0 before the first).
        const __m256i prev = _mm256_alignr_epi8(v, _mm256_permute2x128_si256(v, v, 0x08), 15);
        const __m256i afterD0 = _mm256_cmpeq_epi8(prev, d0);
        const __m256i afterD1 = _mm256_cmpeq_epi8(prev, d1);
        const auto high = static_cast<unsigned>(_mm256_movemask_epi8(v));
        const auto lead = static_cast<unsigned>(_mm256_movemask_epi8(
            _mm256_or_si256(_mm256_cmpeq_epi8(v, d0), _mm256_cmpeq_epi8(v, d1))));
        const auto cont =
            static_cast<unsigned>(_mm256_movemask_epi8(_mm256_or_si256(afterD0, afterD1)));
        // A lead byte in the last position waits for the next block.
        const unsigned used = (lead & 0x80000000u) ? 0x7FFFFFFFu : 0xFFFFFFFFu;
        if ((high & used) != ((lead | cont) & used) || (lead & cont) != 0)
            return false;
        // As signed bytes 0x80 is -128, 0x8F -113, 0x90 -112, 0x9F -97, 0xBF
        // -65; ASCII lies above them all.
        const __m256i below90 = _mm256_cmpgt_epi8(_mm256_set1_epi8(static_cast<char>(0x90)), v);
        const __m256i outsideD0 = _mm256_cmpgt_epi8(v, _mm256_set1_epi8(static_cast<char>(0xBF)));
        const __m256i outsideD1 = _mm256_cmpgt_epi8(v, _mm256_set1_epi8(static_cast<char>(0x9F)));
        const __m256i bad = _mm256_or_si256(
            _mm256_and_si256(afterD0, outsideD0), _mm256_and_si256(afterD1, outsideD1));
        if ((static_cast<unsigned>(_mm256_movemask_epi8(bad)) & used) != 0)
            return false;
        const __m256i low4 = _mm256_and_si256(v, _mm256_set1_epi8(0x0F));
        // After D0: 90-BF are U+0410-U+043F (C0-EF), 80-8F the edge table.
        // After D1: 80-8F are U+0440-U+044F (F0-FF), 90-9F the edge table.
        const __m256i fromD0 = _mm256_blendv_epi8(_mm256_add_epi8(v, _mm256_set1_epi8(0x30)),
            _mm256_shuffle_epi8(edgeLow, low4), below90);
        const __m256i fromD1 = _mm256_blendv_epi8(_mm256_shuffle_epi8(edgeHigh, low4),
            _mm256_add_epi8(v, _mm256_set1_epi8(0x70)), below90);
        const __m256i mapped =
            _mm256_blendv_epi8(_mm256_blendv_epi8(v, fromD0, afterD0), fromD1, afterD1);
        const unsigned keep = ~lead & used;
        const char held = buf[i + 31];
        out +=
            codec_internal::PackBytesAvx2(buf + out, _mm256_castsi256_si128(mapped), keep & 0xFFFF);
        out += codec_internal::PackBytesAvx2(
            buf + out, _mm256_extracti128_si256(mapped, 1), keep >> 16);
        if (used != 0xFFFFFFFFu) {
            // The packing may have written over the held-back lead byte; at
            // most 31 bytes came out, so putting it back loses nothing.
            buf[i + 31] = held;
            i += 31;
        } else {
            i += 32;
        }
        return true;
    }

    template <>
    __attribute__((target("avx2,popcnt"))) std::size_t ConvertUtf8Vector<true>(
        char *buf, std::size_t n)
    {
        const t_cyrillicedges &edges = CyrillicEdges();
        const __m256i edgeLow = _mm256_broadcastsi128_si256(
            _mm_load_si128(reinterpret_cast<const __m128i *>(edges.low)));
        const __m256i edgeHigh = _mm256_broadcastsi128_si256(
            _mm_load_si128(reinterpret_cast<const __m128i *>(edges.high)));
        std::size_t i = 0;
        // Leading ASCII stays where it is.
        while (i + 32 <= n
            && _mm256_movemask_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(buf + i)))
                == 0)
            i += 32;
        std::size_t out = i;
        while (i + 32 <= n) {
            const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(buf + i));
            if (_mm256_movemask_epi8(v) == 0) {
                _mm256_storeu_si256(reinterpret_cast<__m256i *>(buf + out), v);
                i += 32;
                out += 32;
                continue;
            }
            if (ConvertRussian32(buf, i, out, v, edgeLow, edgeHigh))
                continue;
            if (ConvertRussian16Avx2(buf, i, out))
                continue;
            const std::size_t stop = i + 16;
            while (i < stop)
                ConvertUtf8Step(buf, n, i, out);
        }
        while (i + 16 <= n) {
            if (ConvertRussian16Avx2(buf, i, out))
                continue;
            const std::size_t stop = i + 16;
            while (i < stop)
                ConvertUtf8Step(buf, n, i, out);
        }
        while (i < n)
            ConvertUtf8Step(buf, n, i, out);
        return out;
    }

} // namespace

namespace codec_internal {

    // The table lookups have an AVX2 path only; SSSE3 uses the plain loop.
    std::size_t ConvertKoi8rWith(t_simdlevel simd, char *buf, std::size_t n)
    {
        return simd == t_simdlevel::Avx2 ? ConvertKoi8rAvx2(buf, n) : ConvertKoi8rPlain(buf, n);
    }

    std::size_t ConvertIso88595With(t_simdlevel simd, char *buf, std::size_t n)
    {
        return simd == t_simdlevel::Avx2 ? ConvertIso88595Avx2(buf, n)
                                         : ConvertIso88595Plain(buf, n);
    }

    std::size_t ConvertUtf8With(t_simdlevel simd, char *buf, std::size_t n)
    {
        switch (simd) {
        case t_simdlevel::Avx2:
            return ConvertUtf8Vector<true>(buf, n);
        case t_simdlevel::Ssse3:
            return ConvertUtf8Vector<false>(buf, n);
        case t_simdlevel::Sse2:
        case t_simdlevel::Plain:
            break;
        }
        return ConvertUtf8Plain(buf, n);
    }

} // namespace codec_internal

std::size_t ConvertKoi8r(char *buf, std::size_t n)
{
    return codec_internal::ConvertKoi8rWith(BestSimdLevel(), buf, n);
}

std::string ConvertKoi8r(std::string_view s)
{
    std::string out(s);
    ConvertKoi8r(out.data(), out.size());
    return out;
}

std::size_t ConvertIso88595(char *buf, std::size_t n)
{
    return codec_internal::ConvertIso88595With(BestSimdLevel(), buf, n);
}

std::string ConvertIso88595(std::string_view s)
{
    std::string out(s);
    ConvertIso88595(out.data(), out.size());
    return out;
}

std::size_t ConvertIso2022jp(char *buf, std::size_t n)
{
    std::size_t out = 0;
    std::size_t j = 0;
    bool twoByte = false;
    while (j < n) {
        const unsigned char b = U(buf[j]);
        if (b == 0x1B) {
            // ESC $ B selects JIS X 0208; any other escape, or a cut-off one,
            // selects single bytes. The escape is three bytes and writes nothing.
            twoByte = j + 2 < n && buf[j + 1] == '$' && buf[j + 2] == 'B';
            j += 3;
            continue;
        }
        unsigned char o = b;
        if (twoByte && j + 1 < n) {
            o = JisPair(b, U(buf[j + 1]));
            j += 2;
        } else {
            ++j;
        }
        buf[out++] = o == 0 ? '?' : static_cast<char>(o);
    }
    return out;
}

std::string ConvertIso2022jp(std::string_view s)
{
    std::string out(s);
    out.resize(ConvertIso2022jp(out.data(), out.size()));
    return out;
}

std::size_t ConvertCodePage(unsigned codePage, char *buf, std::size_t n)
{
    std::size_t length = n;
    if (codePage == kCodePageUtf8)
        length = codec_internal::ConvertUtf8With(BestSimdLevel(), buf, n);
    else if (codePage == kCodePageUtf7)
        length = ConvertUtf7Plain(buf, n);
    // No characters (empty input, or UTF-7 that is only a shift such as "+"):
    // nothing was written, and the input stays as it is.
    return length == 0 ? n : length;
}

std::string ConvertCodePage(unsigned codePage, std::string_view s)
{
    std::string out(s);
    out.resize(ConvertCodePage(codePage, out.data(), out.size()));
    return out;
}

bool LooksLikeKoi8r(const char *buf, std::size_t n)
{
    std::size_t capitals = 0;
    std::size_t rest = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char b = U(buf[i]);
        if (b <= 'z')
            continue;
        if (IsLowerChar(b))
            ++rest;
        else
            ++capitals;
    }
    return capitals + rest > 3 && capitals > rest;
}

} // namespace quillet
