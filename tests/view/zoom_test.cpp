/*
 * Checks what a zoom change does to a text control's document, on a fake window with characters of
 * known size. Runs are placed in logical units and the scroll position is in pixels, so a change
 * should leave the first alone and scale the second. Two things give way: a run that touches its
 * neighbour follows that run's newly measured width, and a scroll position beyond the new extent
 * is clamped. A cleared view is at 100 percent, where the expected figures start.
 */
#include "support/view_fakes.h"
#include "view/text_control.h"

#include <gtest/gtest.h>

namespace quillet {
namespace {

    using test::t_fakewindow;

    TEST(ZoomStep, WalksTheTenLevelsAndStopsAtTheEnds)
    {
        struct Row {
            const char *name;
            int from;
            t_zoomdirection direction;
            int to;
        };
        // A value between two levels goes to the next one in the given direction: 120 becomes 150
        // going up and 100 going down. A direction that is neither up nor down gives the lowest
        // level, wherever it starts.
        const Row rows[] = {
            { "up from 100", 100, t_zoomdirection::Up, 150 },
            { "up from 150", 150, t_zoomdirection::Up, 200 },
            { "up from 200", 200, t_zoomdirection::Up, 500 },
            { "up from 500", 500, t_zoomdirection::Up, 1000 },
            { "up from 1500", 1500, t_zoomdirection::Up, 2000 },
            { "up stays at 2000", 2000, t_zoomdirection::Up, 2000 },
            { "down from 100", 100, t_zoomdirection::Down, 75 },
            { "down from 50", 50, t_zoomdirection::Down, 25 },
            { "down stays at 25", 25, t_zoomdirection::Down, 25 },
            { "up from 120", 120, t_zoomdirection::Up, 150 },
            { "down from 120", 120, t_zoomdirection::Down, 100 },
            { "any other direction", 500, t_zoomdirection::Other, 25 },
        };
        for (const Row &row : rows) {
            SCOPED_TRACE(row.name);
            EXPECT_EQ(ZoomStep(row.from, row.direction), row.to);
        }
    }

    struct ZoomTest : ::testing::Test {
        ZoomTest()
        {
            view.Font = { "DejaVu Sans", 9, clWindowText, 0 };
            view.Clear();
        }
        // Must stay before view, which keeps to this window from its construction on.
        t_fakewindow window;
        t_textcontrol view { &window };
    };

    TEST_F(ZoomTest, WritingZoomClampsTo25And2000)
    {
        view.SetZoom(10);
        EXPECT_EQ(view.Zoom(), 25);
        view.SetZoom(5000);
        EXPECT_EQ(view.Zoom(), 2000);
    }

    TEST_F(ZoomTest, WritingTheCurrentZoomRepaintsNothing)
    {
        view.AddText(0, 0, "a");
        window.Invalidations.clear();
        // The view is already at 100 after Clear, so this is no change and must ask for no
        // repaint.
        view.SetZoom(100);
        EXPECT_TRUE(window.Invalidations.empty());
        view.SetZoom(150);
        ASSERT_FALSE(window.Invalidations.empty());
        EXPECT_TRUE(window.Invalidations.back().Whole);
        EXPECT_TRUE(window.Invalidations.back().Erase);
    }

    TEST_F(ZoomTest, ZoomingInAndOutKeepsLeftsAndBottomsWhileTouchingRunsFollow)
    {
        view.AddText(0, 0, "subject");
        view.AddText(0, 0, "sender");
        view.AddLine(-20, "(date)");
        view.AddText(0, 20, "plain ");
        view.SetTextStyle(0x800000, fsUnderline);
        view.AddLine(0, "www.link");
        view.SetTextStyle(clWindowText, 0);
        view.AddLine(0, " tail");
        std::vector<t_rect> before;
        for (std::size_t i = 0; i < view.Blocks().Count(); ++i)
            before.push_back(view.Blocks().Item(i).ItemRect);
        // The round trip measures the runs twice. Both kinds are present, the date behind a gap
        // and the link and tail that touch, so a rounding error left over from 200 would show in a
        // Left or Bottom.
        view.SetZoom(200);
        view.SetZoom(100);
        for (std::size_t i = 0; i < before.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(view.Blocks().Item(i).ItemRect.Bottom, before[i].Bottom);
            EXPECT_EQ(view.Blocks().Item(i).ItemRect.Left, before[i].Left);
        }
    }

