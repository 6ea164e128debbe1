// The control's scrolling, keys, mouse and popup menu over a recording window
// (client area 400 x 300 pixels unless a test says otherwise; 9-point lines
// are 12 pixels high).

#include "platform/cp1251.h"
#include "support/view_fakes.h"
#include "view/text_control.h"

#include <gtest/gtest.h>

namespace quillet {
namespace {

    using test::t_fakeclipboard;
    using test::t_fakewindow;
    using test::t_testpicture;

    // GoogleTest builds a new fixture for each test, so no scroll position, zoom or selection
    // carries over between them. The window is declared before the view because the view holds a
    // pointer to it: members are built in this order and destroyed in reverse, so the pointer
    // stays valid for the view's whole life.
    struct ControlTest : ::testing::Test {
        ControlTest() { view.Font = { "DejaVu Sans", 9, clWindowText, 0 }; }
        // Clears first, so a test that calls it in a loop begins each round with a fresh document.
        // With zero spacing the lines touch, and the document is 10 + 12 * count + 10 pixels high
        // with its margins: 1220 pixels for 100 lines.
        void AddLines(int count)
        {
            view.Clear();
            for (int i = 0; i < count; ++i)
                view.AddText(0, 0, "line " + std::to_string(i));
        }
        t_fakewindow window;
        t_textcontrol view { &window };
    };

    TEST_F(ControlTest, StartsWithItsDocumentedValues)
    {
        // A separate control, because the fixture's view already has its font changed and a window
        // attached. Without a window the client size falls back to the 185 x 41 checked below.
        t_textcontrol fresh;
        EXPECT_EQ(fresh.ScrollBars, 3);
        EXPECT_EQ(fresh.BorderStyle, 1);
        EXPECT_EQ(fresh.TopMargin, 10);
        EXPECT_EQ(fresh.LeftMargin, 20);
        EXPECT_EQ(fresh.BottomMargin, 10);
        EXPECT_EQ(fresh.RightMargin, 10);
        EXPECT_EQ(fresh.Zoom(), 100);
        EXPECT_EQ(fresh.Color, clWindow);
        EXPECT_EQ(fresh.LinkColor, 0x800000u);
        EXPECT_FALSE(fresh.TabStop);
        EXPECT_FALSE(fresh.ZoomLocked);
        EXPECT_FALSE(fresh.AskPrintDialog);
        EXPECT_EQ(fresh.PrintTitle, "text");
        EXPECT_EQ(fresh.OwnerMenuCount, 0);
        EXPECT_EQ(fresh.ClickedItem(), nullptr);
        EXPECT_EQ(fresh.ClientSize(), (t_point { 185, 41 }));
        EXPECT_EQ(fresh.ScrollX(), 0);
        EXPECT_EQ(fresh.ScrollY(), 0);
        EXPECT_EQ(fresh.Blocks().Count(), 0u);
    }

    TEST_F(ControlTest, PageDownMovesTheClientHeightLessTenPixels)
    {
        AddLines(100);
        view.KeyDown(vkNext, ssNone);
        // The client height is 300, and 10 pixels are held back so that a strip of the old page
        // stays in sight: 300 - 10 = 290.
        EXPECT_EQ(view.ScrollY(), 290);
        ASSERT_FALSE(window.Scrolls.empty());
        // The window is told how far to move its contents, which is opposite in sign to the change
        // in position: going down 290 shifts the picture up by 290.
        EXPECT_EQ(window.Scrolls.back(), (t_point { 0, -290 }));
        // Shift does not stop the paging keys, unlike the zoom and letter keys, which check their
        // modifiers.
        view.KeyDown(vkPrior, ssShift);
        EXPECT_EQ(view.ScrollY(), 0);
    }

    TEST_F(ControlTest, ArrowsMoveByTheLineStep)
    {
        AddLines(100);
        view.KeyDown(vkDown, ssNone);
        // Ctrl neither blocks the arrow nor enlarges its step, so two presses give 2 * 12 = 24.
        view.KeyDown(vkDown, ssCtrl);
        EXPECT_EQ(view.ScrollY(), 24);
        view.KeyDown(vkUp, ssNone);
        EXPECT_EQ(view.ScrollY(), 12);
        view.MouseWheel(-120);
        EXPECT_EQ(view.ScrollY(), 24);
        // The size of the wheel movement does not multiply the step. A delta of 360 goes up a
        // single line, from 24 to 12; three lines would have ended at 0.
        view.MouseWheel(360);
        EXPECT_EQ(view.ScrollY(), 12);
    }

