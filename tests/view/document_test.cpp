// The document's items as the building operations place them, on the plain
// canvas at 96 pixels per inch: a 9-point run is 12 pixels (180 logical
// units) high and 6 pixels (90 units) per character; margins are 20 pixels
// (300 units) on the left and 10 pixels (150 units) on top.

#include "support/view_fakes.h"
#include "view/blocks.h"
#include "view/text_control.h"

#include <gtest/gtest.h>

#include <climits>

namespace quillet {
namespace {

    using test::t_testpicture;

    // Builds on a control without a window, so the positions come from the plain canvas and not
    // from the fonts installed on the machine. At 96 pixels per inch one pixel is 15 logical
    // units, the factor behind the sums in these tests.
    struct DocumentTest : ::testing::Test {
        DocumentTest()
        {
            view.Font = { "DejaVu Sans", 9, clWindowText, 0 };
            view.Clear();
        }
        t_block &Item(std::size_t i) { return view.Blocks().Item(i); }
        t_textcontrol view;
    };

    TEST_F(DocumentTest, FirstTextIsPlacedAtTheTopMarginWhateverItsSpacing)
    {
        // The spacing of 50 separates an item from the one above it and is dropped for the first
        // item, whose top stays at 150.
        view.AddText(0, 50, "abc");
        ASSERT_EQ(view.Blocks().Count(), 1u);
        EXPECT_EQ(Item(0).ItemRect, (t_rect { 300, 150, 570, 330 }));
        EXPECT_EQ(Item(0).Width, 270);
        EXPECT_EQ(Item(0).Length(), 3);
        EXPECT_EQ(Item(0).Text, "abc");
        EXPECT_EQ(view.Blocks().LineStep, 180);
        // The extent is the farthest right and bottom edge plus the right and bottom margins, 10
        // pixels or 150 units each.
        EXPECT_EQ(view.Blocks().ExtentWidth, 570 + 150);
        EXPECT_EQ(view.Blocks().ExtentHeight, 330 + 150);
    }

    TEST_F(DocumentTest, TextOnANewLineFollowsTheLastBottomByItsSpacingAndIndent)
    {
        view.AddText(0, 0, "a");
        view.AddText(10, 20, "b");
        // The indent gives 300 + 10 * 15 = 450 on the left, and the spacing gives 330 + 20 * 15 =
        // 630 on top, counted from the bottom of the first line.
        EXPECT_EQ(Item(1).ItemRect, (t_rect { 450, 630, 540, 810 }));
    }

    // The last item matters as well as the count: later pieces are placed relative to it, so an
    // empty text must not become the new reference point.
    TEST_F(DocumentTest, EmptyTextsAddNothing)
    {
        view.AddText(0, 0, "x");
        t_block *last = view.LastItem();
        view.AddText(0, 0, "");
        view.AddLine(-5, "");
        EXPECT_EQ(view.Blocks().Count(), 1u);
        EXPECT_EQ(view.LastItem(), last);
    }

    // An offset of 0 means directly after the last run. With the same font and colour the text is
    // appended to that run, which widens from one character to two, 2 * 90 = 180 units, and no
    // second font record is made.
    TEST_F(DocumentTest, TouchingTextInTheSameLookMergesIntoOneRun)
    {
        view.AddText(0, 0, "a");
        view.AddLine(0, "b");
        ASSERT_EQ(view.Blocks().Count(), 1u);
        EXPECT_EQ(Item(0).Text, "ab");
        EXPECT_EQ(Item(0).Length(), 2);
        EXPECT_EQ(Item(0).ItemRect.Right, 300 + 180);
        EXPECT_EQ(view.Blocks().FontCount(), 1u);
    }

    TEST_F(DocumentTest, TouchingTextInAnotherColourBecomesAnAdjacentRun)
    {
        view.AddText(0, 0, "a");
        // Affects text added from now on; the run already in the document keeps its own font
        // record. That difference is what stops the merge, although the two runs touch.
        view.SetTextStyle(0x0000FF, 0);
        view.AddLine(0, "b");
        ASSERT_EQ(view.Blocks().Count(), 2u);
        EXPECT_EQ(Item(1).ItemRect.Left, Item(0).ItemRect.Right);
        EXPECT_EQ(Item(1).RunFont->TextColor, 0x0000FFu);
        EXPECT_EQ(view.Blocks().FontCount(), 2u);
    }

