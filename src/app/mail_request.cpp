#include "app/mail_request.h"

#include "platform/cp1251.h"
#include "text/text_helpers.h"

namespace quillet {

t_mailaddress SplitMailAddress(std::string_view text)
{
    const std::size_t lt = text.rfind('<');
    const std::size_t gt = text.rfind('>');
    // The brackets must hold at least four characters.
    if (lt == std::string_view::npos || gt == std::string_view::npos || gt < lt + 5)
        return { std::string(text), std::string(text) };
    t_mailaddress result;
    result.Address = std::string(text.substr(lt + 1, gt - lt - 1));
    if (lt == 0) {
        result.Name = result.Address;
        return result;
    }
    result.Name = TrimCharSet(text.substr(0, lt), t_byteset::Range(1, 32) | t_byteset("\""));
    if (result.Name.empty())
        result.Name = result.Address;
    return result;
}

namespace {

    std::string EscapeForRequest(std::string_view s)
    {
        return PercentEncode(s,
            [](unsigned char b) { return b < 32 || b == '%' || b == '&' || b == '?' || b == '#'; });
    }

} // namespace

std::string MailRequestText(std::string_view address, std::string_view subject)
{
    const t_mailaddress split = SplitMailAddress(address);
    const std::string name = RemoveCharSet(split.Name, t_byteset("?"));
    return "mailto:" + EscapeForRequest(name) + " <" + EscapeForRequest(split.Address)
        + ">?subject=" + EscapeForRequest(subject);
}

namespace {

    bool Unreserved(unsigned char b)
    {
        return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9')
            || b == '-' || b == '.' || b == '_' || b == '~';
    }

    // RFC 6068 "some-delims" stand unencoded; "," is encoded in the address,
    // where it would separate a second recipient.
    std::string EncodeForUri(std::string_view utf8, std::string_view keep)
    {
        return PercentEncode(utf8, [keep](unsigned char b) {
            return !Unreserved(b) && keep.find(static_cast<char>(b)) == std::string_view::npos;
        });
    }

    // Each run of CR and LF becomes one blank: a mail program may take an
    // encoded line break for the end of a header field.
    std::string OneLine(std::string_view text)
    {
        std::string out;
        out.reserve(text.size());
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] != '\r' && text[i] != '\n') {
                out.push_back(text[i]);
                continue;
            }
            out.push_back(' ');
            while (i + 1 < text.size() && (text[i + 1] == '\r' || text[i + 1] == '\n'))
                ++i;
        }
        return out;
    }

} // namespace

std::string MailtoUri(std::string_view address, std::string_view subject)
{
    const t_mailaddress split = SplitMailAddress(address);
    return "mailto:" + EncodeForUri(Cp1251ToUtf8(OneLine(split.Address)), "!$'()*+;:@")
        + "?subject=" + EncodeForUri(Cp1251ToUtf8(OneLine(subject)), "!$'()*+,;:@");
}

} // namespace quillet
