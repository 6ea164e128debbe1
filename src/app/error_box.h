#pragma once

// Error boxes through the installed sink (platform/error_sink.h), and the text
// of the last failed system request.

#include "platform/error_sink.h"

#include <string>
#include <string_view>

namespace quillet {

// A modal error box captioned " Ошибка" (RussianUI) or " Error".
void ShowError(std::string_view message);
// A modal question box captioned " Подтверждение" (RussianUI) or " Confirm";
// true when the user answers yes.
[[nodiscard]] bool AskYesNo(std::string_view question);
// The text of the last failed system request, set by the platform layer that
// made it (for example GIO's error message), else strerror(errno); trailing
// blanks, control characters and full stops removed; shown with ShowError.
void ShowLastOSError();
void SetLastOSErrorText(std::string_view text);
// The text ShowLastOSError would show: at most limit bytes (256 for the
// box of ShowLastOSError; texts that name long paths pass more).
[[nodiscard]] std::string LastOSErrorText(std::size_t limit = 256);

} // namespace quillet
