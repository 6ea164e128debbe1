#pragma once

// The system clipboard as the view uses it: plain text only. The platform's
// clipboard carries Unicode, so Windows-1251 text is converted on the way;
// its line ends are LF alone, as Linux programs expect.

#include <string>
#include <string_view>

namespace quillet {

class t_clipboard {
public:
    virtual ~t_clipboard() = default;
    // Replaces the clipboard's content by the text (UTF-16).
    virtual void SetUnicodeText(std::u16string_view text) = 0;

    // Puts Windows-1251 text on the clipboard, converted to Unicode, every
    // CR LF as LF (a CR alone stays).
    void SetText(std::string_view cp1251);
};

} // namespace quillet
