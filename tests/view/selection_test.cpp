// Selection, copying and painting on the plain canvas (9-point runs: 12
// pixels high, 6 pixels or 90 logical units per character).

#include "platform/cp1251.h"
#include "support/view_fakes.h"
#include "view/text_control.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace quillet {
namespace {

    using test::t_fakeclipboard;
    using test::t_fakewindow;
    using test::t_testpicture;

    // Shared setup of the selection and painting tests: a text control on a fake window, with an
    // empty document and a fixed font, so that expected coordinates can be worked out by hand. The
    // first run starts at logical (300, 150), which is pixel (20, 10) at 15 units a pixel. A
    // second AddText(0, 0, ...) starts where the first ends, at y 330.
    struct SelectionTest : ::testing::Test {
        SelectionTest()
        {
            // A run takes the font that is set when it is added, so this comes before any text;
            // another size would shift the coordinates the tests expect.
            view.Font = { "DejaVu Sans", 9, clWindowText, 0 };
            view.Clear();
        }
        // Sets both ends directly on the blocks, in logical document coordinates and without mouse
        // input. The anchor may lie after the caret: the selected text is the same either way.
        void Select(t_point anchor, t_point caret)
        {
            view.Blocks().AnchorPoint = anchor;
            view.Blocks().CaretPoint = caret;
        }
        // Declared before view, which is given its address: members are built in this order and
        // destroyed in reverse, so the window outlives the control.
        t_fakewindow window;
        t_textcontrol view { &window };
    };

    // The vertical tests come first, so a point both above and left counts as above. A line owns
    // the y values above Top up to and including Bottom. Stacked lines share an edge, such as 330
    // for the first two, and a point on it belongs to the upper one only.
    TEST_F(SelectionTest, RegionCodesAreTestedAboveBelowLeftRightInThatOrder)
    {
        const t_rect r { 100, 100, 200, 200 };
        struct Row {
            const char *name;
            t_point p;
            t_region code;
        };
        const Row rows[] = {
            { "on the top edge", { 150, 100 }, rgAbove },
            { "above and left", { 0, 50 }, rgAbove },
            { "on the bottom edge", { 150, 200 }, rgWithin },
            { "below", { 150, 201 }, rgBelow },
            { "left on the line", { 99, 150 }, rgLeft },
            { "right on the line", { 201, 150 }, rgRight },
            { "on the right edge", { 200, 150 }, rgWithin },
        };
        for (const Row &row : rows) {
            SCOPED_TRACE(row.name);
            EXPECT_EQ(RegionOf(r, row.p), row.code);
        }
    }

    TEST_F(SelectionTest, DraggingFromInsideOneCharacterToInsideAnotherCoversTheCharactersBetween)
    {
        view.AddText(0, 0, "abcd"); // Left 300, Top 150, Bottom 330
        // 'a' spans 300 to 390 and 'c' 480 to 570. Each end moves to the right edge of the
        // character it lies in: 345 becomes 390 and 525 becomes 570, which leaves "bc" in both
        // directions.
        const t_point insideA { 300 + 45, 200 };
        const t_point insideC { 300 + 225, 200 };
        Select(insideA, insideC);
        EXPECT_EQ(view.GetSelectedText(), "bc");
        Select(insideC, insideA);
        EXPECT_EQ(view.GetSelectedText(), "bc");
    }

    TEST_F(SelectionTest, DraggingFromBelowTheLastLineSelectsToTheEndOfTheDocument)
    {
        view.AddText(0, 0, "abcd");
        view.AddText(0, 0, "efgh");
        // The anchor's x of 0 is left of the runs, but its y is below them and that decides, so it
        // stands for the end of the document. The caret at 400 lies in 'b' (390 to 480), so the
        // text starts at 'c'.
        Select({ 0, 5000 }, { 300 + 100, 200 });
        EXPECT_EQ(view.GetSelectedText(), "cd\r\nefgh");
    }

    TEST_F(SelectionTest, SelectAllJoinsLinesWithCrLfGapsWithTabAndKeepsBlankLines)
    {
        view.AddText(0, 0, "Subject");
        view.AddText(0, 0, "Sender");
        // The -20 keeps the date on the sender's line behind a gap, which is copied as a tab. The
        // offset of 20 before the body is copied as a blank line.
        view.AddLine(-20, "(01.02.2024 10:00:00)");
        view.AddLines(0, 20, "body\r\n\tindented www.x.y end\r\n\r\nlast", 0, true);
        view.SelectAll();
        EXPECT_EQ(view.GetSelectedText(),
            "Subject\r\nSender\t(01.02.2024 10:00:00)\r\n\r\nbody\r\n\tindented www.x.y "
            "end\r\n\r\nlast");
    }

