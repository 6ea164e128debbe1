// Printing the view on a fake printer whose page size, offsets and resolution
// each test chooses. The view is measured on the 96-pixel-per-inch plain
// canvas; the printer's page surface is a plain canvas of its own resolution
// whose drawing calls are logged page by page.

#include "dialogs/print_dialog.h"
#include "platform/printer.h"
#include "support/print_fakes.h"
#include "support/view_fakes.h"
#include "view/printing.h"
#include "view/text_control.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace quillet {
namespace {

    using test::t_fakeprintdialog;
    using test::t_fakeprinter;
    using test::t_fakewindow;
    using test::t_testpicture;

    // A picture of a named class, left half opaque blue, right half fully
    // transparent.
    class t_halfpicture : public t_testpicture {
    public:
        t_halfpicture(int width, int height, std::string className)
            : t_testpicture(width, height)
            , m_class(std::move(className))
        {
            m_raster.Width = width;
            m_raster.Height = height;
            m_raster.Pixels.resize(static_cast<std::size_t>(width * height));
            // Pixels are stored row by row, so column x of row y is at y * width + x. For a
            // picture 40 wide, columns 0 to 19 are blue and 20 to 39 transparent.
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    m_raster.Pixels[static_cast<std::size_t>(y * width + x)] =
                        x < width / 2 ? 0xFF0000FFu : 0x00000000u;
        }
        std::unique_ptr<t_picture> Clone() const override
        {
            // Copies the whole object, so the clone keeps its class name and pixels as well as its
            // size.
            return std::make_unique<t_halfpicture>(*this);
        }
        std::string ClassName() const override { return m_class; }
        const t_raster &Raster() const override { return m_raster; }

    private:
        t_raster m_raster;
        std::string m_class;
    };

    // A view wired to a fake printer and a fake dialog. Calling view.Print() raises OnBeforePrint
    // and then PrintJob, which hands the view to PrintView, and the tests read the result from the
    // printer's logged pages and events.
    struct PrintingTest : ::testing::Test {
        PrintingTest()
        {
            view.Font = { "DejaVu Sans", 9, clWindowText, 0 };
            view.Clear();
            view.OnBeforePrint = [this](t_textcontrol &) { events.push_back("before print"); };
            // Runs only when Print is called, so it sees the printer metrics and the dialog answer
            // as the test has set them by then.
            view.PrintJob = [this](t_textcontrol &c) { PrintView(c, printer, &dialogs, &window); };
        }

        void AddLines(int count)
        {
            for (int i = 0; i < count; ++i)
                view.AddText(0, 0, "line " + std::to_string(i));
        }
        // The device y of a logical y on the first page (origin offY).
        int DeviceY(int logical) const
        {
            // Logical units are 1440 to the inch and this printer has 720 pixels to the inch, so a
            // logical 3000 lies 1500 pixels below the offset. Later pages have an origin of their
            // own, and this does not hold for them.
            return MulDivRound(logical, 720, 1440) + printer.Metrics.PhysicalOffsetY;
        }
        const t_block &Item(std::size_t i) { return view.Blocks().Item(i); }

        t_fakewindow window;
        t_textcontrol view { &window };
        t_fakeprinter printer;
        t_fakeprintdialog dialogs;
        std::vector<std::string> events;
    };

