/*
 * Renders stored bytes as visible text for a source display. t_sourcelines keeps a position in the
 * file and moves it forward with each Take, passing each raw line through SourceLineText.
 */
#include "app/message_source.h"

#include "platform/cp1251.h"

namespace quillet {

std::string SourceLineText(std::string_view line)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(line.size());
    std::size_t column = 0;
    std::size_t i = 0;
    while (i < line.size()) {
        const auto b = static_cast<unsigned char>(line[i]);
        const std::size_t before = out.size();
        if (b == '\t') {
            // From column 3 this adds 5 spaces, from column 8 a full 8.
            out.append(8 - column % 8, ' ');
            ++i;
        } else if (b < 0x20 || b == 0x7F) {
            out += '^';
            // Adding '@' (0x40) gives the caret letter: byte 0x01 shows as ^A.
            out += b == 0x7F ? '?' : static_cast<char>(b + '@');
            ++i;
        } else if (b < 0x80) {
            out += static_cast<char>(b);
            ++i;
        } else {
            std::size_t next = i;
            const char32_t c = NextUtf8(line.data(), line.size(), next);
            // C1 controls and malformed sequences show as bytes.
            const char shown = c != kBadUtf8 && c >= 0xA0 ? UnicodeToCp1251(c) : '?';
            // A real question mark is ASCII and was handled above, so '?' here can only mean that
            // there is no character to show. Then just one byte is consumed and the next is tried
            // afresh.
            if (shown != '?') {
                out += shown;
                i = next;
            } else {
                out += '<';
                out += kHex[b >> 4];
                out += kHex[b & 15];
                out += '>';
                ++i;
            }
        }
        // Columns count what was written, so <XX> moves the next tab stop by 4.
        column += out.size() - before;
    }
    return out;
}

std::vector<std::string> t_sourcelines::Take(std::size_t maxLines)
{
    std::vector<std::string> lines;
    while (lines.size() < maxLines && !AtEnd()) {
        std::size_t end = m_file.find('\n', m_at);
        std::size_t next = end == std::string_view::npos ? m_file.size() : end + 1;
        if (end == std::string_view::npos)
            end = m_file.size();
        else if (end > m_at && m_file[end - 1] == '\r')
            --end;
        if (end - m_at > kMaxLineBytes) {
            end = m_at + kMaxLineBytes;
            // The rest of the line starts the next one; no byte is skipped at the cut.
            next = end;
        }
        lines.push_back(SourceLineText(m_file.substr(m_at, end - m_at)));
        m_at = next;
    }
    return lines;
}

double t_sourcelines::Progress() const
{
    // An empty file counts as fully read, which also avoids dividing by zero.
    return m_file.empty() ? 1.0 : static_cast<double>(m_at) / static_cast<double>(m_file.size());
}

} // namespace quillet
