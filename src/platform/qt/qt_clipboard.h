#pragma once

// The clipboard of the running QGuiApplication.

#include "platform/clipboard.h"

namespace quillet {

class t_qtclipboard : public t_clipboard {
public:
    void SetUnicodeText(std::u16string_view text) override;
};

} // namespace quillet