    TEST_F(PrintingTest, AnIconThatFitsStaysWhileTheTallerNameAfterItMovesOn)
    {
        view.AddText(0, 0, "Subject");
        view.Font.Size = 14; // 19-pixel lines: taller than the 16-pixel icon
        view.AddPicture(0, 6, t_testpicture(16, 16), 16);
        // The negative spacing puts the name beside the icon instead of below it. The asserts
        // below check that both start at the same height and that the name reaches lower, since
        // the page break is meant to fall between them.
        view.AddLine(-4, "report.pdf");
        view.AddText(0, 0, "after");
        const t_block &icon = Item(1);
        const t_block &name = Item(2);
        ASSERT_EQ(name.ItemRect.Top, icon.ItemRect.Top);
        ASSERT_GT(name.ItemRect.Bottom, icon.ItemRect.Bottom);
        // b > H - 2 offY breaks: the icon's bottom lands exactly on the limit.
        const int offY = printer.Metrics.PhysicalOffsetY;
        printer.Metrics.PhysicalHeight = DeviceY(icon.ItemRect.Bottom) + 2 * offY;
        view.Print();

        ASSERT_EQ(printer.Pages.size(), 2u);
        EXPECT_EQ(printer.Texts()[0], (std::vector<std::string> { "Subject" }));
        ASSERT_EQ(printer.Pages[0].back().Kind, t_plaindraw::t_kind::Raster);
        // The icon is the last thing drawn on the first page. The name beside it ends lower, past
        // the limit, and so opens the second page.
        EXPECT_EQ(printer.Pages[0].back().Rect.Bottom, DeviceY(icon.ItemRect.Bottom));
        EXPECT_EQ(printer.Texts()[1], (std::vector<std::string> { "report.pdf", "after" }));
        // The name's printed top (its bottom less its height in the
        // printer's font) lies offY below the printable area's top; the line
        // after it keeps its distance.
        const t_plaindraw &nameDraw = printer.Pages[1][0];
        // The height is taken from the draw and not from the item, because the printer's font need
        // not come out exactly as tall as the screen's. Doubling it turns 720 pixels per inch back
        // into logical units.
        const int printedTop =
            name.ItemRect.Bottom - MulDivRound(nameDraw.Rect.Height(), 1440, 720);
        // The origin that brings the printed top to offY. A printed top of 600 is 300 pixels, so
        // the origin is offY - 300, and 600 maps to offY again.
        const int origin = offY - MulDivRound(printedTop, 720, 1440);
        EXPECT_EQ(nameDraw.Rect.Bottom, MulDivRound(name.ItemRect.Bottom, 720, 1440) + origin);
        // Both lines are placed with the same origin, which is what keeps their distance.
        EXPECT_EQ(printer.Pages[1][1].Rect.Bottom,
            MulDivRound(Item(3).ItemRect.Bottom, 720, 1440) + origin);
        // A page break shifts the vertical origin only; the left offset is the same as on the
        // first page.
        EXPECT_EQ(nameDraw.Rect.Left,
            MulDivRound(name.ItemRect.Left, 720, 1440) + printer.Metrics.PhysicalOffsetX);
    }

    TEST_F(PrintingTest, AnItemTallerThanAPageGetsAPageOfItsOwnCutAndTheNextStartsAnother)
    {
        view.AddText(0, 0, "first");
        // 400 pixels are 6000 logical units, twice the 3000 that the page height below leaves room
        // for, so no page could hold the picture whole.
        view.AddPicture(0, 5, t_testpicture(50, 400), 400);
        view.AddText(0, 0, std::string(300, 'w')); // far wider than the page
        view.AddText(0, 0, "last");
        const int offY = printer.Metrics.PhysicalOffsetY;
        // A page of 200 screen pixels less the margins.
        printer.Metrics.PhysicalHeight = DeviceY(3000) + 2 * offY;
        view.Print();

        ASSERT_EQ(printer.Pages.size(), 3u);
        EXPECT_EQ(printer.Texts()[0], (std::vector<std::string> { "first" }));
        // The picture is alone here: "first" stayed on the page before it, and nothing is put
        // after it.
        ASSERT_EQ(printer.Pages[1].size(), 1u);
        const t_plaindraw &picture = printer.Pages[1][0];
        EXPECT_EQ(picture.Kind, t_plaindraw::t_kind::Raster);
        EXPECT_EQ(picture.Rect.Top, offY);
        // The part below the paper's edge is lost and not carried over, for the next page begins
        // with the wide line.
        EXPECT_GT(picture.Rect.Bottom, printer.Metrics.PhysicalHeight); // cut by the paper
        // The wide line starts another page, whole on it (no horizontal
        // paging), and the last line follows it there.
        EXPECT_EQ(printer.Texts()[2], (std::vector<std::string> { std::string(300, 'w'), "last" }));
        EXPECT_EQ(printer.Pages[2][0].Rect.Top, offY);
        EXPECT_EQ(printer.Events.back(), "end");
    }

    TEST_F(PrintingTest, ADocumentWhoseFirstItemIsTallerThanAPageStartsNoEmptyPage)
    {
        view.AddPicture(0, 0, t_testpicture(50, 400), 400);
        view.AddText(0, 0, "after");
        printer.Metrics.PhysicalHeight = DeviceY(3000) + 2 * printer.Metrics.PhysicalOffsetY;
        view.Print();
        // Two pages, not three: the picture does not fit, but with nothing printed above it there
        // is no reason to break before it.
        ASSERT_EQ(printer.Pages.size(), 2u);
        ASSERT_EQ(printer.Pages[0].size(), 1u);
        EXPECT_EQ(printer.Pages[0][0].Kind, t_plaindraw::t_kind::Raster);
        EXPECT_EQ(printer.Texts()[1], (std::vector<std::string> { "after" }));
    }

