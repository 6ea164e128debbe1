#pragma once

// The quick test that lets link detection pass over plain text whole; its
// plain rule is ScanLink finding one plain segment (the tests hold the two
// together).

#include <string_view>

namespace quillet {

// False only when text holds no '@' and none of the link prefixes ("http://",
// "https://", "ftp://", "ftps://", "www.", in any case): then ScanLink finds
// one plain segment from its first byte to its end. A vector scan looks for
// '@' and ':' (rare in prose); "www." is looked for at the full stops.
[[nodiscard]] bool MayHoldLink(std::string_view text);

} // namespace quillet
