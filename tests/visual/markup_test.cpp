// The hint mark-up on the fixed-metric canvas: at 96 pixels per inch a font
// of 8 points is 11 pixels high with an advance of 6, one of 20 points 27
// high with an advance of 14.

#include "platform/desktop_values.h"
#include "platform/plain_canvas.h"
#include "visual/hints_x.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace quillet;

namespace {

// One drawing call, with the font in force and the colour as the mark-up set
// it (system colours unresolved).
struct t_drawn {
    bool Image = false;
    std::string Text;
    t_rect Rect; // text: its cell (device pixels); image: the target
    std::string FontName;
    int FontSize = 0;
    unsigned Style = 0;
    t_color Color = 0;
    t_pixel TopLeft = 0; // image: its top-left pixel as drawn
};

// Keeps the base class's metrics and mapping and notes each call that reaches the device. Text is
// passed on to the base after it is noted; images are only noted, so their pixels never reach the
// plain canvas.
class t_recordingcanvas : public t_plaincanvas {
public:
    using t_plaincanvas::t_plaincanvas;
    std::vector<t_drawn> Drawn;

    void DrawRaster(const t_rect &dest, const t_raster &raster) override
    {
        // An empty raster has no first pixel to read, so 0 is noted in its place.
        Drawn.push_back({ true, {}, dest, {}, 0, 0, 0, raster.IsEmpty() ? 0 : raster.Pixels[0] });
    }

protected:
    void DeviceText(
        int x, int bottom, std::string_view text, t_color textRgb, t_color backgroundRgb) override
    {
        // The call gives the bottom edge, so the cell's top comes from the extent: a bottom of 31
        // and a height of 11 give 20. The font is copied now, because the mark-up changes it again
        // for later runs.
        const t_point ext = DeviceTextExtent(text);
        Drawn.push_back({ false, std::string(text), { x, bottom - ext.Y, x + ext.X, bottom },
            Font().Name, Font().Size, Font().Style, Font().Color, 0 });
        t_plaincanvas::DeviceText(x, bottom, text, textRgb, backgroundRgb);
    }
};

// The style of the tests: Verdana 8, black, line gap 2.
t_htmlstruct TestStyle()
{
    t_htmlstruct s = DefaultMarkupStyle;
    s.FontColor = clBlack;
    return s;
}

// Result is the rectangle as DrawMarkup leaves it: Left is the indent in force at the end, Right
// the end of the widest line, Bottom the bottom of the last line. The Right and Bottom passed in
// do not matter.
struct t_drawing {
    t_rect Result;
    std::vector<t_drawn> Drawn;
};

t_drawing Draw(std::string_view text, t_rect start = {}, const t_htmlstruct *style = nullptr)
{
    // Built once, at the first call, and used when a test gives no style. DrawMarkup reads the
    // start from d.Result and writes its answer into the same rectangle.
    static const t_htmlstruct test = TestStyle();
    t_recordingcanvas canvas;
    t_drawing d { start, {} };
    DrawMarkup(canvas, d.Result, text, style != nullptr ? style : &test, false);
    d.Drawn = std::move(canvas.Drawn);
    return d;
}

// The texts drawn, in order, joined by "|".
std::string Texts(const t_drawing &d)
{
    std::string s;
    for (const t_drawn &x : d.Drawn)
        s += (s.empty() ? "" : "|") + (x.Image ? std::string("[img]") : x.Text);
    return s;
}

// The pictures and their folder are global. The destructor puts them back even when an ASSERT ends
// a test early; without that, the test that clears the pictures would leave the next one without
// res_nofind.
class MarkupImagesGuard : public ::testing::Test {
protected:
    ~MarkupImagesGuard() override
    {
        ResetMarkupImages();
        SetMarkupImageFolder({});
    }
};

} // namespace

