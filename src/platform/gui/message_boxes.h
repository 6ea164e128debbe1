#pragma once

// The message boxes of the viewer and the application's default handler: every
// slot and event handler of ours that calls the core runs under Guarded, so no
// exception reaches Qt's event loop.

#include "platform/error_sink.h"
#include "platform/version_text.h"

#include <QString>
#include <string>
#include <string_view>

namespace quillet {

// ShowError as a message box: the critical icon, no parent, application-modal
// and on top; Ask as a question box of the same kind with the buttons "Да" and
// "Нет" (RussianUI) or "Yes" and "No", "No" the default and the Escape answer.
class t_messageboxsink final : public t_errorsink {
public:
    void ShowError(std::string_view caption, std::string_view message) override;
    bool Ask(std::string_view caption, std::string_view question) override;
};

// The application title ("Quillet 0.1"), set once by the entry; until then
// ApplicationTitle().
void SetApplicationTitleText(const std::string &title);
[[nodiscard]] const std::string &ApplicationTitleText();

// The default handler's text: the message with "." appended when its last
// character sorts after "." (Windows-1251 byte order).
[[nodiscard]] std::string DefaultHandlerText(std::string_view message);
// The default handler's box: captioned with the application title, the
// critical icon, the text of DefaultHandlerText.
void ShowApplicationError(std::string_view message);

// The default handler for the exception being handled: the silent-abort error
// shows nothing, the program's error and any other standard exception show
// their message in the default handler's box. Call only inside a catch block.
void HandleEventException() noexcept;

// Runs f; whatever leaves it goes to the default handler.
template <class F> void Guarded(F &&f) noexcept
{
    try {
        f();
    } catch (...) {
        HandleEventException();
    }
}

} // namespace quillet
