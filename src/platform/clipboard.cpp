/*
 * Drops the CR of each CR LF pair, then passes the text on as UTF-16.
 */
#include "platform/clipboard.h"

#include "platform/cp1251.h"

namespace quillet {

void t_clipboard::SetText(std::string_view cp1251)
{
    std::string text;
    text.reserve(cp1251.size());
    for (std::size_t i = 0; i < cp1251.size(); ++i) {
        // The length test keeps a final CR from reading past the end.
        if (cp1251[i] == '\r' && i + 1 < cp1251.size() && cp1251[i + 1] == '\n')
            continue;
        text.push_back(cp1251[i]);
    }
    SetUnicodeText(Cp1251ToUtf16(text));
}

} // namespace quillet