TEST(DrawMarkup, BoldRunBetweenPlainOnesStaysOnOneLine)
{
    const t_drawing d = Draw("a<b>b</b>c", { 10, 20, 0, 0 });
    ASSERT_EQ(Texts(d), "a|b|c");
    EXPECT_EQ(d.Drawn[0].Style, 0u);
    EXPECT_EQ(d.Drawn[1].Style, unsigned(fsBold));
    EXPECT_EQ(d.Drawn[2].Style, 0u);
    EXPECT_EQ(d.Drawn[0].Rect, (t_rect { 10, 20, 16, 31 }));
    EXPECT_EQ(d.Drawn[1].Rect, (t_rect { 16, 20, 22, 31 }));
    EXPECT_EQ(d.Drawn[2].Rect, (t_rect { 22, 20, 28, 31 }));
    EXPECT_EQ(d.Result, (t_rect { 10, 20, 28, 31 }));
}

TEST(DrawMarkup, UnclosedTagDropsTheRestOfItsLineOnly)
{
    // The tag never closes, so it neither turns on bold nor reaches past the line break. The next
    // line has its top at 11 + 2 = 13 and its bottom at 24.
    const t_drawing d = Draw("a<b c\r\nd");
    ASSERT_EQ(Texts(d), "a|d");
    EXPECT_EQ(d.Drawn[0].Style, 0u);
    // The second line starts at the line's bottom plus the gap of 2.
    EXPECT_EQ(d.Drawn[1].Rect, (t_rect { 0, 13, 6, 24 }));
    EXPECT_EQ(d.Result.Bottom, 24);
}

TEST(DrawMarkup, LineBreaks)
{
    struct t_row {
        const char *Name;
        std::string_view Text;
        int SecondTop; // top of the last line drawn
        int Bottom;
    };
    // Each line is 11 high with a gap of 2, so the second starts at 13 and a third at 26, ending
    // at 37. Only a carriage return followed by a line feed counts as one break; the reverse order
    // counts as two.
    const t_row rows[] = {
        { "lf", "a\nb", 13, 24 },
        { "crlf is one break", "a\r\nb", 13, 24 },
        { "lone cr", "a\rb", 13, 24 },
        // The empty line between two breaks is as high as "H".
        { "two lf", "a\n\nb", 26, 37 },
        { "lf cr is two breaks", "a\n\rb", 26, 37 },
        { "crlf crlf", "a\r\n\r\nb", 26, 37 },
        // A break at the end starts no line.
        { "trailing break", "a\r\nb\r\n", 13, 24 },
    };
    for (const t_row &row : rows) {
        SCOPED_TRACE(row.Name);
        const t_drawing d = Draw(row.Text);
        ASSERT_EQ(Texts(d), "a|b");
        EXPECT_EQ(d.Drawn[1].Rect.Top, row.SecondTop);
        EXPECT_EQ(d.Result.Bottom, row.Bottom);
    }
    // An empty line alone.
    EXPECT_EQ(Draw("\n").Result, (t_rect { 0, 0, 0, 11 }));
}

TEST(DrawMarkup, TabsStopAtMultiplesOfThePixelsPerInchFromTheCanvasOrigin)
{
    struct t_row {
        const char *Name;
        int Ppi;
        int StartX;
        std::string_view Text;
        int RunX; // where "x" is drawn
    };
    // The stop is the next multiple beyond the current x, so 96 itself moves on to 192. It is
    // counted from the canvas origin and not from the start: 13 goes to 96, not to 109.
    const t_row rows[] = {
        { "13 goes to 96", 96, 13, "\tx", 96 },
        { "96 goes to 192", 96, 96, "\tx", 192 },
        { "after text", 96, 0, "abc\tx", 96 },
        { "two tabs", 96, 0, "\t\tx", 192 },
        { "120 dpi", 120, 13, "\tx", 120 },
    };
    for (const t_row &row : rows) {
        SCOPED_TRACE(row.Name);
        t_recordingcanvas canvas(row.Ppi, 96);
        t_htmlstruct style = TestStyle();
        t_rect r { row.StartX, 0, 0, 0 };
        DrawMarkup(canvas, r, row.Text, &style, false);
        ASSERT_FALSE(canvas.Drawn.empty());
        EXPECT_EQ(canvas.Drawn.back().Text, "x");
        EXPECT_EQ(canvas.Drawn.back().Rect.Left, row.RunX);
    }
}

