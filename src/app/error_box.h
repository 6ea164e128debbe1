#pragma once

// Error boxes: where they go, and the text of the last failed system request.

#include <string>
#include <string_view>

namespace quillet {

// Where error boxes go. The viewer installs a message box; the default writes
// to stderr.
class t_errorsink {
public:
    virtual ~t_errorsink() = default;
    // caption and message are Windows-1251 text.
    virtual void ShowError(std::string_view caption, std::string_view message) = 0;
    // A question with the answers yes and no, no being the default; true for
    // yes. A sink that cannot ask answers no.
    virtual bool Ask(std::string_view /*caption*/, std::string_view /*question*/) { return false; }
};

// Installs the sink (nullptr restores the stderr one) and returns the previous.
t_errorsink *SetErrorSink(t_errorsink *sink);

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
