#pragma once

// Windows-1251 <-> Unicode. Text inside the core is Windows-1251; it becomes
// Unicode only here, where it leaves for Qt, the file system, a URL or the
// terminal.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quillet {

// The Unicode code point of a Windows-1251 byte. The one unassigned byte, 0x98,
// maps to U+FFFD.
[[nodiscard]] char16_t Cp1251ToUnicode(unsigned char b);
// The Windows-1251 byte of a UTF-16 code unit, or '?' when the code page lacks
// the character.
[[nodiscard]] char UnicodeToCp1251(char32_t c);
// As UnicodeToCp1251, but an accented Latin letter of U+00C0-U+017F that the
// code page lacks becomes its base letter (e with acute -> e), as a best-fit
// conversion does.
[[nodiscard]] char UnicodeToCp1251BestFit(char32_t c);

// A malformed UTF-8 sequence, as NextUtf8 returns it.
inline constexpr char32_t kBadUtf8 = 0xFFFFFFFF;

// Reads the RFC 3629 UTF-8 sequence at s[i] (i < n) and moves i past it.
// Returns its code point, or kBadUtf8 for one bad sequence: a byte that cannot
// start a sequence, or a lead byte with the continuation bytes that follow it
// but too few of them, an overlong form, a surrogate or a value above
// U+10FFFF. Never reads at or beyond n.
[[nodiscard]] inline char32_t NextUtf8(const char *s, std::size_t n, std::size_t &i)
{
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
        ++i;
        return b;
    }
    std::size_t len = 0;
    char32_t c = 0;
    char32_t min = 0;
    if (b >= 0xC2 && b <= 0xDF) {
        len = 2;
        c = b & 0x1F;
        min = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
        len = 3;
        c = b & 0x0F;
        min = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
        len = 4;
        c = b & 0x07;
        min = 0x10000;
    } else {
        ++i;
        return kBadUtf8;
    }
    std::size_t k = 1;
    while (k < len && i + k < n && (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80) {
        c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        ++k;
    }
    i += k;
    if (k < len || c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return kBadUtf8;
    return c;
}

[[nodiscard]] std::string Cp1251ToUtf8(std::string_view s);
// The rule of Cp1251ToUtf8 byte by byte, the reference of its vector steps.
[[nodiscard]] std::string Cp1251ToUtf8Plain(std::string_view s);
[[nodiscard]] std::u16string Cp1251ToUtf16(std::string_view s);
// Malformed UTF-8 becomes one '?' per bad sequence.
[[nodiscard]] std::string Utf8ToCp1251(std::string_view s);
// Unpaired surrogates and characters outside the code page become '?'.
[[nodiscard]] std::string Utf16ToCp1251(std::u16string_view s);

} // namespace quillet