TEST(DrawMarkup, PlaceAndMoveTags)
{
    // "<x=" places from the start x, over text already drawn; the line's
    // width is where it ends.
    const t_drawing placed = Draw("aaaaaaaaaa<x=20>b", { 10, 0, 0, 0 });
    ASSERT_EQ(Texts(placed), "aaaaaaaaaa|b");
    // The start of 10 plus 20. Right below is 36, where "b" ends, although the ten letters before
    // it reached 10 + 60 = 70.
    EXPECT_EQ(placed.Drawn[1].Rect.Left, 30);
    EXPECT_EQ(placed.Result.Right, 36);

    const t_drawing fifty = Draw("<x=50>b");
    EXPECT_EQ(fifty.Drawn[0].Rect.Left, 50);

    // "a" ends at 6 and 10 more gives 16; "b" ends at 22 and 4 back gives 18. Unlike "<x=", the
    // step counts from the current place.
    const t_drawing moved = Draw("a<t=10>b<t=-4>c");
    ASSERT_EQ(Texts(moved), "a|b|c");
    EXPECT_EQ(moved.Drawn[1].Rect.Left, 16);
    EXPECT_EQ(moved.Drawn[2].Rect.Left, 18);
}

TEST(DrawMarkup, Colours)
{
    struct t_row {
        std::string_view Tag;
        t_color Expected;
    };
    // Values hold blue in the high byte and red in the low one, so $FF0000 is blue and clRed is
    // 0x0000FF. Palette numbers run from 1 to 16, which leaves #0 and #17 without a colour.
    // $1000000 is one more than 24 bits hold, and $80000040 has the form of a system colour but an
    // index that names none.
    const t_row rows[] = {
        { "<c=#2>", 0x0464FC },
        { "<c=#1>", 0x007700 },
        { "<c=#16>", 0x000000 }, // an entry left at 0
        { "<c=clRed>", 0x0000FF },
        { "<c=CLRED>", 0x0000FF },
        { "<c=clNavy>", 0x800000 },
        { "<c=clInfoBk>", clInfoBk },
        { "<c=clNone>", clNone },
        { "<c=$FF0000>", 0xFF0000 },
        { "<c=255>", 0x0000FF },
        { "<c=$80000005>", clWindow },
        // Values that name no colour keep the hint's.
        { "<c=zz>", 0x123456 },
        { "<c=#>", 0x123456 },
        { "<c=#0>", 0x123456 },
        { "<c=#17>", 0x123456 },
        { "<c=#x>", 0x123456 },
        { "<c=>", 0x123456 },
        { "<c=$1000000>", 0x123456 },
        { "<c=$80000040>", 0x123456 },
        { "<c=clRedd>", 0x123456 },
    };
    t_htmlstruct style = HintMarkupStyle;
    // A colour that none of the tags gives, so a row expecting it proves that the tag was dropped
    // and not that it happened to set the same value. The style is a copy, and the global one
    // stays as it was.
    style.FontColor = 0x123456;
    for (const t_row &row : rows) {
        SCOPED_TRACE(row.Tag);
        const t_drawing d = Draw(std::string(row.Tag) + "x", {}, &style);
        ASSERT_EQ(Texts(d), "x");
        EXPECT_EQ(d.Drawn[0].Color, row.Expected);
    }
    // "</c>" and "<r>" return to the style's colour.
    for (std::string_view text : { "<c=clRed></c>x", "<c=clRed><r>x" }) {
        SCOPED_TRACE(text);
        EXPECT_EQ(Draw(text, {}, &style).Drawn.at(0).Color, 0x123456u);
    }
}

