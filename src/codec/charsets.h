#pragma once

// Conversion of the character sets of Russian mail into Windows-1251: KOI8-R
// (also for KOI8-U), ISO-8859-5, the Cyrillic row of ISO-2022-JP, UTF-8 and
// UTF-7. Each converter has a text form and an in-place buffer form that
// returns the new length; no converter makes the text longer, none reports an
// error, and characters that Windows-1251 lacks become "?".

#include <cstddef>
#include <string>
#include <string_view>

namespace quillet {

// Code page numbers understood by ConvertCodePage.
inline constexpr unsigned kCodePageUtf7 = 65000;
inline constexpr unsigned kCodePageUtf8 = 65001;

// KOI8-R to Windows-1251, byte for byte; never produces "?".
std::size_t ConvertKoi8r(char *buf, std::size_t n);
[[nodiscard]] std::string ConvertKoi8r(std::string_view s);

// ISO-8859-5 to Windows-1251, byte for byte; bytes without a mapping and NUL
// bytes become "?".
std::size_t ConvertIso88595(char *buf, std::size_t n);
[[nodiscard]] std::string ConvertIso88595(std::string_view s);

// ISO-2022-JP reduced to the Russian letters of JIS X 0208 row 7 (and its em
// dash); every other two-byte character becomes "?". ESC $ B switches to two
// bytes, every other escape back to single bytes.
std::size_t ConvertIso2022jp(char *buf, std::size_t n);
[[nodiscard]] std::string ConvertIso2022jp(std::string_view s);

// UTF-8 (65001, RFC 3629) or UTF-7 (65000, RFC 2152) to Windows-1251 through
// UTF-16. Each malformed sequence becomes one "?"; accented Latin letters become
// their base letter, other characters outside Windows-1251 "?". Empty input,
// and any other code page, come back unchanged.
std::size_t ConvertCodePage(unsigned codePage, char *buf, std::size_t n);
[[nodiscard]] std::string ConvertCodePage(unsigned codePage, std::string_view s);

// text in the character set called charset (any label the C library's iconv
// knows: "koi8-r", "iso-8859-1", "gb2312", "utf-7"...) converted straight
// into UTF-8, without Windows-1251 in between: what is kept in the copies
// handed to other programs. Each malformed sequence becomes U+FFFD. False,
// with out untouched, for a charset the library does not know.
[[nodiscard]] bool ConvertToUtf8(std::string_view charset, std::string_view text, std::string &out);

// True when unlabelled 8-bit text is taken to be KOI8-R: among the bytes above
// "z", those that are Windows-1251 capitals outnumber the others, and there are
// more than 3 such bytes.
[[nodiscard]] bool LooksLikeKoi8r(const char *buf, std::size_t n);
[[nodiscard]] inline bool LooksLikeKoi8r(std::string_view s)
{
    return LooksLikeKoi8r(s.data(), s.size());
}

} // namespace quillet
