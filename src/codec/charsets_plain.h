#pragma once

// The plain rule of the Russian character-set conversions, byte by byte: the
// reference the vector paths (charsets_vector.cpp) agree with, and the steps
// they fall back on. Private to src/codec.

#include "platform/cp1251.h"

#include <array>
#include <cstddef>
#include <string_view>

namespace quillet::codec_internal {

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

inline constexpr std::array<unsigned char, 128> kKoi8r = MakeKoi8rTable();
inline constexpr std::array<unsigned char, 128> kIso88595 = MakeIso88595Table();

inline std::size_t ConvertKoi8rPlain(char *buf, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char b = U(buf[i]);
        if (b >= 0x80)
            buf[i] = static_cast<char>(kKoi8r[b - 0x80]);
    }
    return n;
}

inline std::size_t ConvertIso88595Plain(char *buf, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i) {
        unsigned char b = U(buf[i]);
        if (b >= 0x80)
            b = kIso88595[b - 0x80];
        buf[i] = b == 0 ? '?' : static_cast<char>(b);
    }
    return n;
}

// One RFC 3629 UTF-8 sequence (NextUtf8) to one Windows-1251 byte; a bad
// sequence gives one "?".
inline void ConvertUtf8Step(char *buf, std::size_t n, std::size_t &i, std::size_t &out)
{
    const char32_t c = NextUtf8(buf, n, i);
    buf[out++] = c == kBadUtf8 ? '?' : UnicodeToCp1251BestFit(c);
}

inline std::size_t ConvertUtf8Plain(char *buf, std::size_t n)
{
    std::size_t out = 0;
    std::size_t i = 0;
    while (i < n)
        ConvertUtf8Step(buf, n, i, out);
    return out;
}

} // namespace quillet::codec_internal
