#pragma once

// The vector paths of Cp1251ToUtf8, each callable on its own so that the tests
// can hold every one of them to the plain rule (Cp1251ToUtf8Plain);
// Cp1251ToUtf8 runs the one BestSimdLevel() names.

#include "platform/simd_level.h"

#include <string>
#include <string_view>

namespace quillet::cp1251_internal {

// The paths are Plain (Cp1251ToUtf8Plain), Sse2 (ASCII blocks whole, the rest
// through the table) and Ssse3 (blocks of ASCII and letters expanded in
// vectors as well); Avx2 runs Ssse3. A level this processor cannot run runs
// the plain path.
[[nodiscard]] std::string Cp1251ToUtf8With(t_simdlevel level, std::string_view text);

} // namespace quillet::cp1251_internal