TEST(DrawMarkup, TagTableOrderAndMatching)
{
    struct t_row {
        const char *Name;
        std::string_view Text;
        unsigned Style; // of the run "x"
        int Size;
        std::string_view Font;
    };
    // An opening tag has to match in full, while "</bogus>" works as "</b>" because only "</b" is
    // compared. "<r>" returns the style flags and the size to the hint's own but leaves the font
    // name, which "</n>" alone brings back in these rows.
    const t_row rows[] = {
        { "case ignored", "<B><U><I>x", fsBold | fsUnderline | fsItalic, 8, "Verdana" },
        { "closing tags match on three characters", "<b></bogus>x", 0, 8, "Verdana" },
        { "unknown tag dropped", "<q>x", 0, 8, "Verdana" },
        { "bold is not <bx>", "<bx>x", 0, 8, "Verdana" },
        { "size", "<s=20>x", 0, 20, "Verdana" },
        { "hex size", "<s=$10>x", 0, 16, "Verdana" },
        { "unreadable size", "<s=zz>x", 0, 8, "Verdana" },
        { "size back", "<s=20></s>x", 0, 8, "Verdana" },
        { "name", "<n=Arial>x", 0, 8, "Arial" },
        { "name back", "<n=Arial></n>x", 0, 8, "Verdana" },
        { "reset keeps the name", "<n=Arial><b><s=20><r>x", 0, 8, "Arial" },
        { "id consumed", "<id=7>x", 0, 8, "Verdana" },
        { "styles are independent", "<b><i></b>x", fsItalic, 8, "Verdana" },
    };
    for (const t_row &row : rows) {
        SCOPED_TRACE(row.Name);
        const t_drawing d = Draw(row.Text);
        ASSERT_EQ(Texts(d), "x");
        EXPECT_EQ(d.Drawn[0].Style, row.Style);
        EXPECT_EQ(d.Drawn[0].FontSize, row.Size);
        EXPECT_EQ(d.Drawn[0].FontName, row.Font);
        // Tags take up no room, known or not, so the run still starts at 0.
        EXPECT_EQ(d.Drawn[0].Rect.Left, 0);
    }
}

TEST(DrawMarkup, RunsAlignToTheBottomOfTheTallestRunSoFar)
{
    const t_drawing d = Draw("a<s=20>B<s=8>c\nd");
    ASSERT_EQ(Texts(d), "a|B|c|d");
    // "a" is not moved down when the taller "B" follows.
    EXPECT_EQ(d.Drawn[0].Rect, (t_rect { 0, 0, 6, 11 }));
    EXPECT_EQ(d.Drawn[1].Rect, (t_rect { 6, 0, 20, 27 }));
    // The line is 27 high by now, so a run of 11 starts at 27 - 11 = 16.
    EXPECT_EQ(d.Drawn[2].Rect, (t_rect { 20, 16, 26, 27 }));
    // The next line starts below the tallest run.
    EXPECT_EQ(d.Drawn[3].Rect.Top, 29);
}

TEST(DrawMarkup, LineGapAndIndentTakeEffectAtTheNextBreak)
{
    // "b" still follows "a" at 11. At the break the new values count: x is 5 + 20 = 25 and the top
    // 11 + 10 = 21, then 32 + 10 = 42 for "d". Both are closed before the last break, so "e" is
    // back at x 5 with its top at 53 + 2 = 55.
    const t_drawing d = Draw("a<m=10><o=20>b\nc\nd</o></m>\ne", { 5, 0, 0, 0 });
    ASSERT_EQ(Texts(d), "a|b|c|d|e");
    EXPECT_EQ(d.Drawn[1].Rect, (t_rect { 11, 0, 17, 11 }));
    EXPECT_EQ(d.Drawn[2].Rect, (t_rect { 25, 21, 31, 32 }));
    EXPECT_EQ(d.Drawn[3].Rect, (t_rect { 25, 42, 31, 53 }));
    EXPECT_EQ(d.Drawn[4].Rect, (t_rect { 5, 55, 11, 66 }));
    // Left gives the indent in force at the end.
    const t_drawing indented = Draw("a<o=20>", { 5, 0, 0, 0 });
    EXPECT_EQ(indented.Result, (t_rect { 25, 0, 11, 11 }));
}

