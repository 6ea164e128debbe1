#include "codec/charsets.h"

#include <cerrno>
#include <iconv.h>

namespace quillet {

namespace {

    constexpr std::string_view kReplacement = "\xEF\xBF\xBD"; // U+FFFD

    // A plain charset label: letters, digits and "-_.:()"; anything else
    // (iconv's "//" suffixes, blanks) is no label.
    bool PlainLabel(std::string_view label)
    {
        if (label.empty() || label.size() > 64)
            return false;
        for (char c : label) {
            const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')
                || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.' || c == ':'
                || c == '(' || c == ')';
            if (!ok)
                return false;
        }
        return true;
    }

} // namespace

bool ConvertToUtf8(std::string_view charset, std::string_view text, std::string &out)
{
    if (!PlainLabel(charset))
        return false;
    const std::string label(charset);
    iconv_t cd = ::iconv_open("UTF-8", label.c_str());
    // iconv_open fails with (iconv_t)-1.
    if (cd == reinterpret_cast<iconv_t>(-1)) // NOLINT(performance-no-int-to-ptr)
        return false;
    std::string result;
    result.reserve(text.size() + text.size() / 2);
    char buffer[4096];
    // iconv does not write through its input pointer.
    char *in = const_cast<char *>(text.data());
    std::size_t left = text.size();
    while (left > 0) {
        char *to = buffer;
        std::size_t room = sizeof buffer;
        const std::size_t done = ::iconv(cd, &in, &left, &to, &room);
        const int error = done == static_cast<std::size_t>(-1) ? errno : 0;
        result.append(buffer, static_cast<std::size_t>(to - buffer));
        if (error == EILSEQ) {
            // One byte of a bad sequence goes; the state starts again.
            result += kReplacement;
            ++in;
            --left;
            ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
        } else if (error == EINVAL) {
            // A sequence cut off by the end.
            result += kReplacement;
            break;
        } else if (error != 0 && error != E2BIG) {
            break;
        }
    }
    // The shift back to the initial state, for stateful charsets.
    char *to = buffer;
    std::size_t room = sizeof buffer;
    ::iconv(cd, nullptr, nullptr, &to, &room);
    result.append(buffer, static_cast<std::size_t>(to - buffer));
    ::iconv_close(cd);
    out = std::move(result);
    return true;
}

} // namespace quillet
