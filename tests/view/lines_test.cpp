/*
 * Checks how text given to a t_textcontrol is cut into lines and links, and what that leaves in
 * its list of blocks. The view tests share a fixture: they add text through AddLines, AddLineList
 * or AddLinkedText, then read the blocks back for text, kind, font and rectangle. Spacings go in
 * as device pixels while the rectangles come out in logical units, 15 to a pixel, so the expected
 * positions are products of 15. ScanLink is also driven directly, without a view, in a loop that
 * walks a line segment by segment.
 */
#include "support/view_fakes.h"
#include "view/link_detection.h"
#include "view/text_control.h"

#include <gtest/gtest.h>

namespace quillet {
namespace {

    using test::t_fakewindow;

    struct LinesTest : ::testing::Test {
        LinesTest()
        {
            view.Font = { "DejaVu Sans", 9, clWindowText, 0 };
            view.Clear();
        }
        std::vector<std::string> Texts()
        {
            std::vector<std::string> texts;
            for (std::size_t i = 0; i < view.Blocks().Count(); ++i)
                texts.emplace_back(view.Blocks().Item(i).Text);
            return texts;
        }
        // Declared before the view, which takes its address: members are built in this order and
        // destroyed in reverse, so the window outlives the view.
        t_fakewindow window;
        t_textcontrol view { &window };
    };

    TEST_F(LinesTest, TextIsSplitAtEveryKindOfLineEnd)
    {
        struct Row {
            const char *name;
            std::string text;
            std::vector<std::string> lines;
        };
        // The NUL row passes its length, 3, because a plain literal would already be cut to "a" on
        // its way into std::string. The row of line ends alone expects no items: a blank line
        // never becomes a block.
        const Row rows[] = {
            { "CR, LF and CR LF", "a\rb\nc\r\nd", { "a", "b", "c", "d" } },
            { "a final line end adds nothing", "a\r\n", { "a" } },
            { "NUL ends the text", std::string("a\0b", 3), { "a" } },
            { "LF CR is two line ends", "a\n\rb", { "a", "b" } },
            { "only line ends", "\r\n\r\n", {} },
            { "empty", "", {} },
        };
        for (const Row &row : rows) {
            SCOPED_TRACE(row.name);
            view.Clear();
            view.AddLines(0, 0, row.text, 0, false);
            EXPECT_EQ(Texts(), row.lines);
        }
    }

    TEST_F(LinesTest, BlankLinesWidenTheGapAboveTheNextLine)
    {
        view.AddText(0, 0, "top");
        // The lines are "a", two blank ones and "b", so the gap above "b" is 3 + 2 * 12 = 27
        // pixels, or 405 units. The blank line after "b" has no next line to widen and leaves no
        // block, which keeps the count at three.
        view.AddLines(0, 20, "a\r\n\r\n\r\nb\r\n\r\n", 3, false);
        ASSERT_EQ(view.Blocks().Count(), 3u);
        const t_rect &a = view.Blocks().Item(1).ItemRect;
        const t_rect &b = view.Blocks().Item(2).ItemRect;
        EXPECT_EQ(a.Top, 330 + 300); // the first gap
        // The line gap plus two heights of "I" (12 pixels each).
        EXPECT_EQ(b.Top - a.Bottom, (3 + 24) * 15);
    }

    TEST_F(LinesTest, ALineListSetsTheScrollBarsOnce)
    {
        // Drops what the fixture's own setup may have logged, so that the count below belongs to
        // the list alone.
        window.Ranges.clear();
        view.AddLineList(0, 0, { "one", "", "two", "three" }, 0, true);
        // Three lines are added, but the ranges are set as for one change. Setting them after each
        // line would log more than two.
        EXPECT_EQ(window.Ranges.size(), 2u); // one vertical, one horizontal
        EXPECT_FALSE(view.AddingLines());
        EXPECT_EQ(Texts(), (std::vector<std::string> { "one", "two", "three" }));
    }

    // A list of lines stops, saying so, once the document is over its budget
    // or near the coordinate limit; a line list and a text stop alike.
    TEST_F(LinesTest, ListsStopWhenTheDocumentIsFull)
    {
        struct Row {
            const char *name;
            std::size_t budget;
            int spacing; // of a second line above the list, device pixels
            bool whole;
            std::size_t items;
        };
        // In the last row the spacing is kMaxCoordinate / 16 pixels of 15 units each, which puts
        // "second" at about 15/16 of the limit. The item counts are the two lines above the list
        // plus "a", "b", "c" and "d", or those two alone when both calls are turned away.
        const Row rows[] = {
            { "room for all", SIZE_MAX, 0, true, 6 },
            { "no budget: none of the list", 0, 0, false, 2 },
            { "near the coordinate limit", SIZE_MAX, kMaxCoordinate / 16, false, 2 },
        };
        for (const Row &row : rows) {
            SCOPED_TRACE(row.name);
            view.Clear();
            // The rows share one view, so the budget is opened up again before the two lines go in
            // and narrowed only once they are there. Full() is then judged with both present.
            view.MemoryBudget = SIZE_MAX;
            view.AddText(0, 0, "first");
            view.AddText(0, row.spacing, "second");
            view.MemoryBudget = row.budget;
            EXPECT_EQ(view.Full(), !row.whole);
            EXPECT_EQ(view.AddLines(0, 0, "a\r\nb\r\nc", 0, true), row.whole);
            EXPECT_EQ(view.AddLineList(0, 0, { "d" }, 0, false), row.whole);
            EXPECT_EQ(view.Blocks().Count(), row.items);
        }
    }

