#include "platform/clipboard.h"

#include "platform/cp1251.h"

namespace quillet {

void t_clipboard::SetText(std::string_view cp1251)
{
    SetUnicodeText(Cp1251ToUtf16(cp1251));
}

} // namespace quillet
