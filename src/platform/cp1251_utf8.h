#pragma once

// The vector steps of Cp1251ToUtf8 one by one, for the tests that hold each
// of them to the plain rule; Cp1251ToUtf8 picks the best the processor has.

#include <string>
#include <string_view>

namespace quillet::cp1251_internal {

enum class t_utf8steps {
    Sse2, // ASCII blocks whole, the rest through the table
    Ssse3, // and blocks of ASCII and letters expanded in vectors
};

[[nodiscard]] bool HaveUtf8Steps(t_utf8steps steps);
[[nodiscard]] std::string Cp1251ToUtf8With(std::string_view text, t_utf8steps steps);

} // namespace quillet::cp1251_internal
