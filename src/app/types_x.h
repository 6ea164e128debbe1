#pragma once

// Process-wide values and the error operations every subsystem may use.

#include "platform/colors.h"

#include <stdexcept>
#include <string>
#include <string_view>

namespace quillet {

// The program's one general error type; its message is Windows-1251 text.
class t_messageerror : public std::runtime_error {
public:
    explicit t_messageerror(const std::string &message)
        : std::runtime_error(message)
    {
    }
};

// Raises t_messageerror carrying the message.
[[noreturn]] void RaiseMessageError(std::string_view message);

// A font as the front end will realise it: face, size in points, colour and
// style bits (t_fontstyle).
enum t_fontstyle : unsigned { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

struct t_fontrecord {
    std::string Name;
    int Size = 9;
    t_color Color = clWindowText;
    unsigned Style = 0;
};

// Path of the message file to show, exactly as given.
extern std::string MessageFileName;
// True when the user's locale language is Russian.
extern bool RussianUI;
// The desktop's message font (colour clWindowText) and status-bar font (colour
// clInfoText); the front end replaces the defaults with the desktop's fonts.
extern t_fontrecord MessageFont;
extern t_fontrecord StatusFont;
// Whether the extended print dialog can be shown; printing without it prints
// at once.
extern bool PrintDlgExAvailable;

// True when the language of the first set of LC_ALL, LC_MESSAGES and LANG
// (in that order) is "ru". getenv is the lookup used, so tests can feed their
// own environment.
[[nodiscard]] bool DetectRussianUI(const char *(*getenv)(const char *));

// Fills the process-wide values; called once at the start of every program.
void InitStartupValues();

// Where error boxes go. The viewer installs a message box; the default writes
// to stderr.
class t_errorsink {
public:
    virtual ~t_errorsink() = default;
    // caption and message are Windows-1251 text.
    virtual void ShowError(std::string_view caption, std::string_view message) = 0;
};

// Installs the sink (nullptr restores the stderr one) and returns the previous.
t_errorsink *SetErrorSink(t_errorsink *sink);

// A modal error box captioned " Ошибка" (RussianUI) or " Error".
void ShowError(std::string_view message);
// The text of the last failed system request, set by the platform layer that
// made it (for example GIO's error message), else strerror(errno); trailing
// blanks, control characters and full stops removed; shown with ShowError.
void ShowLastOSError();
void SetLastOSErrorText(std::string_view text);
// The text ShowLastOSError would show.
[[nodiscard]] std::string LastOSErrorText();

// The version of the program file at path (the note the build puts into each
// program file), count components from 1 to 4; empty when the file has no
// version note, "0.0..." when it cannot be read.
[[nodiscard]] std::string GetFileVersionText(const std::string &path, int count);
// "Quillet " followed by the running program's version as major.minor.
[[nodiscard]] std::string ApplicationTitle();

// Keyboard-layout bracket around a clipboard copy; no-ops on this platform,
// callable in the order save, activate, restore.
void SaveKeyboardLayout();
void ActivateRussianKeyboardLayout();
void RestoreKeyboardLayout();

} // namespace quillet
