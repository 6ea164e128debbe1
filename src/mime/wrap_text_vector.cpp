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
// 4. Lines no longer than width cannot hold a break, so they are passed by
//    the line ends alone: 64 bytes at a time, each CR and LF a bit of a mask,
//    the distance between consecutive ones compared with width. A body
//    wrapped by its mailer costs a few instructions a line, with no
//    mispredicted scan ends; only a longer line is taken stretch by stretch.

#include "mime/part_content.h"
#include "text/byte_scan_vector.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <emmintrin.h>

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

    // The CR and LF bytes among the 16 at p, as a mask.
    inline std::uint64_t LineEndBits(const char *p)
    {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(
            _mm_cmpeq_epi8(v, _mm_set1_epi8('\r')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\n'))))));
    }

    // The start of the first line of [p, end) longer than width bytes, p
    // being the start of a line, or end when there is none.
    const char *FindLongLine(const char *p, const char *end, std::int64_t width)
    {
        const char *lineStart = p;
        // Speed note 4.
        for (; end - p >= 64; p += 64) {
            std::uint64_t bits = LineEndBits(p) | (LineEndBits(p + 16) << 16)
                | (LineEndBits(p + 32) << 32) | (LineEndBits(p + 48) << 48);
            for (; bits != 0; bits &= bits - 1) {
                const char *const lineEnd = p + __builtin_ctzll(bits);
                if (lineEnd - lineStart > width)
                    return lineStart;
                lineStart = lineEnd + 1;
            }
            if (p + 64 - lineStart > width)
                return lineStart;
        }
        for (; p < end; ++p) {
            if (*p == '\r' || *p == '\n') {
                if (p - lineStart > width)
                    return lineStart;
                lineStart = p + 1;
            }
        }
        return end - lineStart > width ? lineStart : end;
    }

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
    // True after a line end (not after a break that goes in: the rest of a
    // line that long is seldom short).
    bool lineStart = true;
    while (p < end) {
        if (lineStart) {
            // Speed note 4.
            p = FindLongLine(p, end, width);
            if (p == end)
                break;
            lineStart = false;
        }
        // Bytes that leave the column within width: speed note 1.
        const std::int64_t room = std::max<std::int64_t>(0, width - column);
        const char *const safeEnd = end - p > room ? p + room : end;
        const char *lineEnd = FindLineEnd(p, safeEnd);
        if (lineEnd < safeEnd) {
            column = 0;
            lineStart = true;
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
            lineStart = true;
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