TEST(DrawMarkup, EmptyTextAndMeasuring)
{
    EXPECT_EQ(Draw("", { 7, 9, 100, 100 }).Result, (t_rect { 7, 9, 0, 9 }));
    t_recordingcanvas canvas;
    t_rect r {};
    // The last argument asks for measuring only: the size comes back and nothing is drawn. Three
    // letters of 6 make 18, and two lines make 11 + 2 + 11 = 24.
    DrawMarkup(canvas, r, "ab<b>c\nde", nullptr, true);
    EXPECT_TRUE(canvas.Drawn.empty());
    EXPECT_EQ(r, (t_rect { 0, 0, 18, 24 }));
}

TEST(DrawMarkup, GivesTheCanvasItsFontBack)
{
    t_recordingcanvas canvas;
    // Name, size, colour and style all differ from what the mark-up sets, so a part that was not
    // restored would show.
    const t_fontrecord before { "Serif", 12, 0x0000FF, fsItalic };
    canvas.SetFont(before);
    t_rect r {};
    DrawMarkup(canvas, r, "<b><s=20><n=Arial><c=clRed>x", nullptr, false);
    EXPECT_EQ(canvas.Font(), before);
    ASSERT_EQ(canvas.Drawn.size(), 1u);
    // Without a record the default style is used.
    EXPECT_EQ(canvas.Drawn[0].FontName, "Arial");
    EXPECT_EQ(DefaultMarkupStyle.FontName, "Verdana");
    EXPECT_EQ(DefaultMarkupStyle.FontColor, 0x444444u);
}

TEST(DrawMarkup, ScaledCanvasWorksInLogicalUnits)
{
    // 15 logical units a pixel: X is 15, the rectangle is given in pixels.
    t_recordingcanvas canvas;
    // 1440 logical units cover 96 pixels. The rectangle goes in as pixels and comes back in
    // logical units, so a top of 1 returns as 15. Tag values are pixels too: "<t=2>" moves 2
    // pixels, which is 30 units.
    canvas.SetMapping(1440, 96, 1440, 96);
    t_htmlstruct style = TestStyle();
    t_rect r { 2, 1, 0, 0 };
    DrawMarkup(canvas, r, "\tx<t=2>y", &style, false);
    ASSERT_EQ(canvas.Drawn.size(), 2u);
    // The tab stop is 96 pixels (1440 logical units) from the origin.
    EXPECT_EQ(canvas.Drawn[0].Rect.Left, 96);
    EXPECT_EQ(canvas.Drawn[0].FontSize, 8 * 15);
    const int x = canvas.Drawn[0].Rect.Right;
    EXPECT_EQ(canvas.Drawn[1].Rect.Left, x + 2);
    EXPECT_EQ(r.Top, 15);
}

TEST(ReadMarkupNumber, Forms)
{
    struct t_row {
        std::string_view Text;
        std::optional<int> Value;
    };
    // Decimal stops at the range of int, while hex may fill all 32 bits, so $FFFFFFFF reads as -1.
    // The whole text has to be a number: a trailing letter or a leading space gives no value. The
    // lowest int is written as a difference because 2147483648 does not fit an int literal.
    const t_row rows[] = {
        { "12", 12 },
        { "-3", -3 },
        { "+4", 4 },
        { "$ff", 255 },
        { "$FF0000", 0xFF0000 },
        { "$FFFFFFFF", -1 },
        { "2147483647", 2147483647 },
        { "-2147483648", -2147483647 - 1 },
        { "2147483648", std::nullopt },
        { "99999999999999999999", std::nullopt },
        { "$123456789", std::nullopt },
        { "", std::nullopt },
        { "$", std::nullopt },
        { "-", std::nullopt },
        { "1x", std::nullopt },
        { " 5", std::nullopt },
        { "$fg", std::nullopt },
    };
    for (const t_row &row : rows) {
        SCOPED_TRACE(row.Text);
        EXPECT_EQ(ReadMarkupNumber(row.Text), row.Value);
    }
}