    // A negative offset is a gap counted from the right edge of the last item: -20 leaves 20 * 15
    // = 300 units. The tops are lined up, not the baselines, so an 18-point run of 360 units hangs
    // 180 below its 9-point neighbour, and the line step takes the larger height.
    TEST_F(DocumentTest, ANegativeOffsetLeavesAGapAndAlignsToTheTopOfTheRunBefore)
    {
        view.AddText(0, 0, "sender");
        view.Font.Size = 18;
        view.AddLine(-20, "(date)");
        const t_rect &first = Item(0).ItemRect;
        const t_rect &second = Item(1).ItemRect;
        EXPECT_EQ(second.Left, first.Right + 300);
        EXPECT_EQ(second.Top, first.Top);
        // The taller run reaches below the first.
        EXPECT_EQ(second.Bottom, first.Top + 360);
        EXPECT_EQ(view.Blocks().LineStep, 360);
    }

    TEST_F(DocumentTest, APositiveOffsetIsAColumnFromTheLeftMargin)
    {
        view.AddText(0, 0, "abcdef");
        view.AddLine(10, "x");
        // The first text reaches 300 + 6 * 90 = 840, yet the second starts at 450. The column is
        // counted from the margin and is not pushed to the right by what already stands there.
        EXPECT_EQ(Item(1).ItemRect.Left, 300 + 150);
    }

    // An asked height of 0 keeps the picture's own size. Otherwise the width follows in
    // proportion: 300 x 100 asked at 50 becomes 300 * 50 / 100 = 150 pixels wide.
    TEST_F(DocumentTest, PictureSizesFollowTheAskedHeight)
    {
        struct Row {
            const char *name;
            int width, height, asked;
            int pixelsWide, pixelsHigh;
        };
        const Row rows[] = {
            { "own height", 32, 16, 0, 32, 16 },
            { "capped at 500", 1000, 1000, 500, 500, 500 },
            { "wide picture", 300, 100, 50, 150, 50 },
        };
        for (const Row &row : rows) {
            SCOPED_TRACE(row.name);
            view.Clear();
            // Puts a line above the picture so that its spacing counts; as the first item it would
            // sit at the margin. The top is then 330 + 20 * 15 = 630.
            view.AddText(0, 0, "a");
            view.AddPicture(0, 20, t_testpicture(row.width, row.height), row.asked);
            ASSERT_EQ(view.Blocks().Count(), 2u);
            const t_block &p = Item(1);
            EXPECT_EQ(p.BlockType, btPicture);
            EXPECT_EQ(p.ItemRect,
                (t_rect { 300, 330 + 300, 300 + row.pixelsWide * 15, 630 + row.pixelsHigh * 15 }));
            ASSERT_NE(p.Picture, nullptr);
            // The stored picture keeps its own width in pixels. Scaling is expressed by the item's
            // rectangle alone.
            EXPECT_EQ(p.Picture->Width(), row.width);
        }
    }

    TEST_F(DocumentTest, APictureWithoutHeightIsIgnored)
    {
        view.AddText(0, 0, "a");
        view.AddPicture(0, 20, t_testpicture(10, 0), 0);
        // With a height asked for, the width would be scaled by dividing by the picture's height,
        // so a height of 0 has to be turned away before that.
        view.AddPicture(0, 20, t_testpicture(10, 0), 30);
        EXPECT_EQ(view.Blocks().Count(), 1u);
    }

    TEST_F(DocumentTest, APictureOnAnEmptyDocumentIsOneItemAtTheMargins)
    {
        view.AddPicture(0, 20, t_testpicture(16, 16), 0);
        ASSERT_EQ(view.Blocks().Count(), 1u);
        EXPECT_EQ(Item(0).ItemRect, (t_rect { 300, 150, 540, 390 }));
    }

