#pragma once

// quillet-cat --part N: one part's decoded body, the bytes --save-attachments
// saves for it, to standard output or to a new file.

#include <string>

namespace quillet {

class t_messageview;

// The transfer-decoded body of part index (the index --parts lists) in body;
// false with the reason in error (UTF-8) when there is no such part, the part
// has no body or its encoding is unknown.
[[nodiscard]] bool PartBody(
    const t_messageview &message, int index, std::string &body, std::string &error);

// Writes part index's body to the file at out, created new (an existing file
// or link is never opened), or to standard output when out is empty. A
// terminal is refused: the bytes could drive it. 0, or 1 with the reason in
// error; a failed write removes its partial file.
[[nodiscard]] int WritePart(
    const t_messageview &message, int index, const std::string &out, std::string &error);

} // namespace quillet