    TEST_F(LinesTest, LinksBecomeRunsOfTheirOwnInTheLinkLook)
    {
        view.SetTextStyle(0x00AA00, fsItalic);
        view.AddLinkedText(0, 0, "see www.a.b, mail x@y");
        struct Expected {
            const char *text;
            t_itemkind kind;
        };
        // The comma ends the web address and falls to the plain run after it, together with the
        // word that follows.
        const Expected expected[] = {
            { "see ", ikPlain },
            { "www.a.b", ikUrl },
            { ", mail ", ikPlain },
            { "x@y", ikMail },
        };
        ASSERT_EQ(view.Blocks().Count(), 4u);
        for (std::size_t i = 0; i < 4; ++i) {
            SCOPED_TRACE(expected[i].text);
            const t_block &run = view.Blocks().Item(i);
            EXPECT_EQ(run.Text, expected[i].text);
            EXPECT_EQ(run.ItemKind, expected[i].kind);
            if (expected[i].kind == ikPlain) {
                EXPECT_EQ(run.RunFont->TextColor, 0x00AA00u);
                EXPECT_EQ(run.RunFont->Style, unsigned(fsItalic));
            } else {
                // The link look replaces the colour but only adds the underline, so the italic set
                // before the call is still there.
                EXPECT_EQ(run.RunFont->TextColor, view.LinkColor);
                EXPECT_EQ(run.RunFont->Style, unsigned(fsItalic | fsUnderline));
            }
            if (i > 0) {
                // The runs touch, each starting where the one before it ends, so a split line has
                // no gaps.
                EXPECT_EQ(run.ItemRect.Left, view.Blocks().Item(i - 1).ItemRect.Right);
            }
        }
        // The link look must not stay behind in the view's font, or text added later would take it
        // on.
        EXPECT_EQ(view.Font.Color, 0x00AA00u);
        EXPECT_EQ(view.Font.Style, unsigned(fsItalic));
    }

    TEST(ScanLink, CutsLinesIntoPlainTextAndAddresses)
    {
        struct Row {
            const char *name;
            const char *lower;
            // The int is the kind ScanLink returns: 0 for plain text, 1 for a web address, 2 for a
            // mail address.
            std::vector<std::pair<std::string, int>> segments;
        };
        const Row rows[] = {
            { "upper case found through the lower copy", "http://x", { { "http://x", 1 } } },
            { "address at the start", "a@b", { { "a@b", 2 } } },
            { "lone at sign", "@b", { { "@b", 0 } } },
            { "a web address keeps ';' and ':'", "www.a;x:y z",
                { { "www.a;x:y", 1 }, { " z", 0 } } },
            { "an address ends at ';'", "a@b;x", { { "a@b", 2 }, { ";x", 0 } } },
            { "a trailing full stop stays", "ftp://h. ", { { "ftp://h.", 1 }, { " ", 0 } } },
            { "prefixes in order", "xhttps://s", { { "x", 0 }, { "https://s", 1 } } },
            { "address after a separator", "to:a@b", { { "to:", 0 }, { "a@b", 2 } } },
            { "Cyrillic is no separator", "\xEF\xF0\xE8@b", { { "\xEF\xF0\xE8@b", 2 } } },
            // The line as it is, not lowered, gives the same segments.
            { "capital prefixes", "HTTPS://S x", { { "HTTPS://S", 1 }, { " x", 0 } } },
            { "mixed case after text", "xWwW.A b", { { "x", 0 }, { "WwW.A", 1 }, { " b", 0 } } },
            { "Cyrillic capitals", "\xCF\xD0@B", { { "\xCF\xD0@B", 2 } } },
        };
        for (const Row &row : rows) {
            SCOPED_TRACE(row.name);
            const std::string_view lower = row.lower;
            std::vector<std::pair<std::string, int>> segments;
            // Positions count from 1, and ScanLink moves this one just past the segment it found.
            // For "to:a@b" it goes from 1 to 4 with kind 0, then from 4 to 7 with kind 2, which
            // ends the loop; hence the start - 1 in substr.
            int position = 1;
            while (position <= static_cast<int>(lower.size())) {
                const int start = position;
                const int kind = ScanLink(lower, start, position);
                // A scan that did not move forward would repeat this loop for ever, so it stops
                // the test at once.
                ASSERT_GT(position, start);
                segments.emplace_back(std::string(lower.substr(start - 1, position - start)), kind);
            }
            EXPECT_EQ(segments, row.segments);
        }
    }

    TEST_F(LinesTest, ALinkIsShownInItsOwnCase)
    {
        view.AddLinkedText(0, 0, "HTTP://X");
        ASSERT_EQ(view.Blocks().Count(), 1u);
        // Capitals do not hide the link, and the block keeps the text as it was given, not a
        // lowered copy.
        EXPECT_EQ(view.Blocks().Item(0).Text, "HTTP://X");
        EXPECT_EQ(view.Blocks().Item(0).ItemKind, ikUrl);
    }

    TEST_F(LinesTest, ALongLineOfShortPlainSegmentsBecomesOneRun)
    {
        std::string line;
        for (int i = 0; i < 20000; ++i)
            line += " @";
        line += " www.x.y";
        view.AddLinkedText(0, 0, line);
        ASSERT_EQ(view.Blocks().Count(), 2u);
        // 20000 times " @" is 40000 characters, and the space before "www" is one more. A lone at
        // sign is plain, so all of it has to be joined into one run.
        EXPECT_EQ(view.Blocks().Item(0).Length(), 40001);
        EXPECT_EQ(view.Blocks().Item(0).ItemKind, ikPlain);
        EXPECT_EQ(view.Blocks().Item(1).Text, "www.x.y");
    }

} // namespace
} // namespace quillet
