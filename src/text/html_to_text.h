#pragma once

// An HTML body turned into readable plain text in one forward pass: no tree,
// no nesting checks, and any input gives some text. All text is Windows-1251.
//
// Whitespace runs collapse to one blank; "br", "p", "div", "tr" break lines,
// "li" starts a bulleted line, "hr" draws a line of dashes, images become
// " [IMAGE] ", a link's target follows its text between single carriage
// returns, script, head, title and style text is dropped (their character
// references still come through), and "text" holds raw text up to "/text".
// Time and output size are linear in the input.

#include "platform/simd_level.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quillet {

// The text of an HTML body.
[[nodiscard]] std::string HtmlToText(std::string_view html);

// HtmlToText with the runs of bytes that need no per-character rule found one
// byte at a time (Plain), 16 bytes at a time (Sse2; Ssse3 runs it too) or 32
// (Avx2; Avx512 runs it too). All give the same text; HtmlToText uses
// BestSimdLevel(). A level the processor lacks runs the plain scanner.
[[nodiscard]] std::string HtmlToText(std::string_view html, t_simdlevel level);

// The one character of a named or numeric reference, given with its "&" and
// without the ";" ("&amp", "&#1040"); "?" for what is not known.
[[nodiscard]] std::string DecodeEntity(std::string_view reference);
// The character of a numeric reference, given the text after "&#": decimal
// digits, or "x" and hexadecimal digits. Its low 16 bits are a UTF-16 code
// unit; "?" when the text is not a number or the code page lacks the
// character.
[[nodiscard]] std::string DecodeNumericEntity(std::string_view text);
// The target named by href= in an anchor tag's text (without "<" and ">"), in
// its own letter case, with "&amp;" read as "&"; empty when there is none.
[[nodiscard]] std::string ExtractHref(std::string_view tagText);
// The position of the "<" of the first tag in [from, to) whose name (its text
// up to the first space, line feed or carriage return) equals tagName,
// ignoring case.
[[nodiscard]] std::optional<std::size_t> FindClosingTag(
    std::string_view html, std::size_t from, std::size_t to, std::string_view tagName);

} // namespace quillet