TEST_F(MarkupImagesGuard, MissingImageDrawsAndMovesNothing)
{
    // Clearing takes away res_nofind as well, the last resort of the lookup. The folder is set so
    // that the search for a file runs too and finds none.
    MarkupImages().Clear();
    SetMarkupImageFolder(QUILLET_TEST_DATA);
    const t_drawing d = Draw("a<img=nothing here>b");
    ASSERT_EQ(Texts(d), "a|b");
    EXPECT_EQ(d.Drawn[1].Rect.Left, 6);
    EXPECT_EQ(d.Result.Right, 12);
}

TEST_F(MarkupImagesGuard, MissingImageShowsResNofind)
{
    const t_drawing d = Draw("a<img=nothing here>b");
    ASSERT_EQ(Texts(d), "a|[img]|b");
    // 16 x 16, centred on the 11 pixels of the line: (0 + 11 - 16) / 2 = -2.
    EXPECT_EQ(d.Drawn[1].Rect, (t_rect { 6, -2, 22, 14 }));
    EXPECT_EQ(d.Drawn[1].TopLeft >> 24, 0u) << "the top-left colour is transparent";
    EXPECT_EQ(d.Drawn[2].Rect.Left, 22);
    // The line does not grow for the image.
    EXPECT_EQ(d.Result, (t_rect { 0, 0, 28, 11 }));
}

TEST_F(MarkupImagesGuard, LookupOrder)
{
    // Makes pictures that differ in size alone, so a width tells where one came from. Bytes 18 and
    // 22 are the lowest bytes of width and height in a BMP. The side must not exceed the 16 of the
    // original, or the rows would run out.
    auto bitmap = [](int side) {
        std::string bmp = NoFindBitmap();
        // A square of side pixels: the same bitmap with other sizes in the
        // header, which the decoder reads from the first rows.
        bmp[18] = static_cast<char>(side);
        bmp[22] = static_cast<char>(side);
        return bmp;
    };
    // Gives the width of the first picture drawn, or 0 for none: 4 and 6 are resources, 8 and 10
    // files, 16 is res_nofind.
    auto widthDrawn = [](std::string_view text) {
        const t_drawing d = Draw(text);
        for (const t_drawn &x : d.Drawn)
            if (x.Image)
                return x.Rect.Width();
        return 0;
    };
    // The process id keeps test runs that go on at the same time out of each other's folder.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("quillet_markup_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    {
        // Each stream is a temporary that closes at the end of its statement, so the files are
        // complete before the first lookup.
        std::ofstream(folder / "pic.bmp", std::ios::binary) << bitmap(8);
        std::ofstream(folder / "42", std::ios::binary) << bitmap(10);
        std::ofstream(folder / "bad.bmp", std::ios::binary) << "BM not a bitmap";
    }
    SetMarkupImageFolder(folder.string());
    MarkupImages().Add("Named", bitmap(4));
    MarkupImages().Add(42, bitmap(6));
    MarkupImages().Add("pic.bmp", std::string("damaged"));

    EXPECT_EQ(widthDrawn("<img=named>"), 4) << "a resource by name, ignoring case";
    EXPECT_EQ(widthDrawn("<img=42>"), 6) << "a resource by number before the file";
    EXPECT_EQ(widthDrawn("<img=$2A>"), 6);
    EXPECT_EQ(widthDrawn("<img=pic.bmp>"), 8) << "a damaged resource passes on to the file";
    EXPECT_EQ(widthDrawn("<img=bad.bmp>"), 16) << "a damaged file passes on to res_nofind";
    EXPECT_EQ(widthDrawn("<img=../pic.bmp>"), 16) << "only plain names are files";
    EXPECT_EQ(widthDrawn("<img=>"), 16);
    std::filesystem::remove_all(folder);
}