    // The arrow step comes from the height of text runs, so a document made of pictures alone
    // leaves it at zero. Paging depends on the client height instead and still works. Ten pictures
    // of 100 pixels with gaps of 10 are far higher than the view, so the arrow is not being held
    // back by the end of the document.
    TEST_F(ControlTest, ArrowsDoNothingWithoutTextRuns)
    {
        view.Clear();
        for (int i = 0; i < 10; ++i)
            view.AddPicture(0, 10, t_testpicture(100, 100), 0);
        view.KeyDown(vkDown, ssNone);
        EXPECT_EQ(view.ScrollY(), 0);
        view.KeyDown(vkNext, ssNone);
        EXPECT_EQ(view.ScrollY(), 290);
    }

    TEST_F(ControlTest, EndReachesTheLastPageAtEveryZoom)
    {
        // 300 lines are 3620 pixels at 100 % and still about 905 at 25 %, so the document stays
        // higher than the 300-pixel view and the expected position is positive at small zooms too.
        AddLines(300);
        for (int zoom : kZoomSteps) {
            SCOPED_TRACE(zoom);
            view.SetZoom(zoom);
            // The extent is converted at the current zoom and one pixel is added, the same extra
            // pixel that the other scrolling tests count. At 100 % this gives 3621, so the last
            // position is 3321. It has to be computed after SetZoom, since the conversion changes
            // with the zoom.
            const int total = view.ViewCanvas().LogicalToDeviceY(view.Blocks().ExtentHeight) + 1;
            view.KeyDown(vkEnd, ssNone);
            EXPECT_EQ(view.ScrollY(), total - 300);
            view.KeyDown(vkHome, ssNone);
            EXPECT_EQ(view.ScrollY(), 0);
            view.VerticalScroll(scBottom);
            EXPECT_EQ(view.ScrollY(), total - 300);
        }
    }

    // Three lines need 10 + 36 + 10 = 56 pixels, so the document height less the client height is
    // negative. The limit must then be taken as 0, or these requests would scroll to a negative
    // position or past the text.
    TEST_F(ControlTest, ADocumentShorterThanTheViewCannotScroll)
    {
        AddLines(3);
        for (t_scrollcode code : { scLineDown, scPageDown, scBottom, scThumbTrack }) {
            SCOPED_TRACE(static_cast<int>(code));
            // The 50 matters for the thumb request, which asks for that position outright and must
            // be clamped like the relative moves.
            view.VerticalScroll(code, 50);
            EXPECT_EQ(view.ScrollY(), 0);
        }
    }

    // A Windows scroll message carries just 16 bits of position, while the tracking position asked
    // from the window is not cut that way. The position passed in is therefore a fallback for when
    // the window has none to give. Both 123 and 7 lie below the limit of 921, so clamping does not
    // blur which one was used.
    TEST_F(ControlTest, ThumbRequestsPreferTheTrackingPosition)
    {
        AddLines(100);
        window.HasTrack = true;
        window.Track = 123;
        view.VerticalScroll(scThumbTrack, 7);
        EXPECT_EQ(view.ScrollY(), 123);
        window.HasTrack = false;
        view.VerticalScroll(scThumbPosition, 7);
        EXPECT_EQ(view.ScrollY(), 7);
    }

    TEST_F(ControlTest, HorizontalStepsAreTheWidthOfW)
    {
        view.Clear();
        view.AddText(0, 0, std::string(200, 'x'));
        view.KeyDown(vkRight, ssNone);
        EXPECT_EQ(view.ScrollX(), 6);
        view.HorizontalScroll(scPageDown);
        // The page is the client width less ten pixels, 400 - 10 = 390, added to the 6 already
        // scrolled.
        EXPECT_EQ(view.ScrollX(), 6 + 390);
        view.HorizontalScroll(scBottom);
        // 20 + 1200 + 10 pixels wide, plus one.
        EXPECT_EQ(view.ScrollX(), 1231 - 400);
        view.KeyDown(vkLeft, ssNone);
        EXPECT_EQ(view.ScrollX(), 1231 - 406);
    }

