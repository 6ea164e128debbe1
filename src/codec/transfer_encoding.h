#pragma once

// Decoders of the MIME content transfer encodings base64 and quoted-printable
// (RFC 2045). They never reject input: bytes outside an encoding decode by the
// fixed rules given with each function. The output is never longer than the
// input, so the buffer forms decode in place and return the new length; they
// never read or write outside [buf, buf + n).

#include <cstddef>
#include <string>
#include <string_view>

namespace quillet {

// Base64 of a block without line handling. Every byte outside the alphabet
// ("=" and NUL included) counts as the value 0. A short last group yields its
// whole bytes (2 characters give 1 byte, 3 give 2, 1 gives none); when n is a
// multiple of 4, each "=" at the very end takes one byte off the result.
std::size_t Base64DecodeBlock(char *buf, std::size_t n);
// Removes CR and LF in place, then decodes as Base64DecodeBlock. Spaces and
// other bytes outside the alphabet are kept and decode as 0.
std::size_t Base64DecodeBuffer(char *buf, std::size_t n);
[[nodiscard]] std::string Base64Decode(std::string_view s);

// Replaces every "=XY" and "%XY" (X, Y hex digits of either case) by the byte
// they give; any other "=" or "%" is copied. No soft line breaks.
std::size_t HexEscapeDecode(char *buf, std::size_t n);
[[nodiscard]] std::string HexEscapeDecode(std::string_view s);

// Quoted-printable: the soft line break is exactly "=" CR LF and disappears;
// the pieces between soft line breaks are decoded with HexEscapeDecode one by
// one, so an escape never spans a soft line break. "=" LF and "=" followed by
// blanks stay as they are.
std::size_t QuotedPrintableDecodeBuffer(char *buf, std::size_t n);
[[nodiscard]] std::string QuotedPrintableDecode(std::string_view s);

// The decoded bytes of s appended to out, as QuotedPrintableDecode and
// Base64Decode (Base64DecodeBuffer) give them. s is copied into out and
// decoded there a piece at a time, so that of a block reserved for all of s
// only what the decoded bytes need is ever touched. s must not lie in out.
void QuotedPrintableDecodeAppend(std::string_view s, std::string &out);
void Base64DecodeAppend(std::string_view s, std::string &out);

// The lengths Base64DecodeBuffer and QuotedPrintableDecodeBuffer would give
// for s, found without decoding all of s at once: base64 from the count of
// bytes other than CR and LF and the "=" at the end, quoted-printable by
// decoding a piece at a time into a small buffer.
[[nodiscard]] std::size_t Base64DecodedSize(std::string_view s);
[[nodiscard]] std::size_t QuotedPrintableDecodedSize(std::string_view s);

// True when the data holds "=" followed by two hex digits.
[[nodiscard]] bool LooksLikeQuotedPrintable(const char *buf, std::size_t n);
[[nodiscard]] inline bool LooksLikeQuotedPrintable(std::string_view s)
{
    return LooksLikeQuotedPrintable(s.data(), s.size());
}

} // namespace quillet
