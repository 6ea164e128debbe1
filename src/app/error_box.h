#pragma once

// Error boxes through the installed sink (platform/error_sink.h), and the text
// of the last failed system request.

#include "platform/error_sink.h"

#include <string>
#include <string_view>

namespace quillet {

// A modal error box captioned " Ошибка" (RussianUI) or " Error".
void ShowError(std::string_view message);
// The text of the last failed system request, set by the platform layer that
// made it (for example GIO's error message), else strerror(errno); trailing
// blanks, control characters and full stops removed; shown with ShowError.
void ShowLastOSError();
void SetLastOSErrorText(std::string_view text);
// The text ShowLastOSError would show.
[[nodiscard]] std::string LastOSErrorText();

} // namespace quillet
