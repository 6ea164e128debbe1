/*
 * Passes messages and questions to the installed sink with a caption chosen by RussianUI, and
 * keeps the reason of the last failed system request. SetLastOSErrorText stores that reason;
 * ShowLastOSError gets it through LastOSErrorText, which turns to errno when none was stored.
 */
#include "app/error_box.h"

#include "platform/cp1251.h"
#include "platform/desktop_values.h"

#include <cerrno>
#include <cstring>
#include <optional>

namespace quillet {

namespace {

    // No value means nothing was stored; a stored empty text still wins over errno.
    std::optional<std::string> g_lastOSError;

    // Trailing blanks, control characters and full stops go.
    std::string TrimErrorText(std::string text)
    {
        // Without the cast, letters from 0x80 up would be negative where char is signed, and be
        // trimmed as blanks.
        while (
            !text.empty() && (static_cast<unsigned char>(text.back()) <= ' ' || text.back() == '.'))
            text.pop_back();
        return text;
    }

} // namespace

void ShowError(std::string_view message)
{
    // " Ошибка" in Windows-1251.
    static constexpr char kRussianCaption[] = " \xCE\xF8\xE8\xE1\xEA\xE0";
    ErrorSink().ShowError(RussianUI ? kRussianCaption : " Error", message);
}

bool AskYesNo(std::string_view question)
{
    // " Подтверждение" in Windows-1251.
    static constexpr char kRussianCaption[] =
        " \xCF\xEE\xE4\xF2\xE2\xE5\xF0\xE6\xE4\xE5\xED\xE8\xE5";
    return ErrorSink().Ask(RussianUI ? kRussianCaption : " Confirm", question);
}

void SetLastOSErrorText(std::string_view text)
{
    g_lastOSError = std::string(text);
}

std::string LastOSErrorText(std::size_t limit)
{
    std::string text = g_lastOSError ? *g_lastOSError : Utf8ToCp1251(std::strerror(errno));
    // Cut first, then trimmed: with limit 5, "Disk full" becomes "Disk " and then "Disk".
    if (text.size() > limit)
        text.resize(limit);
    return TrimErrorText(std::move(text));
}

void ShowLastOSError()
{
    ShowError(LastOSErrorText());
}

} // namespace quillet
