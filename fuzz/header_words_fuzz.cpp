// Encoded words (and the charsets behind them) in a header value.

#include "codec/header_words.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    (void)quillet::DecodeHeaderWords(std::string_view(reinterpret_cast<const char *>(data), size));
    return 0;
}
