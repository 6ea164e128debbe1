/*
 * Checks that TerminalSafeText turns control characters into visible text, so that a terminal
 * shows them and does not obey them. Tabs, line feeds and ordinary UTF-8 pass unchanged.
 */
#include "text/terminal_text.h"

#include <gtest/gtest.h>

#include <string>

namespace quillet {
namespace {

    TEST(TerminalText, ControlCharactersBecomeVisiblePlaceholders)
    {
        struct Row {
            const char *name;
            std::string in;
            std::string out;
        };
        // Literals are split after "\x9b" because a hex escape would swallow the "2" that follows.
        // C1 controls show as a code point when encoded in UTF-8 and as a bare byte when stray;
        // U+00A0, just past the range, stays.
        const Row rows[] = {
            { "plain text, tabs and line ends stay", "a\tb\nв ж 😀\n", "a\tb\nв ж 😀\n" },
            { "OSC 52 writes no clipboard", "\x1b]52;c;ZXZpbA==\x07", "^[]52;c;ZXZpbA==^G" },
            { "OSC 0 sets no title", "\x1b]0;owned\x1b\\", "^[]0;owned^[\\" },
            { "CSI 2J clears nothing", "\x1b[2J\x1b[H", "^[[2J^[[H" },
            { "NUL, CR, backspace and DEL", std::string("a\0b\rc\bd\x7f", 8), "a^@b^Mc^Hd^?" },
            { "the C1 range after conversion",
                "\xc2\x9b"
                "2J\xc2\x80\xc2\x9f\xc2\xa0",
                "<U+009B>2J<U+0080><U+009F>\xc2\xa0" },
            { "stray C1 bytes of no sequence",
                "\x9b"
                "2J \xe2\x9b",
                "<9B>2J \xe2<9B>" },
            { "other broken UTF-8 stays", "\xff\xc3(", "\xff\xc3(" },
            { "empty", "", "" },
        };
        for (const Row &row : rows) {
            SCOPED_TRACE(row.name);
            EXPECT_EQ(TerminalSafeText(row.in), row.out);
        }
    }

    // Every C0 control in caret notation: the letter is the control's code
    // plus 64.
    TEST(TerminalText, CaretNotationCoversTheWholeC0Range)
    {
        for (int c = 0; c < 32; ++c) {
            SCOPED_TRACE(c);
            const std::string in(1, static_cast<char>(c));
            // Escape, for example, is 27, and 27 + 64 = 91 is "[", so it shows as "^[".
            const std::string expected =
                c == '\t' || c == '\n' ? in : std::string { '^', static_cast<char>(c + 64) };
            EXPECT_EQ(TerminalSafeText(in), expected);
        }
    }

} // namespace
} // namespace quillet
