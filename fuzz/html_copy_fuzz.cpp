// The HTML copy's bytes: meta headers neutralised and the policy placed, for
// any HTML a message may hold. Taking out the policy and the "x-" marks gives
// the input back.

#include "app/temp_copy.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    std::string_view html(reinterpret_cast<const char *>(data), size);
    const std::string neutralised = quillet::NeutraliseMetaHeaders(html);
    if (neutralised.size() < html.size() || (neutralised.size() - html.size()) % 2 != 0)
        __builtin_trap();
    const std::string bytes = quillet::HtmlCopyBytes(html);
    if (html.substr(0, 3) == "\xEF\xBB\xBF")
        html.remove_prefix(3);
    const std::size_t policy = bytes.find(quillet::kHtmlCopyPolicy);
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") != 0 || policy == std::string::npos
        || bytes.size() < 3 + quillet::kHtmlCopyPolicy.size() + html.size())
        __builtin_trap();
    return 0;
}