    TEST_F(ControlTest, ScrollBarsFollowTheExtentAndPosition)
    {
        AddLines(100);
        view.KeyDown(vkNext, ssNone);
        // Guards the index below: with fewer than two records the unsigned subtraction would wrap
        // round.
        ASSERT_GE(window.Ranges.size(), 2u);
        // The vertical bar is set just before the last record of an update, so it is found one
        // place from the end.
        const auto &vertical = window.Ranges[window.Ranges.size() - 2];
        EXPECT_EQ(vertical.Bar, t_scrollbar::Vertical);
        // The maximum is the bare extent, without the extra pixel. Windows treats the range as
        // inclusive, so the thumb can reach 1220 - 300 + 1 = 921, which equals the 1221 - 300 that
        // the scrolling code allows.
        EXPECT_EQ(vertical.Max, 10 + 1200 + 10);
        EXPECT_EQ(vertical.Page, 300);
        EXPECT_EQ(vertical.Position, 290);
        view.ScrollBars = 0;
        // Drops the records from the key press above, so that whatever is left after the call
        // comes from the call itself.
        window.Ranges.clear();
        view.SyncScrollBars();
        EXPECT_TRUE(window.Ranges.empty());
    }

    TEST_F(ControlTest, ResizingClampsThePositionToTheNewClientSize)
    {
        AddLines(30); // 380 pixels
        view.KeyDown(vkEnd, ssNone);
        EXPECT_EQ(view.ScrollY(), 381 - 300);
        // The new height exceeds the document's 381 pixels, so the old position of 81 is no longer
        // allowed. Resize has to be called for the view to take up the size set here.
        window.Size = { 400, 500 };
        view.Resize();
        EXPECT_EQ(view.ScrollY(), 0);
    }

    // One key press and the state expected after it, beginning at 100 % with nothing selected. The
    // copies field counts writes to the clipboard, so 0 means that its former contents survive.
    struct KeyRow {
        const char *name;
        t_virtualkey key;
        t_shiftstate shift;
        int zoom;
        bool selected;
        int copies;
    };

    TEST_F(ControlTest, TheKeyTableActsOnlyWithItsModifiers)
    {
        // Modifiers must match exactly: an extra Shift, or a mouse button held down, which travels
        // in the same shift state, turns a shortcut off.
        const KeyRow rows[] = {
            { "Ctrl+A selects all", vkA, ssCtrl, 100, true, 0 },
            { "Ctrl+Shift+A does not", vkA, ssCtrl | ssShift, 100, false, 0 },
            { "Ctrl+C with nothing selected leaves the clipboard", vkC, ssCtrl, 100, false, 0 },
            { "Ctrl+Shift+C copies nothing", vkC, ssCtrl | ssShift, 100, false, 0 },
            { "Ctrl+C with a button held copies nothing", vkC, ssCtrl | ssLeft, 100, false, 0 },
            { "numeric plus zooms in", vkAdd, ssNone, 150, false, 0 },
            { "the '=' key zooms in", vkOemPlus, ssNone, 150, false, 0 },
            { "Shift+'=' is '+' and does not zoom", vkOemPlus, ssShift, 100, false, 0 },
            { "numeric minus zooms out", vkSubtract, ssNone, 75, false, 0 },
            { "the '-' key zooms out", vkOemMinus, ssNone, 75, false, 0 },
            { "Ctrl+'-' does not zoom", vkOemMinus, ssCtrl, 100, false, 0 },
            { "numeric multiply is full size", vkMultiply, ssNone, 100, false, 0 },
        };
        for (const KeyRow &row : rows) {
            SCOPED_TRACE(row.name);
            // Rebuilding the document also returns the zoom to 100 and drops the selection, and
            // the rows rely on this. Otherwise the second row expecting 150 would begin at 150 and
            // step beyond it.
            AddLines(2);
            t_fakeclipboard clipboard;
            view.Clipboard = &clipboard;
            view.KeyDown(row.key, row.shift);
            EXPECT_EQ(view.Zoom(), row.zoom);
            EXPECT_EQ(!view.SelectionEmpty(), row.selected);
            EXPECT_EQ(clipboard.Sets, row.copies);
            // The clipboard object ends with this round of the loop, so the view must let go of
            // its pointer first.
            view.Clipboard = nullptr;
        }
    }

