#include "app/mailto_uri.h"

#include "app/shell_x.h"
#include "platform/cp1251.h"

namespace quillet {

namespace {

    bool Unreserved(char c)
    {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')
            || c == '-' || c == '.' || c == '_' || c == '~';
    }

    // RFC 6068 "some-delims" that may stand unencoded in an address or a
    // field value; "," is left out of the address, where it would separate a
    // second recipient.
    constexpr std::string_view kAddressKeep = "!$'()*+;:@";
    constexpr std::string_view kValueKeep = "!$'()*+,;:@";

} // namespace

std::string PercentEncode(std::string_view utf8, std::string_view keep)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(utf8.size());
    for (char c : utf8) {
        if (Unreserved(c) || keep.find(c) != std::string_view::npos) {
            out.push_back(c);
            continue;
        }
        const auto b = static_cast<unsigned char>(c);
        out.push_back('%');
        out.push_back(kHex[b >> 4]);
        out.push_back(kHex[b & 15]);
    }
    return out;
}

std::string MailtoUri(std::string_view address, std::string_view subject)
{
    const t_mailaddress split = SplitMailAddress(address);
    return "mailto:" + PercentEncode(Cp1251ToUtf8(split.Address), kAddressKeep)
        + "?subject=" + PercentEncode(Cp1251ToUtf8(subject), kValueKeep);
}

} // namespace quillet
