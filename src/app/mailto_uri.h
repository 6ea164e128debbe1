#pragma once

// The "mailto:" URI (RFC 6068) that asks the desktop's mail program for a new
// message to an address with a subject.

#include <string>
#include <string_view>

namespace quillet {

// "mailto:", the bare address of the address text (SplitMailAddress) and
// "?subject=" with the subject; both Windows-1251 texts become UTF-8 and
// every byte outside RFC 3986's unreserved characters and RFC 6068's
// "some-delims" is percent-encoded, so neither can add a header field or a
// second recipient ("?", "&", "=", "#", "%" and "," are encoded; a blank is
// "%20"). A display name has no place in the URI and is dropped.
[[nodiscard]] std::string MailtoUri(std::string_view address, std::string_view subject);

// Percent-encodes the bytes of a UTF-8 text that are neither unreserved nor in
// keep, in upper-case hexadecimal.
[[nodiscard]] std::string PercentEncode(std::string_view utf8, std::string_view keep);

} // namespace quillet