    TEST_F(ControlTest, ZoomKeysDoNothingWhileZoomIsLocked)
    {
        AddLines(2);
        view.ZoomLocked = true;
        view.KeyDown(vkAdd, ssNone);
        view.KeyDown(vkOemMinus, ssNone);
        EXPECT_EQ(view.Zoom(), 100);
        view.ZoomLocked = false;
        // Starts away from 100 %, because there the full-size key would change nothing whether it
        // was locked or not.
        view.SetZoom(500);
        view.ZoomLocked = true;
        view.KeyDown(vkMultiply, ssNone);
        EXPECT_EQ(view.Zoom(), 500);
    }

    TEST_F(ControlTest, ALeftPressStartsASelectionAndEveryPressSetsTheClickedItem)
    {
        AddLines(3);
        // The clicked item is compared by address, which holds because the document does not
        // change during the test.
        const t_block *second = &view.Blocks().Item(1);
        // Line 1 lies from 22 to 34 pixels, from 20 pixels across.
        view.MouseDown(t_mousebutton::Left, ssLeft, 25, 25);
        EXPECT_EQ(view.ClickedItem(), second);
        // Pixels become logical units at 15 to the pixel: 25 * 15 = 375. A plain left press puts
        // anchor and caret on the same point, which makes an empty selection.
        EXPECT_EQ(view.Blocks().AnchorPoint, (t_point { 375, 375 }));
        EXPECT_EQ(view.Blocks().CaretPoint, (t_point { 375, 375 }));
        EXPECT_TRUE(window.Focused);

        // A value that no press here would produce, so any press that restarts the selection shows
        // up. The right, Shift and double presses that follow must leave it alone while still
        // updating the clicked item.
        view.Blocks().CaretPoint = { 900, 900 };
        view.MouseDown(t_mousebutton::Right, ssRight, 25, 13);
        EXPECT_EQ(view.ClickedItem(), &view.Blocks().Item(0));
        EXPECT_EQ(view.Blocks().CaretPoint, (t_point { 900, 900 }));
        view.MouseDown(t_mousebutton::Left, ssLeft | ssShift, 25, 25);
        EXPECT_EQ(view.Blocks().CaretPoint, (t_point { 900, 900 }));
        view.MouseDown(t_mousebutton::Left, ssLeft | ssDouble, 25, 25);
        EXPECT_EQ(view.Blocks().CaretPoint, (t_point { 900, 900 }));
        EXPECT_EQ(view.ClickedItem(), second);
        // The three lines end at 10 + 36 = 46 pixels, so this point lies below them. A press on
        // empty space must clear the clicked item rather than keep the last one.
        view.MouseDown(t_mousebutton::Left, ssLeft, 300, 200);
        EXPECT_EQ(view.ClickedItem(), nullptr);
    }

    TEST_F(ControlTest, ADoubleClickReachesTheOwnerWithTheClickedItem)
    {
        AddLines(1);
        const t_block *seen = nullptr;
        view.OnDblClick = [&seen](t_textcontrol &c) { seen = c.ClickedItem(); };
        // The press comes first because it records the item; the double-click event carries no
        // position and the owner reads what the press left behind.
        view.MouseDown(t_mousebutton::Left, ssLeft | ssDouble, 25, 15);
        view.DblClick();
        EXPECT_EQ(seen, &view.Blocks().Item(0));
    }

    TEST_F(ControlTest, DraggingBelowTheViewScrollsALinePerMoveAndExtendsTheSelection)
    {
        AddLines(100);
        view.MouseDown(t_mousebutton::Left, ssLeft, 20, 20);
        window.Invalidations.clear();
        // Ten pixels below the 300-pixel client area. Each such move scrolls one line of 12
        // pixels, however far outside the pointer is.
        view.MouseMove(ssLeft, 30, 310);
        EXPECT_EQ(view.ScrollY(), 12);
        view.MouseMove(ssLeft, 30, 320);
        EXPECT_EQ(view.ScrollY(), 24);
        // The view scrolls before the point is converted, so the new offset of 24 counts: (320 +
        // 24) * 15 = 5160. Converting first would leave the caret a line behind the pointer.
        EXPECT_EQ(view.Blocks().CaretPoint, (t_point { 450, (320 + 24) * 15 }));
        // The band between the last two positions, three lines up and down.
        ASSERT_FALSE(window.Invalidations.empty());
        const auto &band = window.Invalidations.back();
        EXPECT_FALSE(band.Whole);
        EXPECT_FALSE(band.Erase);
        EXPECT_EQ(band.Area, (t_rect { 0, 310 - 36, 400, 320 + 36 }));
        // The drag began at the left margin on the first line, which spans 10 to 22 pixels, so the
        // selected text opens with that line's first letters.
        EXPECT_EQ(view.GetSelectedText().substr(0, 4), "line");
    }

