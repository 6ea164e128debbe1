#pragma once

// The vector paths of Cp1251ToUtf8, each callable on its own so that the tests
// can hold every one of them to the plain rule (Cp1251ToUtf8Plain);
// Cp1251ToUtf8 runs the one BestSimdLevel() names.

#include "platform/simd_level.h"

#include <string>
#include <string_view>

namespace quillet::cp1251_internal {

// The paths are Plain (Cp1251ToUtf8Plain), Sse2 (ASCII blocks whole, the rest
// through the table), Ssse3 (blocks of ASCII and two-byte sequences expanded
// in vectors as well) and Avx2 (as Ssse3, 32 bytes at a time). A level this
// processor cannot run runs the plain path.
[[nodiscard]] std::string Cp1251ToUtf8With(t_simdlevel level, std::string_view text);

} // namespace quillet::cp1251_internal
