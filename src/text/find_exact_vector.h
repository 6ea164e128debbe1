#pragma once

// The vector search behind FindExact; the plain rule is std::search (the
// tests hold the two together).

#include <string_view>

namespace quillet {

// The first place in [start, end) where pattern (at least two bytes) begins,
// or nullptr. Each 16 positions are tested at once for the pattern's first
// two bytes, so text without them (a base64 body holds no "-", the second
// byte of every MIME delimiter) is passed at memory speed; a candidate is
// compared whole. Reads only inside [start, end).
[[nodiscard]] const char *FindPatternSse2(
    const char *start, std::string_view pattern, const char *end);

} // namespace quillet