    TEST_F(PrintingTest, PagesAtEveryZoomAreTheSame)
    {
        view.AddText(0, 0, "Subject");
        view.AddLine(-8, "more");
        // Runs that touch the one before them, in fonts of their own.
        view.SetTextStyle(clNone, fsBold);
        view.AddLine(0, "touching");
        view.SetTextStyle(clNone, fsItalic);
        view.AddLine(0, "and more");
        view.SetTextStyle(clNone, 0);
        AddLines(60);
        printer.Metrics.PhysicalHeight = DeviceY(3000) + 2 * printer.Metrics.PhysicalOffsetY;
        view.Print();
        const auto pagesAt100 = printer.Texts();
        // A copy, since the printer's own list is cleared before each further run.
        const auto drawsAt100 = printer.Pages;
        ASSERT_GT(pagesAt100.size(), 2u);

        // Covers zooms above and below 100, so that neither enlarged nor reduced screen sizes can
        // find their way into the page breaks or the places of the runs.
        for (const int zoom : { 200, 150, 75, 25 }) {
            SCOPED_TRACE(zoom);
            view.SetZoom(zoom);
            // The printer goes on adding pages from one run to the next, so without this the
            // counts below would include the earlier ones.
            printer.Pages.clear();
            view.Print();
            EXPECT_EQ(printer.Texts(), pagesAt100);
            ASSERT_EQ(printer.Pages.size(), drawsAt100.size());
            for (std::size_t p = 0; p < drawsAt100.size(); ++p) {
                ASSERT_EQ(printer.Pages[p].size(), drawsAt100[p].size());
                for (std::size_t i = 0; i < drawsAt100[p].size(); ++i) {
                    SCOPED_TRACE(drawsAt100[p][i].Text);
                    // Every run in the same place, in the printer's font,
                    // which does not follow the zoom.
                    EXPECT_EQ(printer.Pages[p][i].Rect, drawsAt100[p][i].Rect);
                }
            }
            // Whatever printing does to the view's scale while it works, the zoom the user sees
            // has to be the same afterwards.
            EXPECT_EQ(view.Zoom(), zoom);
        }
        // The first page starts "Subject", "more", "touching", so index 2 is the first of the
        // touching runs. The size test keeps a shorter page from being read past its end and makes
        // the check fail instead.
        EXPECT_EQ(pagesAt100[0].size() > 4 ? pagesAt100[0][2] : "", "touching");
    }

    TEST_F(PrintingTest, RunsPrintInTheirFontsScaledToThePrinterWithoutBackgroundOrSelection)
    {
        view.Font = { "DejaVu Sans", 12, clWindowText, 0 };
        view.SetTextStyle(0x0000FF, 0);
        view.AddText(0, 0, "red line");
        // A background and a selection are both set on purpose, because on screen each would fill
        // behind the text. On paper only the text itself may be drawn.
        view.LastItem()->ItemBackground = 0x00FFFF;
        view.SelectAll();
        view.Print();
        ASSERT_EQ(printer.Pages.size(), 1u);
        ASSERT_EQ(printer.Pages[0].size(), 1u); // no fill: no background, no band
        const t_plaindraw &d = printer.Pages[0][0];
        EXPECT_EQ(d.Kind, t_plaindraw::t_kind::Text);
        EXPECT_EQ(d.Text, "red line");
        EXPECT_EQ(d.Color, 0x0000FFu);
        EXPECT_EQ(d.Background, clNone);
        EXPECT_FALSE(d.Clipped);
        // 16 pixels at 96 per inch are 120 at 720: the same logical height.
        const t_rect &r = Item(0).ItemRect;
        // The line is 16 * 15 = 240 logical units high, which gives 120 device pixels.
        EXPECT_EQ(d.Rect.Height(), MulDivRound(r.Bottom - r.Top, 720, 1440));
        EXPECT_EQ(d.Rect.Bottom, DeviceY(r.Bottom));
        // The selection is left out of the page but not cleared in the view.
        EXPECT_FALSE(view.SelectionEmpty());
    }

