// Body wrapping at 76 columns, then link detection over every wrapped line.

#include "mime/part_content.h"
#include "text/text_helpers.h"
#include "view/link_detection.h"
#include "view/text_control.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace quillet;

// Cuts the wrapped text at each CR LF and, on a lower-cased copy of each line, calls ScanLink from
// one segment's end to the next, aborting if a call does not move forward.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string wrapped =
        WrapText(std::string_view(reinterpret_cast<const char *>(data), size), 76);
    std::size_t lineStart = 0;
    // The last line has no CR LF: its end is the text's size, so adding 2 puts lineStart past it
    // and ends the loop.
    while (lineStart <= wrapped.size()) {
        std::size_t lineEnd = wrapped.find("\r\n", lineStart);
        if (lineEnd == std::string::npos)
            lineEnd = wrapped.size();
        std::string lower = wrapped.substr(lineStart, lineEnd - lineStart);
        for (char &c : lower)
            c = LowerChar1251(c);
        const int length = static_cast<int>(lower.size());
        // Positions count from 1, so a start equal to length is still a character to scan.
        for (int start = 1; start <= length;) {
            int position = start;
            (void)ScanLink(lower, start, position);
            if (position <= start)
                std::abort(); // every segment must advance the scan
            start = position;
        }
        lineStart = lineEnd + 2;
    }
    return 0;
}
