#include "codec/charsets.h"

#include "codec/charsets_plain.h"
#include "codec/charsets_vector.h"
#include "codec/codec_internal.h"
#include "platform/cp1251.h"
#include "text/text_helpers.h"

#include <array>
#include <string_view>

namespace quillet {

using codec_internal::U;

namespace {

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

} // namespace

namespace codec_internal {

    // The table lookups have AVX2 and AVX-512 paths; SSSE3 uses the plain loop.
    std::size_t ConvertKoi8rWith(t_simdlevel simd, char *buf, std::size_t n)
    {
        if (simd == t_simdlevel::Avx512)
            return ConvertKoi8rAvx512(buf, n);
        return simd == t_simdlevel::Avx2 ? ConvertKoi8rAvx2(buf, n) : ConvertKoi8rPlain(buf, n);
    }

    std::size_t ConvertIso88595With(t_simdlevel simd, char *buf, std::size_t n)
    {
        if (simd == t_simdlevel::Avx512)
            return ConvertIso88595Avx512(buf, n);
        return simd == t_simdlevel::Avx2 ? ConvertIso88595Avx2(buf, n)
                                         : ConvertIso88595Plain(buf, n);
    }

    std::size_t ConvertUtf8With(t_simdlevel simd, char *buf, std::size_t n)
    {
        switch (simd) {
        case t_simdlevel::Avx512:
            return ConvertUtf8Avx512(buf, n);
        case t_simdlevel::Avx2:
            return ConvertUtf8Avx2(buf, n);
        case t_simdlevel::Ssse3:
            return ConvertUtf8Ssse3(buf, n);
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