    TEST_F(PrintingTest, AJpegPrintsStraightAndOtherPicturesOnWhite)
    {
        struct Row {
            const char *name;
            const char *className;
            t_pixel transparentPart;
        };
        // The rows differ only in the class name; the pixels are the same in all of them. So it is
        // the name that decides whether the transparent half shows the paper or white.
        const Row rows[] = {
            { "JPEG picture", "TJPEGImage", 0xFF808080 }, // the page shows through
            { "GIF picture", "TGIFImage", 0xFFFFFFFF },
            { "icon", "TIconEx", 0xFFFFFFFF },
        };
        for (const Row &row : rows) {
            SCOPED_TRACE(row.name);
            view.Clear();
            view.AddText(0, 0, "x");
            view.AddPicture(0, 0, t_halfpicture(40, 20, row.className), 20);
            // At 96 pixels per inch a device pixel is a screen pixel, so the picture lands 40 wide
            // and its columns can be read off the paper one for one.
            t_fakeprinter p(96);
            p.Metrics = { 0, 0, 1000 };
            t_raster paper;
            paper.Width = 300;
            paper.Height = 300;
            // Opaque grey, so that a place left untouched can be told from one that was painted
            // white first.
            paper.Pixels.assign(300 * 300, 0xFF808080);
            p.Page.SetTarget(&paper);
            PrintView(view, p, nullptr, nullptr);
            const t_rect dest = p.Page.LogicalToDevice(Item(1).ItemRect);
            ASSERT_EQ(dest.Width(), 40);
            EXPECT_EQ(p.Pages[0].back().Rect, dest);
            // Row 10 is the middle of the 20 rows. Five pixels in from either side are columns 5
            // and 35, one well inside the blue half and the other well inside the transparent one.
            const int y = dest.Top + 10;
            EXPECT_EQ(paper.At(dest.Left + 5, y), 0xFF0000FFu);
            EXPECT_EQ(paper.At(dest.Right - 5, y), row.transparentPart);
        }
    }

    TEST_F(PrintingTest, ThreeCopiesFromTheDialogPrintThreeRunsWhileThePrinterIsTold1)
    {
        view.AskPrintDialog = true;
        view.AddText(0, 0, "Subject");
        AddLines(30);
        printer.Metrics.PhysicalHeight = DeviceY(3000) + 2 * printer.Metrics.PhysicalOffsetY;
        dialogs.Answer = [](t_printdialogrequest &r) {
            // Print and three copies, as if the user had chosen them in the dialog.
            r.ResultAction = pdResultPrint;
            r.Copies = 3;
        };
        view.Print();

        EXPECT_EQ(dialogs.Runs, 1);
        EXPECT_EQ(dialogs.Asked.Owner, &window);
        EXPECT_EQ(dialogs.Asked.Copies, 1);
        // The copies are made by printing the document three times in one job. If the printer were
        // still told 3 when the job begins, it could multiply them again, to nine.
        EXPECT_EQ(printer.CopiesAtBegin, 1);
        const auto texts = printer.Texts();
        ASSERT_EQ(texts.size() % 3, 0u);
        const std::size_t perCopy = texts.size() / 3;
        // Each copy must take more than one page for its first and last page to be different ones
        // below.
        ASSERT_GT(perCopy, 1u);
        for (int copy = 0; copy < 3; ++copy) {
            SCOPED_TRACE(copy);
            EXPECT_EQ(texts[copy * perCopy].front(), "Subject");
            EXPECT_EQ(texts[(copy + 1) * perCopy - 1].back(), "line 29");
        }
        // The event belongs to the whole job and is not repeated for each copy.
        EXPECT_EQ(events, (std::vector<std::string> { "before print" }));
    }

