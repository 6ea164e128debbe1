#pragma once

// Windows-1251 <-> Unicode. Text inside the core is Windows-1251; it becomes
// Unicode only here, where it leaves for Qt, the file system, a URL or the
// terminal.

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

[[nodiscard]] std::string Cp1251ToUtf8(std::string_view s);
[[nodiscard]] std::u16string Cp1251ToUtf16(std::string_view s);
// Malformed UTF-8 becomes one '?' per bad sequence.
[[nodiscard]] std::string Utf8ToCp1251(std::string_view s);
// Unpaired surrogates and characters outside the code page become '?'.
[[nodiscard]] std::string Utf16ToCp1251(std::u16string_view s);

} // namespace quillet
