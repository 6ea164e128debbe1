#pragma once

// Decoding of RFC 2047 encoded words and RFC 2231 charset''value forms inside
// an unfolded header field value, into Windows-1251.

#include <string>
#include <string_view>

namespace quillet {

// Decodes the encoded words of a fixed list of charsets and encodings, found by
// their prefixes anywhere in the text (case ignored). A word of another charset
// stays as written. A text without any known prefix is converted from KOI8-R
// when it looks like KOI8-R, or else has its "=XY" escapes decoded (and "_"
// turned into spaces) when it holds any.
[[nodiscard]] std::string DecodeHeaderWords(std::string_view text);

} // namespace quillet
