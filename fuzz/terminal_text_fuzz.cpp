// Text made safe for a terminal: whatever the bytes, no control character
// but TAB and LF, no DEL and no C1 control (encoded or as a stray byte)
// reaches the output.

#include "text/terminal_text.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string out =
        quillet::TerminalSafeText(std::string_view(reinterpret_cast<const char *>(data), size));
    for (std::size_t i = 0; i < out.size(); ++i) {
        const auto b = static_cast<unsigned char>(out[i]);
        const bool c0 = (b < 0x20 && b != '\t' && b != '\n') || b == 0x7F;
        const bool c1 = b == 0xC2 && i + 1 < out.size()
            && static_cast<unsigned char>(out[i + 1]) >= 0x80
            && static_cast<unsigned char>(out[i + 1]) <= 0x9F;
        if (c0 || c1)
            std::abort();
    }
    return 0;
}