TEST(MarkupLiteral, StartsNoTagAndBreaksNoLine)
{
    // "<" becomes the single byte 0x8B and ">" stays, as it starts no tag. Carriage return, line
    // feed and tab each become one space, hence three.
    EXPECT_EQ(MarkupLiteral("a<img=x>\r\n\tb"), "a\x8Bimg=x>   b");
    const t_drawing d = Draw("<b>" + MarkupLiteral("x<b") + "</b>");
    // The literal is split because "b" is a hex digit: joined, the escape would swallow it and no
    // longer fit a char.
    EXPECT_EQ(Texts(d),
        "x\x8B"
        "b");
}

TEST(HintWindow, SizeForAText)
{
    t_plaincanvas canvas;
    const t_htmlstruct saved = HintMarkupStyle;
    HintMarkupStyle.FontSize = 8;
    // Text gets 8 more in width and 2 more in height: 18 and 24 become 26 and 26. Empty text has a
    // width of 5, not 8.
    EXPECT_EQ(HintWindowSize(canvas, ""), (t_point { 5, 2 }));
    // Widest line 18 pixels, two lines 11 + 2 + 11 high.
    EXPECT_EQ(HintWindowSize(canvas, "abc\nde"), (t_point { 26, 26 }));
    EXPECT_EQ(HintWindowSize(canvas, "<b>ab</b>c"), (t_point { 26, 13 }));
    HintMarkupStyle = saved;
}

TEST(HintWindow, TextStartsThreeRightAndTwoDown)
{
    EXPECT_EQ(HintTextRect({ 0, 0, 40, 20 }), (t_rect { 3, 2, 41, 22 }));
}

TEST(HintWindow, AdoptsTheStatusFont)
{
    // Both records are global, so both are saved and put back. The checks are EXPECTs, which let
    // the test run on to the restoring lines after a failure.
    const t_htmlstruct saved = HintMarkupStyle;
    const t_fontrecord status = StatusFont;
    StatusFont.Name = "DejaVu Sans";
    StatusFont.Size = 11;
    AdoptStatusFont();
    EXPECT_EQ(HintMarkupStyle.FontName, "DejaVu Sans");
    EXPECT_EQ(HintMarkupStyle.FontSize, 11);
    EXPECT_EQ(HintMarkupStyle.FontColor, 0x000000u);
    EXPECT_EQ(HintMarkupStyle.Palette[1], 0x0464FCu);
    StatusFont = status;
    HintMarkupStyle = saved;
}

TEST(HintWindow, PlacedBelowThePointerInsideTheScreen)
{
    struct t_row {
        const char *Name;
        t_point Pointer;
        t_point Expected;
    };
    const t_rect screen { 0, 0, 800, 600 };
    const t_point size { 100, 30 };
    // The window goes 20 below the pointer: 50 gives 70. Its left edge is held between 0 and 800 -
    // 100 = 700. With the pointer at 590 the bottom would be at 640, past 600, so the window moves
    // above it, to 590 - 30 - 2 = 558.
    const t_row rows[] = {
        { "below", { 50, 50 }, { 50, 70 } },
        { "right edge", { 750, 50 }, { 700, 70 } },
        { "bottom edge: above the pointer", { 50, 590 }, { 50, 558 } },
        { "left of the screen", { -20, 50 }, { 0, 70 } },
    };
    for (const t_row &row : rows) {
        SCOPED_TRACE(row.Name);
        EXPECT_EQ(HintPlacement(row.Pointer, size, screen), row.Expected);
    }
}