    TEST_F(SelectionTest, TheSelectionHandedOverInPiecesJoinsToTheSelectedText)
    {
        view.AddText(0, 0, "Subject");
        view.AddText(0, 0, "Sender");
        view.AddLine(-20, "(date)");
        view.AddLines(0, 20, "body\r\n\tindented www.x.y end\r\n\r\nlast line\r\nz", 0, true);
        view.SelectAll();
        const std::string whole = view.GetSelectedText();
        // The sizes run from a handover at the first chance to SIZE_MAX, which no text reaches, so
        // that everything stays in the string.
        for (const std::size_t piece : { std::size_t(1), std::size_t(5), std::size_t(16),
                 whole.size(), std::size_t(SIZE_MAX) }) {
            SCOPED_TRACE(piece);
            std::string joined;
            std::string text = "kept ";
            // The callback may leave part of the string behind; later text is appended to that
            // rest. Taking from the front keeps the order, so the pieces taken plus the final rest
            // must give the whole again.
            view.Blocks().AppendSelectedText(text, piece, [&](std::string &handed) {
                EXPECT_GE(handed.size(), piece);
                // Half of what is handed over is taken, the rest stays.
                const std::size_t taken = handed.size() / 2;
                joined += handed.substr(0, taken);
                handed.erase(0, taken);
            });
            joined += text;
            EXPECT_EQ(joined, "kept " + whole);
        }
        // Equal ends select nothing. The string already has the one character that makes a piece,
        // yet the callback must not run.
        Select({ 0, 0 }, { 0, 0 });
        std::string none = "x";
        view.Blocks().AppendSelectedText(none, 1, [](std::string &) { ADD_FAILURE(); });
        EXPECT_EQ(none, "x");
    }

    TEST_F(SelectionTest, ABlankLineOfTheBodySurvivesCopying)
    {
        struct Row {
            const char *name;
            const char *body;
            const char *copied;
        };
        const Row rows[] = {
            { "no blank line", "a\r\nb", "a\r\nb" },
            { "one blank line", "a\r\n\r\nb", "a\r\n\r\nb" },
            { "two blank lines give one", "a\r\n\r\n\r\nb", "a\r\n\r\nb" },
        };
        for (const Row &row : rows) {
            SCOPED_TRACE(row.name);
            // The rows share one view, so each starts from an empty document.
            view.Clear();
            view.AddLines(0, 0, row.body, 0, false);
            view.SelectAll();
            EXPECT_EQ(view.GetSelectedText(), row.copied);
        }
    }

    TEST_F(SelectionTest, AnEmptySelectionOrOneInsideAPictureCopiesNothing)
    {
        view.AddText(0, 0, "a");
        view.AddPicture(0, 20, t_testpicture(50, 50), 0);
        EXPECT_EQ(view.GetSelectedText(), "");
        const t_rect &p = view.Blocks().Item(1).ItemRect;
        // The picture is 50 pixels or 750 units wide, so both ends lie inside it. They differ, so
        // the selection is not empty, but it covers no text.
        Select({ p.Left + 10, p.Top + 10 }, { p.Left + 100, p.Top + 100 });
        EXPECT_EQ(view.GetSelectedText(), "");
    }

    TEST_F(SelectionTest, CopyPutsTheSelectionOnTheClipboardAsUnicodeWithLfLineEnds)
    {
        t_fakeclipboard clipboard;
        view.Clipboard = &clipboard;
        // The view holds its text in cp1251, so the literal is encoded first; the clipboard must
        // give the same letters back in UTF-16.
        view.AddText(0, 0, Utf8ToCp1251("Привет"));
        view.AddText(0, 0, "two\rthree");
        // Nothing selected: the clipboard keeps what it had.
        view.CopyToClipboard();
        EXPECT_EQ(clipboard.Sets, 0);
        view.SelectAll();
        view.CopyToClipboard();
        // Lines end in LF alone; a CR inside a line stays.
        EXPECT_EQ(clipboard.Text, u"Привет\ntwo\rthree");
        EXPECT_EQ(clipboard.Sets, 1);
    }

    TEST_F(SelectionTest, SelectAllInvalidatesTheWholeViewWithoutErasing)
    {
        view.AddText(0, 0, "a");
        // Drops what adding the text has recorded, so that the count below is SelectAll's alone.
        window.Invalidations.clear();
        view.SelectAll();
        ASSERT_EQ(window.Invalidations.size(), 1u);
        EXPECT_TRUE(window.Invalidations[0].Whole);
        EXPECT_FALSE(window.Invalidations[0].Erase);
    }

    // Painting -------------------------------------------------------------------

    struct PaintTest : SelectionTest {
        // Paints the top left 200 by 100 pixels of the view into a fresh raster and logs the
        // drawing calls. The vector's 20000 pixels must match that size. They start at 0, so a
        // white pixel found afterwards was painted.
        void PaintAll()
        {
            raster = { 200, 100, std::vector<t_pixel>(20000, 0) };
            canvas.SetTarget(&raster);
            canvas.SetLog(&log);
            view.Paint(canvas, { 0, 0, 200, 100 }, true);
        }
        t_raster raster;
        std::vector<t_plaindraw> log;
        t_plaincanvas canvas;
    };

