#include "text/terminal_text.h"

#include "platform/cp1251.h"

namespace quillet {

namespace {

    // The prefix brings the opening bracket and the closing one is added here: "<U+00" with 0x9B
    // gives "<U+009B>".
    void AppendHex(std::string &out, const char *prefix, unsigned char b)
    {
        constexpr char kHex[] = "0123456789ABCDEF";
        out += prefix;
        out.push_back(kHex[b >> 4]);
        out.push_back(kHex[b & 15]);
        out.push_back('>');
    }

} // namespace

std::string TerminalSafeText(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    // The loop has no step of its own: NextUtf8 advances i, and start keeps where the sequence
    // began.
    for (std::size_t i = 0; i < utf8.size();) {
        const std::size_t start = i;
        const char32_t c = NextUtf8(utf8.data(), utf8.size(), i);
        if ((c < 0x20 && c != '\t' && c != '\n') || c == 0x7F) {
            out.push_back('^');
            out.push_back(static_cast<char>(c ^ 0x40)); // ESC is "^[", DEL "^?"
        } else if (c >= 0x80 && c <= 0x9F) {
            AppendHex(out, "<U+00", static_cast<unsigned char>(c));
        } else if (c == kBadUtf8) {
            // All bytes consumed by the failed decode are handled singly, so none is lost.
            for (std::size_t k = start; k < i; ++k) {
                const auto b = static_cast<unsigned char>(utf8[k]);
                if (b >= 0x80 && b <= 0x9F)
                    AppendHex(out, "<", b);
                else
                    out.push_back(static_cast<char>(b));
            }
        } else {
            out.append(utf8.substr(start, i - start));
        }
    }
    return out;
}

} // namespace quillet
