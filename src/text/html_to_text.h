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

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quillet {

// State of one conversion.
struct t_htmlstate {
    // The result so far is the first outSize bytes of out; the bytes after
    // them are room for the next writes.
    std::string out;
    std::size_t outSize = 0;
    // Text since the last "<", which goes to out at the next "<" and at the
    // end, after whatever a stray ">" adds to out meanwhile. It is kept at the
    // end of out itself, from pendingStart on, until a stray ">" adds to out;
    // then it moves here until the next "<".
    std::string pending;
    bool pendingInOut = true;
    std::size_t pendingStart = 0;
    // The text of a tag that could not be read in place in one step, while
    // inside it. Only the kind of a tag outlives its ">": a stray ">" repeats
    // the effects of the last tag, and the conversion keeps that kind.
    std::string tag;
    std::string entity; // the character reference being read, from its "&"
    std::string link; // the target of the most recent anchor
    char prev = '\0'; // the last character not skipped, whitespace mapped to a blank
    bool inTag = false;
    bool inEntity = false;
    bool inScript = false;
    bool inHead = false;
    // Text is dropped inside script and head and directly after a title or
    // style tag; follows inScript, inHead and the last tag.
    bool dropText = false;
    // A "/a" without a new anchor repeats the last target. The repeats may add
    // at most as many bytes as the input holds, so a hostile body cannot make
    // the output grow with the square of its size.
    bool linkShown = false;
    std::size_t repeatBudget = 0;
};

// The text of an HTML body.
[[nodiscard]] std::string HtmlToText(std::string_view html);

// The ways of finding the runs of bytes that need no per-character rule: one
// byte at a time, 16 bytes (SSE2) or 32 bytes (AVX2) at a time. All give the
// same text; HtmlToText uses the fastest the processor has.
enum class t_htmlscan { Plain, Sse2, Avx2 };
[[nodiscard]] bool HtmlScanAvailable(t_htmlscan scan);
// HtmlToText with the given scanner, or the plain one when that is not
// available.
[[nodiscard]] std::string HtmlToText(std::string_view html, t_htmlscan scan);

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