    TEST_F(PaintTest, ItemsAreDrawnInAddingOrderOnTheirBackground)
    {
        view.AddText(0, 0, "one");
        view.AddText(0, 0, "two");
        // Applies to "two" only, the run added last. A t_color has red in its low byte, so this is
        // red FF, green FF, blue BB, a light yellow.
        view.LastItem()->ItemBackground = 0xBBFFFF;
        view.AddLine(-5, "three");
        PaintAll();
        std::vector<std::string> texts;
        for (const t_plaindraw &d : log)
            if (d.Kind == t_plaindraw::t_kind::Text)
                texts.push_back(d.Text);
        EXPECT_EQ(texts, (std::vector<std::string> { "one", "two", "three" }));
        // The run with its own background: cell at (20, 22)-(38, 34).
        EXPECT_EQ(raster.At(20, 23), t_plaincanvas::PixelOf(0xBBFFFF));
        EXPECT_EQ(raster.At(21, 30), t_plaincanvas::PixelOf(0x000000));
        EXPECT_EQ(raster.At(5, 50), t_plaincanvas::PixelOf(0xFFFFFF));
    }

    TEST_F(PaintTest, OnlyTheSelectedBandTakesTheHighlightColour)
    {
        view.AddText(0, 0, "abcd");
        view.LastItem()->ItemBackground = 0xBBFFFF;
        Select({ 300 + 45, 200 }, { 300 + 225, 200 }); // 'bc': pixels 26 to 38
        PaintAll();
        const t_pixel highlight = t_plaincanvas::PixelOf(DefaultSystemColorRgb(clHighlight));
        const t_pixel highlightText =
            t_plaincanvas::PixelOf(DefaultSystemColorRgb(clHighlightText));
        const t_pixel background = t_plaincanvas::PixelOf(0xBBFFFF);
        // The band is half open: 390 / 15 = 26 is its first pixel and 570 / 15 = 38 the first one
        // after it, so 37 is highlighted while 25 and 38 keep the run's own background.
        EXPECT_EQ(raster.At(26, 11), highlight); // above the glyph box of 'b'
        EXPECT_EQ(raster.At(27, 18), highlightText);
        EXPECT_EQ(raster.At(37, 11), highlight);
        EXPECT_EQ(raster.At(25, 11), background);
        EXPECT_EQ(raster.At(38, 11), background);
        // A glyph pixel of 'a', outside the band, stays in the run's text colour.
        EXPECT_EQ(raster.At(21, 18), t_plaincanvas::PixelOf(0));
    }

    TEST_F(PaintTest, OnlyItemsMeetingTheAreaAreDrawn)
    {
        for (int i = 0; i < 100; ++i)
            view.AddText(0, 0, "line " + std::to_string(i));
        view.VerticalScroll(scThumbPosition, 600); // line 49 begins at 10 + 49 * 12 = 598
        canvas.SetLog(&log);
        view.Paint(canvas, { 0, 0, 400, 30 }, false);
        std::vector<std::string> texts;
        for (const t_plaindraw &d : log)
            if (d.Kind == t_plaindraw::t_kind::Text)
                texts.push_back(d.Text);
        EXPECT_EQ(texts, (std::vector<std::string> { "line 49", "line 50", "line 51" }));
    }

    TEST_F(PaintTest, APictureThatFailsToDrawShowsItsFillAndThePaintGoesOn)
    {
        t_testpicture broken(10, 10);
        broken.FailDraw = true;
        view.AddPicture(0, 0, broken, 0); // at (20, 10)
        // As a t_color this is red, while the raster's pixels have red above blue, so the similar
        // 0xFF0000FF of the next picture is blue.
        view.LastItem()->ItemBackground = 0x0000FF;
        view.AddPictureAfter(0, t_testpicture(10, 10, 0xFF0000FF), 0); // at (30, 10), blue
        PaintAll();
        EXPECT_EQ(raster.At(25, 15), t_plaincanvas::PixelOf(0x0000FF));
        EXPECT_EQ(raster.At(35, 15), 0xFF0000FFu);
    }

    TEST_F(PaintTest, TheLastDrawnFontStaysTheViewsDrawingFont)
    {
        view.AddText(0, 0, "a");
        view.Font.Size = 18;
        view.AddText(0, 0, "b");
        // Back to 9 before "c", so that neither the view's current font nor the run added last can
        // account for the size expected below.
        view.Font.Size = 9;
        view.AddText(0, 0, "c");
        view.Blocks().AnchorPoint = {};
        view.VerticalScroll(scTop);
        canvas.SetLog(&log);
        view.Paint(canvas, { 0, 0, 400, 40 }, false); // "a" and "b" only
        // Read from the view's own canvas, not the one painted on. The size is in logical units:
        // 18 * 15 = 270 for "b", where "c" would have left 9 * 15 = 135.
        EXPECT_EQ(view.ViewCanvas().Font().Size, 270);
    }

} // namespace
} // namespace quillet