    TEST_F(PrintingTest, TheDialogAndTheCopiesFollowAskPrintDialogAndTheDialogsPresence)
    {
        struct Row {
            const char *name;
            bool ask;
            bool dialogAvailable;
            int answer; // result action, -1: the dialog is not asked
            int pages; // of a one-page document
        };
        // The answer always asks for 2 copies, so a one-page document gives 2 pages when the
        // dialog is used and 1 when it is not. Apply does not count as print: unless the result is
        // pdResultPrint, nothing is printed.
        const Row rows[] = {
            { "not asking prints one copy", false, true, -1, 1 },
            { "asking without a dialog prints at once with one copy", true, false, -1, 1 },
            { "asking and printing", true, true, pdResultPrint, 2 },
            { "a cancelled dialog prints nothing", true, true, pdResultCancel, 0 },
            { "apply, then cancel, prints nothing", true, true, pdResultApply, 0 },
        };
        for (const Row &row : rows) {
            SCOPED_TRACE(row.name);
            t_fakeprinter p;
            t_fakeprintdialog d;
            d.Answer = [&row](t_printdialogrequest &r) {
                r.ResultAction = row.answer;
                r.Copies = 2;
            };
            view.AskPrintDialog = row.ask;
            // The view is not cleared between the rows, so the document grows to five lines by the
            // last one. That is still a single page, and the page counts hold.
            view.AddText(0, 0, "one line");
            events.clear();
            // Replaces the fixture's job and refers to this round's printer and dialog, so each
            // round has to set its own before it prints.
            view.PrintJob = [&](t_textcontrol &c) {
                events.push_back("job");
                PrintView(c, p, row.dialogAvailable ? &d : nullptr, nullptr);
            };
            view.Print();
            EXPECT_EQ(d.Runs, row.answer >= 0 ? 1 : 0);
            EXPECT_EQ(static_cast<int>(p.Pages.size()), row.pages);
            // Both steps run in every row, even when the dialog is cancelled: the dialog is opened
            // inside the job, after the event.
            EXPECT_EQ(events, (std::vector<std::string> { "before print", "job" }));
            if (row.pages > 0) {
                EXPECT_EQ(p.CopiesAtBegin, 1);
                EXPECT_EQ(p.Events.front(), "copies 1");
            } else {
                // The printer keeps the dialog's Copies, which a cancel
                // leaves at 1.
                EXPECT_EQ(p.CopiesValue, 1);
                // A cancelled dialog must not start a job at all, not merely one without pages.
                EXPECT_EQ(std::count(p.Events.begin(), p.Events.end(), "begin"), 0);
            }
        }
    }

    TEST_F(PrintingTest, AnEmptyDocumentGivesOneEmptyPagePerCopy)
    {
        view.AskPrintDialog = true;
        dialogs.Answer = [](t_printdialogrequest &r) {
            r.ResultAction = pdResultPrint;
            r.Copies = 3;
        };
        view.Print();
        ASSERT_EQ(printer.Pages.size(), 3u);
        for (const auto &page : printer.Pages)
            EXPECT_TRUE(page.empty());
        // "begin" opens the first page and each "page" a further one, so three pages show two of
        // them. The dialog's 3 does reach the printer, but the count is back at 1 before "begin".
        EXPECT_EQ(printer.Events,
            (std::vector<std::string> { "copies 1", "copies 1", "copies 3", "copies 3", "copies 1",
                "begin", "page", "page", "end" }));
    }

    TEST_F(PrintingTest, TheJobIsTitledWithPrintTitleOrEmpty)
    {
        for (const char *title : { "Invoice 42", "" }) {
            SCOPED_TRACE(title);
            view.PrintTitle = title;
            view.Print();
            // An empty title is replaced by the word "empty", so the job never goes to the printer
            // without a name.
            EXPECT_EQ(printer.Title, *title ? title : "empty");
        }
    }

    TEST_F(PrintingTest, PrinterFailuresPropagateAbortTheJobAndLeaveTheViewAsItWas)
    {
        AddLines(40);
        printer.Metrics.PhysicalHeight = DeviceY(3000) + 2 * printer.Metrics.PhysicalOffsetY;
        // A zoom other than 100 and a copied rectangle give the last two checks something to
        // compare with; a reference into the view would change along with it.
        view.SetZoom(150);
        const t_rect before = Item(5).ItemRect;

        printer.RefuseJob = true;
        EXPECT_THROW(view.Print(), t_messageerror);
        // The refusal comes before any page is started, so there is none to find.
        EXPECT_TRUE(printer.Pages.empty());

        printer.RefuseJob = false;
        printer.FailAtPage = 2;
        try {
            view.Print();
            // Reached only if Print returns normally. It marks the test as failed but lets the
            // checks after it run.
            ADD_FAILURE() << "no error";
        } catch (const t_messageerror &e) {
            EXPECT_STREQ(e.what(), "out of paper");
        }
        EXPECT_EQ(printer.Events.back(), "abort");
        // The page that failed is already in the log, hence two and not one. The job then ends
        // with "abort" in place of "end", and the error still reaches the caller.
        EXPECT_EQ(printer.Pages.size(), 2u);
        EXPECT_EQ(view.Zoom(), 150);
        // Checked after both failures: the layout and the zoom must be in place on the error path
        // too, not only after a job that went through.
        EXPECT_EQ(Item(5).ItemRect, before);
    }

} // namespace
} // namespace quillet
