#include "app/error_box.h"

#include "platform/cp1251.h"
#include "platform/desktop_values.h"

#include <cerrno>
#include <cstring>
#include <optional>

namespace quillet {

namespace {

    std::optional<std::string> g_lastOSError;

    // Trailing blanks, control characters and full stops go.
    std::string TrimErrorText(std::string text)
    {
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

void SetLastOSErrorText(std::string_view text)
{
    g_lastOSError = std::string(text);
}

std::string LastOSErrorText()
{
    std::string text = g_lastOSError ? *g_lastOSError : Utf8ToCp1251(std::strerror(errno));
    if (text.size() > 256)
        text.resize(256);
    return TrimErrorText(std::move(text));
}

void ShowLastOSError()
{
    ShowError(LastOSErrorText());
}

} // namespace quillet