    TEST_F(ControlTest, MovingWithoutTheButtonOnlyRemembersThePosition)
    {
        AddLines(100);
        view.MouseMove(ssNone, 30, 100);
        EXPECT_TRUE(view.SelectionEmpty());
        // Nothing may be repainted as a selection band. A whole-window record can still be there
        // from before the move.
        EXPECT_TRUE(window.Invalidations.empty() || window.Invalidations.back().Whole);
    }

    TEST_F(ControlTest, ThePopupMenuHoldsTheOwnersItemsThenTheOwnOnes)
    {
        // The language flag is global to the program, so it is saved here and put back at the end
        // for the tests that follow.
        const bool russian = RussianUI;
        RussianUI = false;
        AddLines(2);
        view.OwnerMenuCount = 3;
        // The owner is called once for each index below OwnerMenuCount and fills in the item it is
        // handed. A caption of "-" stands for a separator.
        view.OnAddMenu = [](t_textcontrol &, int i, t_menuitem &item) {
            item.Caption = i == 1 ? "-" : "owner " + std::to_string(i);
        };
        const std::vector<t_menuitem> &menu = view.PopupMenu();
        std::vector<std::string> captions;
        std::vector<int> tags;
        for (const t_menuitem &item : menu) {
            captions.push_back(item.Caption);
            tags.push_back(item.Tag);
        }
        EXPECT_EQ(captions,
            (std::vector<std::string> { "owner 0", "-", "owner 2", "Copy\tCtrl+C", "Zoom in\t+",
                "Zoom out\t-", "Zoom 100%\t*", "Print\tCtrl+P", "-", "Select all\tCtrl+A" }));
        // Tags identify the view's own commands and do not follow the menu order: Select all is 2
        // but comes last. Owner items and separators carry 0.
        EXPECT_EQ(tags, (std::vector<int> { 0, 0, 0, 1, 3, 4, 5, 6, 0, 2 }));
        view.OnAddMenu = nullptr;
        // OwnerMenuCount is still 3 here, yet without a callback no blank owner items appear and
        // just the seven own ones remain.
        EXPECT_EQ(view.PopupMenu().size(), 7u);
        RussianUI = russian;
    }

    TEST_F(ControlTest, ThePopupMenuSpeaksRussianUnderARussianLocale)
    {
        const bool russian = RussianUI;
        RussianUI = true;
        const std::vector<t_menuitem> &menu = view.PopupMenu();
        ASSERT_EQ(menu.size(), 7u);
        // Captions are kept in code page 1251 and this source is UTF-8, so each is converted
        // before comparing. Index 5 is the separator.
        EXPECT_EQ(Cp1251ToUtf8(menu[0].Caption), "Копировать\tCtrl+C");
        EXPECT_EQ(Cp1251ToUtf8(menu[1].Caption), "Увеличить\t+");
        EXPECT_EQ(Cp1251ToUtf8(menu[2].Caption), "Уменьшить\t-");
        EXPECT_EQ(Cp1251ToUtf8(menu[3].Caption), "Масштаб 100%\t*");
        EXPECT_EQ(Cp1251ToUtf8(menu[4].Caption), "Печать\tCtrl+P");
        EXPECT_EQ(Cp1251ToUtf8(menu[6].Caption), "Выделить все\tCtrl+A");
        RussianUI = russian;
    }

