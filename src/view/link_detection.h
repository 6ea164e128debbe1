#pragma once

// Link detection: where web and mail addresses start and end in a line of
// text. t_textcontrol::AddLinkedText and AddLines cut them out as runs of
// their own.

#include <string_view>

namespace quillet {

// The kind of the segment of lower (a line, lower-case or not: case is
// folded where it matters) from start, 1-based:
// 0 plain, 1 web address, 2 mail address; position moves to the segment's
// end (the first position after it).
[[nodiscard]] int ScanLink(std::string_view lower, int start, int &position);

} // namespace quillet
