#pragma once

// The message file as it is stored, for the source window: its lines, each
// shown as Windows-1251 text in which nothing is interpreted and every byte
// that does not print shows visibly.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quillet {

// One stored line (without its line end) as shown: a TAB becomes spaces up
// to the next column of 8; another control byte shows as ^@ ... ^_, DEL as
// ^?; a UTF-8 sequence of a character Windows-1251 has is that character;
// any other byte of 0x80 or more shows as <XX> (two hexadecimal digits).
[[nodiscard]] std::string SourceLineText(std::string_view line);

// The stored file's lines one block after another: a line ends at LF, and a
// CR right before the LF belongs to the line end (a CR elsewhere is a control
// byte of the line). A line longer than kMaxLineBytes goes on in the next
// line, so that no line of a hostile file costs the view seconds to measure
// and paint. The file must outlive the reader.
class t_sourcelines {
public:
    static constexpr std::size_t kMaxLineBytes = std::size_t { 64 } * 1024;

    explicit t_sourcelines(std::string_view file)
        : m_file(file)
    {
    }

    [[nodiscard]] bool AtEnd() const { return m_at >= m_file.size(); }
    // The next lines as shown, at most maxLines of them; none at the end.
    [[nodiscard]] std::vector<std::string> Take(std::size_t maxLines);
    // The share of the file read so far, 0 ... 1.
    [[nodiscard]] double Progress() const;

private:
    std::string_view m_file;
    std::size_t m_at = 0;
};

} // namespace quillet