    TEST_F(DocumentTest, APictureAfterTheLastItemIsTopAlignedToItsRight)
    {
        view.AddText(0, 0, "ab");
        // Here a positive number is a gap from the last item's right edge, 4 * 15 = 60 units,
        // unlike AddLine, where it would be a column from the margin.
        view.AddPictureAfter(4, t_testpicture(16, 16), 0);
        EXPECT_EQ(Item(1).ItemRect, (t_rect { 480 + 60, 150, 480 + 60 + 240, 150 + 240 }));
        // The attachment line: icon, then the name 5 pixels after it.
        view.AddLine(-5, "name");
        EXPECT_EQ(Item(2).ItemRect.Left, Item(1).ItemRect.Right + 75);
        EXPECT_EQ(Item(2).ItemRect.Top, 150);
    }

    TEST_F(DocumentTest, TheDocumentKeepsItsOwnCopyOfAPicture)
    {
        {
            t_testpicture picture(8, 4);
            view.AddPicture(0, 0, picture, 0);
        }
        ASSERT_NE(Item(0).Picture, nullptr);
        EXPECT_EQ(Item(0).Picture->Height(), 4);
        EXPECT_EQ(Item(0).Picture->ClassName(), "TTestPicture");
    }

    // The item is already in the list when the copy throws, and it stays there without a picture.
    // The extent is unchanged after the failure, so the scroll range does not grow for something
    // that cannot be drawn.
    TEST_F(DocumentTest, AFailingPictureCopyPropagatesAndLeavesAnEmptyItemThatTakesNoRoom)
    {
        view.AddText(0, 0, "a");
        const int height = view.Blocks().ExtentHeight;
        t_testpicture picture(100, 100);
        picture.FailClone = true;
        EXPECT_THROW(view.AddPicture(0, 20, picture, 0), std::runtime_error);
        ASSERT_EQ(view.Blocks().Count(), 2u);
        EXPECT_EQ(Item(1).Picture, nullptr);
        EXPECT_EQ(view.Blocks().ExtentHeight, height);
    }

    // The lookup has to compare the name as cut. Matching the 40-character name against the stored
    // 32 would never succeed, and each new run would add another record. The use count of 2
    // confirms that both lines share one.
    TEST_F(DocumentTest, ALongFaceNameIsCutTo32Characters)
    {
        view.Font.Name = std::string(40, 'F');
        view.AddText(0, 0, "a");
        view.AddText(0, 0, "b");
        EXPECT_EQ(Item(0).RunFont->Name, std::string(32, 'F'));
        // The cut record is found again for the same font.
        EXPECT_EQ(Item(1).RunFont, Item(0).RunFont);
        EXPECT_EQ(Item(0).RunFont->UseCount, 2);
    }

    TEST_F(DocumentTest, FacesDifferingOnlyInLetterCaseShareOneRecord)
    {
        view.AddText(0, 0, "a");
        view.Font.Name = "DEJAVU sans";
        view.AddText(0, 0, "b");
        EXPECT_EQ(view.Blocks().FontCount(), 1u);
        EXPECT_EQ(Item(1).RunFont, Item(0).RunFont);
    }

    TEST_F(DocumentTest, FontRecordsCaptureTheSizeAsLogicalUnitsAndTheResolution)
    {
        view.AddText(0, 0, "a");
        const t_blockfont &font = *Item(0).RunFont;
        // 9 * 15 = 135, the font size times the logical units per pixel at 96 pixels per inch. The
        // resolution is stored beside it because that factor depends on it.
        EXPECT_EQ(font.Size, 135);
        EXPECT_EQ(font.Resolution, 96);
        EXPECT_EQ(font.Name, "DejaVu Sans");
    }

    TEST_F(DocumentTest, ClearingReleasesEveryFontAndResetsTheSelection)
    {
        view.AddText(0, 0, "a");
        view.SetTextStyle(0x00FF00, fsBold);
        view.AddText(0, 0, "b");
        view.SelectAll();
        view.Clear();
        EXPECT_EQ(view.Blocks().Count(), 0u);
        // Font records are counted by the runs that use them, so removing the runs must leave none
        // behind.
        EXPECT_EQ(view.Blocks().FontCount(), 0u);
        EXPECT_EQ(view.Blocks().AnchorPoint, (t_point {}));
        EXPECT_EQ(view.Blocks().CaretPoint, (t_point {}));
        // An empty document is reduced to its left and top margins, 20 * 15 and 10 * 15, which is
        // where the first item goes.
        EXPECT_EQ(view.Blocks().ExtentWidth, 300);
        EXPECT_EQ(view.Blocks().ExtentHeight, 150);
        EXPECT_EQ(view.LastItem(), nullptr);
    }

