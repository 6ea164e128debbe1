// HTML bodies to text.

#include "text/html_to_text.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

// Discards the converted text, so only a crash, a hang or an escaping exception fails a run.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    (void)quillet::HtmlToText(std::string_view(reinterpret_cast<const char *>(data), size));
    return 0;
}
