#pragma once

// Text bound for a terminal, made unable to drive it: a message's subject or
// an attachment's name could otherwise set the window title (OSC 0), write
// the user's clipboard (OSC 52) or clear the screen (CSI 2J).

#include <string>
#include <string_view>

namespace quillet {

// UTF-8 text with its control characters as visible placeholders: C0
// controls other than TAB and LF in caret notation ("^[" for ESC, "^M" for
// CR, "^@" for NUL), DEL as "^?", C1 controls (U+0080..U+009F) as "<U+009B>"
// and so on, and a byte 0x80..0x9F that belongs to no UTF-8 sequence (an
// eight-bit terminal takes it for a C1 control) as "<9B>". Everything else,
// other bytes of broken UTF-8 included, stays as it is.
[[nodiscard]] std::string TerminalSafeText(std::string_view utf8);

} // namespace quillet