    TEST_F(DocumentTest, ItemAtFindsTheFirstItemHoldingThePoint)
    {
        view.AddText(0, 0, "abc");
        view.AddText(0, 0, "def");
        // Rectangles include their left and top edges but not the right and bottom ones. The item
        // spans 300 to 570 and 150 to 330, so 569, 329 is its last point, and row 330 already
        // belongs to the second line. No point can fall into two touching items.
        EXPECT_EQ(view.Blocks().ItemAt({ 300, 150 }), &Item(0));
        EXPECT_EQ(view.Blocks().ItemAt({ 569, 329 }), &Item(0));
        EXPECT_EQ(view.Blocks().ItemAt({ 570, 200 }), nullptr);
        EXPECT_EQ(view.Blocks().ItemAt({ 400, 330 }), &Item(1));
        EXPECT_EQ(view.Blocks().ItemAt({ 299, 400 }), nullptr);
    }

    TEST_F(DocumentTest, TheRowLookupAgreesWithAScanOfAllItems)
    {
        // Lines with pieces beside them and a text moved up by a negative spacing.
        for (int i = 0; i < 60; ++i) {
            // The spacing of -30 pulls a line up by 450 units, above items added before it, so the
            // tops do not simply increase with the index. A lookup that assumed sorted tops would
            // miss such items.
            view.AddText(i % 7, i % 3 == 0 ? -30 : 2, "line");
            if (i % 4 == 0)
                view.AddLine(-10, "aside");
        }
        t_blocks &blocks = view.Blocks();
        // Steps of 97 units with a band of 250 make the bands overlap, and both edges fall at many
        // different places within the 180-unit lines.
        for (int top = 0; top < blocks.ExtentHeight; top += 97) {
            const int bottom = top + 250;
            std::size_t first = 0;
            std::size_t last = 0;
            blocks.CandidateRange(top, bottom, first, last);
            for (std::size_t i = 0; i < blocks.Count(); ++i) {
                const t_rect &r = blocks.Item(i).ItemRect;
                if (r.Top < bottom && r.Bottom > top) {
                    // The range is half-open, and the check goes one way: it may hold items
                    // outside the band, but leaving out one that touches the band would leave it
                    // unpainted or not clickable.
                    EXPECT_TRUE(i >= first && i < last) << "item " << i << " rows " << top;
                }
            }
        }
    }

    // Multiplying INT_MAX by 15 does not fit in an int, and INT_MIN cannot even be negated, so
    // distances must be limited before the arithmetic. Six rounds let each item start from an
    // already extreme position, where a plain addition would overflow next.
    TEST_F(DocumentTest, HugeDistancesSaturateInsteadOfOverflowing)
    {
        for (int i = 0; i < 6; ++i) {
            view.AddText(INT_MAX, INT_MAX, "far");
            view.AddLine(INT_MIN, "after");
            view.AddLine(INT_MAX, "column");
            view.AddPicture(INT_MAX, INT_MAX, t_testpicture(65535, 1), 0);
            view.AddPictureAfter(INT_MAX, t_testpicture(1, 65535), 0);
        }
        // The two ends of the zoom range stretch and shrink the limited coordinates. Selecting,
        // scrolling and painting afterwards send them through the remaining conversions.
        view.SetZoom(2000);
        view.SetZoom(25);
        view.SelectAll();
        EXPECT_FALSE(view.GetSelectedText().empty());
        view.KeyDown(vkEnd, ssNone);
        view.KeyDown(vkRight, ssNone);
        t_plaincanvas canvas;
        view.Paint(canvas, { 0, 0, 100, 100 }, true);
        for (std::size_t i = 0; i < view.Blocks().Count(); ++i) {
            const t_rect &r = Item(i).ItemRect;
            EXPECT_LE(r.Right, kMaxCoordinate);
            EXPECT_LE(r.Bottom, kMaxCoordinate);
            // Offsets can also push an item to the left, so that side has its own bound.
            EXPECT_GE(r.Left, -kMaxCoordinate);
        }
    }

} // namespace
} // namespace quillet
