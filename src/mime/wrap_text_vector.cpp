// WrapText, fast: the rule of WrapTextPlain (part_content.cpp) taken a stretch
// at a time, with the same result. tests/mime holds the two together on
// random inputs and the corpus.
//
// Speed notes, referred to by number at the loops:
// 1. On a line, the first width - column bytes cannot end in a break (the
//    column stays within width), so they are passed whole up to a line end,
//    found with a vector scan.
// 2. Past that, the bytes up to the next space, comma or line end (a vector
//    scan again) are passed whole; only there is the break decided.
// 3. The text is copied out in one piece between the breaks, into an output
//    sized ahead: a body its mailer has wrapped already is one copy.

#include "mime/part_content.h"
#include "text/byte_scan_vector.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace quillet {

namespace {

    // The output appended to a string reserved ahead: its pages are touched
    // once, by the bytes written, and never filled with zeros first.
    class t_output {
    public:
        explicit t_output(std::size_t expected) { m_text.reserve(expected); }
        void Put(const char *from, const char *to)
        {
            m_text.append(from, static_cast<std::size_t>(to - from));
        }
        void PutLineBreak() { m_text.append("\r\n", 2); }
        std::string Take() { return std::move(m_text); }

    private:
        std::string m_text;
    };

} // namespace

std::string WrapText(std::string_view text, int width)
{
    t_output result(text.size() + text.size() / 32 + 16);
    const char *p = text.data();
    const char *const end = p + text.size();
    // The input from here on is copied out only where a break goes in, and
    // at the end (speed note 3).
    const char *pending = p;
    std::int64_t column = 0;
    while (p < end) {
        // Bytes that leave the column within width: speed note 1.
        const std::int64_t room = std::max<std::int64_t>(0, width - column);
        const char *const safeEnd = end - p > room ? p + room : end;
        const char *lineEnd = FindLineEnd(p, safeEnd);
        if (lineEnd < safeEnd) {
            column = 0;
            p = lineEnd + 1;
            continue;
        }
        column += safeEnd - p;
        p = safeEnd;
        if (p == end)
            break;
        // Past width: up to the next place where a break is decided (speed
        // note 2).
        const char *stop = FindFirstOf<'\r', '\n', ' ', ','>(p, end);
        if (stop == end)
            break;
        if (*stop == '\r' || *stop == '\n') {
            column = 0;
        } else {
            column += stop + 1 - p;
            if (stop + 1 < end && stop[1] != '\r' && stop[1] != '\n' && stop[1] != ' ') {
                result.Put(pending, stop + 1);
                result.PutLineBreak();
                pending = stop + 1;
                column = 0;
            }
        }
        p = stop + 1;
    }
    result.Put(pending, end);
    return result.Take();
}

} // namespace quillet
