#pragma once

// The clipboard of the running QGuiApplication, or its primary selection.

#include "platform/clipboard.h"

namespace quillet {

class t_qtclipboard : public t_clipboard {
public:
    // With primary, the text goes to the X11 primary selection (middle-click
    // paste) instead; nothing happens where the platform has none.
    explicit t_qtclipboard(bool primary = false)
        : m_primary(primary)
    {
    }
    void SetUnicodeText(std::u16string_view text) override;

private:
    bool m_primary;
};

} // namespace quillet