    TEST_F(ZoomTest, RunsThatTouchStayTouchingAtEveryZoom)
    {
        view.AddText(0, 0, "see ");
        view.SetTextStyle(0x800000, fsUnderline);
        view.AddLine(0, "www.a.b");
        view.SetTextStyle(clWindowText, 0);
        view.AddLine(0, ", more");
        // The zoom is not reset between levels, so a drift would add up. Widths do change: at 25
        // percent a character takes 2 pixels of 60 units, so "see " ends at 300 + 4 * 120 = 780
        // instead of 660, and the link must start there.
        for (int zoom : kZoomSteps) {
            SCOPED_TRACE(zoom);
            view.SetZoom(zoom);
            t_blocks &b = view.Blocks();
            ASSERT_EQ(b.Count(), 3u);
            EXPECT_EQ(b.Item(1).ItemRect.Left, b.Item(0).ItemRect.Right);
            EXPECT_EQ(b.Item(2).ItemRect.Left, b.Item(1).ItemRect.Right);
            EXPECT_EQ(b.Item(0).ItemRect.Left, 300);
        }
    }

    TEST_F(ZoomTest, ARunPlacedWithAGapKeepsItsLogicalPosition)
    {
        view.AddText(0, 0, "sender");
        view.AddLine(-20, "(date)");
        // Unlike a touching run, one behind a gap is not tied to the right edge of the run before
        // it.
        const int left = view.Blocks().Item(1).ItemRect.Left;
        view.SetZoom(500);
        EXPECT_EQ(view.Blocks().Item(1).ItemRect.Left, left);
    }

    TEST_F(ZoomTest, TextAddedAtAZoomIsAsHighOnTheScreenAsAtFullSize)
    {
        view.SetZoom(200);
        view.AddText(0, 0, "a");
        const t_rect &r = view.Blocks().Item(0).ItemRect;
        // At 200 percent a pixel is 7.5 units, so 12 pixels are 90 units, half the height of the
        // same run added at 100.
        EXPECT_EQ(view.ViewCanvas().LogicalToDeviceY(r.Bottom - r.Top), 12);
    }

    TEST_F(ZoomTest, TheSameDocumentPointStaysAtTheTopOfTheView)
    {
        for (int i = 0; i < 200; ++i)
            view.AddText(0, 0, "line of text");
        view.VerticalScroll(scThumbPosition, 200); // logical y 3000
        // The figures below build on this one: 200 pixels are 3000 units, which are 400 pixels at
        // 200 percent and 150 at 75. The document is long enough that clamping plays no part.
        ASSERT_EQ(view.ScrollY(), 200);
        view.SetZoom(200);
        EXPECT_EQ(view.ScrollY(), 400);
        view.SetZoom(75);
        EXPECT_EQ(view.ScrollY(), 150);
    }

    TEST_F(ZoomTest, ZoomingOutClampsTheScrollPositionToTheNewExtent)
    {
        for (int i = 0; i < 40; ++i)
            view.AddText(0, 0, "line");
        view.KeyDown(vkEnd, ssNone);
        // 40 lines of 12 pixels are 480, more than the view's 300, so End has to scroll. Without
        // that the final 0 would prove nothing.
        ASSERT_GT(view.ScrollY(), 0);
        view.SetZoom(25);
        // 40 lines of 3 pixels fit into the 300-pixel view.
        EXPECT_EQ(view.ScrollY(), 0);
    }

    TEST_F(ZoomTest, AnEmptyDocumentHasNoExtentAfterAZoomChange)
    {
        view.SetZoom(200);
        // The first run's offset of 300 and 150 units must not count as extent while there is no
        // run.
        EXPECT_EQ(view.Blocks().ExtentWidth, 0);
        EXPECT_EQ(view.Blocks().ExtentHeight, 0);
        EXPECT_EQ(view.ScrollX(), 0);
        EXPECT_EQ(view.ScrollY(), 0);
    }

    TEST_F(ZoomTest, ClearReturnsToFullSize)
    {
        view.SetZoom(500);
        view.Clear();
        EXPECT_EQ(view.Zoom(), 100);
    }

    TEST_F(ZoomTest, TheSelectionCoversTheSameTextAtEveryZoom)
    {
        view.AddText(0, 0, "abcd");
        view.AddText(0, 0, "efgh");
        view.Blocks().AnchorPoint = { 300 + 45, 200 };
        // The anchor lies in 'a' and the caret in 'f' (390 to 480), and each end moves behind its
        // character. The points are logical and stay put, so the text holds while characters are
        // 90 units wide. At 25 percent they take 120, and 400 would fall into 'e'.
        view.Blocks().CaretPoint = { 300 + 100, 400 };
        const std::string text = view.GetSelectedText();
        ASSERT_EQ(text, "bcd\r\nef");
        // At 25 % and 75 % the plain canvas's characters round to wider
        // logical widths (2 and 5 pixels for 1.5 and 4.5), which moves the
        // boundaries; at the other levels they keep 90 units.
        for (int zoom : { 50, 150, 200, 500, 1000, 1500, 2000, 100 }) {
            SCOPED_TRACE(zoom);
            view.SetZoom(zoom);
            EXPECT_EQ(view.GetSelectedText(), text);
        }
    }

} // namespace
} // namespace quillet