    TEST_F(ControlTest, PopupItemsAreEnabledByTheSelectionAndTheZoom)
    {
        struct Row {
            const char *name;
            int zoom;
            bool locked;
            bool selected;
            std::vector<bool> enabled; // Copy, in, out, 100%, Print, -, Select all
        };
        const Row rows[] = {
            { "plain", 100, false, false, { false, true, true, true, true, true, true } },
            { "selected", 100, false, true, { true, true, true, true, true, true, true } },
            { "at 2000 %", 2000, false, false, { false, false, true, true, true, true, true } },
            { "at 25 %", 25, false, false, { false, true, false, true, true, true, true } },
            { "locked", 100, true, false, { false, false, false, true, true, true, true } },
        };
        for (const Row &row : rows) {
            SCOPED_TRACE(row.name);
            // Also clears the selection left by the row before; otherwise Copy would be enabled in
            // the row after "selected".
            AddLines(2);
            view.SetZoom(row.zoom);
            // Locking greys the two zoom steps, while the 100% item stays enabled.
            view.ZoomLocked = row.locked;
            if (row.selected)
                view.SelectAll();
            std::vector<bool> enabled;
            for (const t_menuitem &item : view.PopupMenu())
                enabled.push_back(item.Enabled);
            EXPECT_EQ(enabled, row.enabled);
            view.ZoomLocked = false;
        }
    }

    TEST_F(ControlTest, PopupItemsActByTheirTag)
    {
        AddLines(2);
        t_fakeclipboard clipboard;
        view.Clipboard = &clipboard;
        int printed = 0;
        view.PrintJob = [&printed](t_textcontrol &) { ++printed; };
        // Fetches the menu anew for each click, so the items reflect the state left by the
        // previous command, and runs the handler of the item with that tag.
        auto click = [this](int tag) {
            for (t_menuitem &item : view.PopupMenu())
                if (item.Tag == tag && item.OnClick)
                    item.OnClick();
        };
        // Select all has to come before Copy, which needs a selection to put anything on the
        // clipboard.
        click(2);
        EXPECT_FALSE(view.SelectionEmpty());
        click(1);
        // The clipboard receives UTF-16 with a bare "\n" between lines, whereas GetSelectedText in
        // the windowless test below joins them with "\r\n".
        EXPECT_EQ(clipboard.Text, u"line 0\nline 1");
        click(3);
        EXPECT_EQ(view.Zoom(), 150);
        // Two steps down from 150 pass through 100 and end at 75.
        click(4);
        click(4);
        EXPECT_EQ(view.Zoom(), 75);
        click(5);
        EXPECT_EQ(view.Zoom(), 100);
        click(6);
        EXPECT_EQ(printed, 1);
    }

    TEST(WindowlessControl, BuildsTheSameDocumentWithoutTouchingScrollBars)
    {
        t_textcontrol view;
        view.Font = { "DejaVu Sans", 9, clWindowText, 0 };
        view.Clear();
        view.AddLines(0, 20, "one\r\ntwo", 0, true);
        view.SelectAll();
        EXPECT_EQ(view.GetSelectedText(), "one\r\ntwo");
        // 10 + 24 + 10 pixels and one more in a client area 41 pixels high.
        view.KeyDown(vkNext, ssNone);
        // The whole document is 45 pixels, so the limit is 45 - 41 = 4. A page would be 41 - 10 =
        // 31 and is cut to that limit. The spacing of 20 asked for above adds nothing, since the
        // first item sits at the top margin.
        EXPECT_EQ(view.ScrollY(), 4);
    }

    TEST_F(ControlTest, ThePlatformsMouseHandlersRunBeforeTheViewsOwn)
    {
        AddLines(3);
        std::vector<std::string> seen;
        view.OnMouseDown = [&seen](t_textcontrol &c, t_mousebutton, t_shiftstate, int, int) {
            seen.push_back(c.ClickedItem() ? "item" : "none");
        };
        view.OnMouseMove = [&seen](t_textcontrol &c, t_shiftstate, int, int) {
            seen.push_back(c.SelectionEmpty() ? "empty" : "selected");
        };
        view.MouseDown(t_mousebutton::Left, ssLeft, 25, 15);
        view.MouseMove(ssLeft, 60, 30);
        view.MouseDown(t_mousebutton::Left, ssLeft, 25, 15);
        // Each handler sees the state from before its event: no item at the first press, no
        // selection at the move that creates one, and at the second press the item left by the
        // first.
        EXPECT_EQ(seen, (std::vector<std::string> { "none", "empty", "item" }));
    }

} // namespace
} // namespace quillet
