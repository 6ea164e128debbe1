// The message printed into a PDF file through QPrinter and the real print
// dialog, which the test answers: page 1 is rasterised with pdftoppm and its
// pixels compared with the document; pdfinfo counts the pages. With
// QUILLET_KEEP_PRINTED_PAGE=FILE.png in the environment, page 1 of the
// picture message is kept there to be looked at.

#include "app/message_view.h"
#include "platform/gui/qt_printer.h"
#include "platform/message_error.h"
#include "platform/picture.h"
#include "platform/plain_canvas.h"
#include "platform/qt/qt_canvas.h"
#include "support/print_dialog_answer.h"
#include "support/print_fakes.h"
#include "view/gui/qt_printing.h"
#include "view/printing.h"
#include "view/text_control.h"

#include <QFile>
#include <QImage>
#include <QPrintDialog>
#include <QPrinter>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace quillet {
namespace {

    using test::AnswerPrintDialog;
    using test::PdfPages;
    using test::RunTool;
    using test::t_dialogseen;

    // A window that only measures, with the fonts of a 96-pixel-per-inch image.
    class t_measurewindow final : public t_textwindow {
    public:
        t_measurewindow()
            : m_image(1, 1, QImage::Format_ARGB32)
            , m_canvas(m_image)
        {
        }
        t_point ClientSize() const override { return { 800, 600 }; }
        void Invalidate(const t_rect *, bool) override { }
        void ScrollClient(int, int) override { }
        void SetScrollRange(t_scrollbar, int, int, int) override { }
        void SetScrollPosition(t_scrollbar, int) override { }
        Canvas &MeasuringCanvas() override { return m_canvas; }

    private:
        QImage m_image;
        t_qtcanvas m_canvas;
    };

    struct PrintPdfTest : ::testing::Test {
        PrintPdfTest()
        {
            // The application object has installed the print dialog service
            // and the desktop, whose icons the attachment lines show.
            ConfigureMessageView(view);
            InstallPrinting(view, &owner);
            view.AskPrintDialog = true;
            QPrinter &printer = SharedPrinter();
            printer.setOutputFileName(QString());
            printer.setOutputFormat(QPrinter::NativeFormat);
            printer.setCopyCount(1);
        }
        void Load(const char *name)
        {
            message.LoadMessage(view, std::string(QUILLET_TEST_DATA) + "/print/" + name);
            ASSERT_EQ(message.ErrorText, "");
        }
        QString Pdf(const char *name) const { return dir.filePath(name); }
        const t_block *Picture(const char *className)
        {
            for (std::size_t i = 0; i < view.Blocks().Count(); ++i) {
                const t_block &item = view.Blocks().Item(i);
                if (item.Picture && item.Picture->ClassName() == className)
                    return &item;
            }
            return nullptr;
        }

        QTemporaryDir dir;
        QWidget owner;
        t_measurewindow window;
        t_textcontrol view { &window };
        t_messageview message;
    };

    // Where a logical rectangle of the document lands on page 1 rasterised at
    // 96 pixels per inch (15 logical units a pixel): the document's origin
    // lies the physical offsets inside the printable area, itself that far
    // inside the paper.
    QRect OnPage(const t_rect &r, const t_pagemetrics &m, int ppi)
    {
        const double toRaster = 96.0 / ppi;
        const double left = 2 * m.PhysicalOffsetX * toRaster + r.Left / 15.0;
        const double top = 2 * m.PhysicalOffsetY * toRaster + r.Top / 15.0;
        return QRect(
            qRound(left), qRound(top), qRound(r.Width() / 15.0), qRound(r.Height() / 15.0));
    }

    bool Near(QRgb pixel, QRgb want, int tolerance)
    {
        return std::abs(qRed(pixel) - qRed(want)) <= tolerance
            && std::abs(qGreen(pixel) - qGreen(want)) <= tolerance
            && std::abs(qBlue(pixel) - qBlue(want)) <= tolerance;
    }

    int CountNear(const QImage &image, const QRect &area, QRgb want, int tolerance)
    {
        int n = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (image.valid(x, y) && Near(image.pixel(x, y), want, tolerance))
                    ++n;
        return n;
    }

    TEST_F(PrintPdfTest, TheMessagePrintsIntoAPdfWithItsColoursAndPicturesInPlace)
    {
        Load("pictures.eml");
        view.SetZoom(200); // printing ignores the view's zoom
        const QString pdf = Pdf("pictures.pdf");
        t_dialogseen seen;
        AnswerPrintDialog(seen, pdf, 2, true);
        view.Print();
        ASSERT_TRUE(seen.Shown);
        // The dialog offers the file as a printer of its own, and neither
        // page numbers nor the selection.
        EXPECT_TRUE(seen.Options.testFlag(QAbstractPrintDialog::PrintToFile));
        EXPECT_FALSE(seen.Options.testFlag(QAbstractPrintDialog::PrintPageRange));
        EXPECT_FALSE(seen.Options.testFlag(QAbstractPrintDialog::PrintSelection));
        EXPECT_TRUE(seen.Printers.contains("Print to File (PDF)"))
            << seen.Printers.join(", ").toStdString();

        QPrinter &printer = SharedPrinter();
        // Two copies printed by the view, each a page run of its own, while
        // the printer was told one.
        EXPECT_EQ(printer.copyCount(), 1);
        EXPECT_EQ(PdfPages(pdf), 2);
        EXPECT_EQ(printer.docName(), "Printed subject");

        const QString png = dir.filePath("page1");
        ASSERT_TRUE(RunTool(
            "pdftoppm", { "-r", "96", "-f", "1", "-l", "1", "-png", "-singlefile", pdf, png }))
            << "pdftoppm (poppler-utils) failed";
        QImage page(png + ".png");
        ASSERT_FALSE(page.isNull()) << "pdftoppm gave no page";
        if (const char *keep = std::getenv("QUILLET_KEEP_PRINTED_PAGE"))
            page.save(QString::fromLocal8Bit(keep));
        page = page.convertToFormat(QImage::Format_RGB32);

        const t_pagemetrics metrics = t_qtprinter(printer).PageMetrics();
        const int ppi = printer.resolution();
        // The subject, in its colour where the document has it, and nowhere
        // above it.
        const t_rect subject = view.Blocks().Item(0).ItemRect;
        const QRgb subjectColor = qRgb(171, 24, 28);
        const QRect subjectArea = OnPage(subject, metrics, ppi);
        EXPECT_GT(CountNear(page, subjectArea.adjusted(-2, -2, 2, 2), subjectColor, 40), 20);
        EXPECT_EQ(CountNear(page, QRect(0, 0, page.width(), std::max(1, subjectArea.top() - 3)),
                      subjectColor, 40),
            0);

        // The JPEG's four squares.
        const t_block *jpeg = Picture("TJPEGImage");
        ASSERT_NE(jpeg, nullptr);
        const QRect j = OnPage(jpeg->ItemRect, metrics, ppi);
        struct Square {
            const char *name;
            double x;
            double y;
            QRgb color;
        };
        for (const Square &s : { Square { "red", 0.25, 0.25, qRgb(255, 0, 0) },
                 Square { "blue", 0.75, 0.25, qRgb(0, 0, 255) },
                 Square { "green", 0.25, 0.75, qRgb(0, 255, 0) },
                 Square { "yellow", 0.75, 0.75, qRgb(255, 255, 0) } }) {
            SCOPED_TRACE(s.name);
            const QPoint at(j.left() + qRound(j.width() * s.x), j.top() + qRound(j.height() * s.y));
            EXPECT_TRUE(Near(page.pixel(at), s.color, 40))
                << std::hex << page.pixel(at) << " at " << at.x() << "," << at.y();
        }

        // The GIF: its green half, and white where it is transparent.
        const t_block *gif = Picture("TGIFImage");
        ASSERT_NE(gif, nullptr);
        const QRect g = OnPage(gif->ItemRect, metrics, ppi);
        const QRect greenHalf(g.left() + 3, g.top() + 3, g.width() / 2 - 6, g.height() - 6);
        const QRect clearHalf(
            g.left() + g.width() / 2 + 3, g.top() + 3, g.width() / 2 - 6, g.height() - 6);
        EXPECT_EQ(CountNear(page, greenHalf, qRgb(0, 255, 0), 40),
            greenHalf.width() * greenHalf.height());
        EXPECT_EQ(CountNear(page, clearHalf, qRgb(255, 255, 255), 0),
            clearHalf.width() * clearHalf.height());
        // White of its own, not the paper showing through: no picture in the
        // file carries a transparency mask.
        std::string images;
        ASSERT_TRUE(RunTool("pdfimages", { "-list", pdf }, &images));
        EXPECT_EQ(images.find("smask"), std::string::npos) << images;
        // The Windows faces print with their stand-ins, as on the screen: the
        // body's Times New Roman as Liberation Serif, the sender's Tahoma as
        // Wine's Tahoma or Liberation Sans.
        std::string fonts;
        ASSERT_TRUE(RunTool("pdffonts", { pdf }, &fonts));
        EXPECT_NE(fonts.find("LiberationSerif"), std::string::npos) << fonts;
        EXPECT_TRUE(fonts.find("Tahoma") != std::string::npos
            || fonts.find("LiberationSans") != std::string::npos)
            << fonts;
    }

    TEST_F(PrintPdfTest, ALongMessageGivesThePagesOfThePageBreakRule)
    {
        Load("long.eml");
        const QString pdf = Pdf("long.pdf");
        t_dialogseen seen;
        AnswerPrintDialog(seen, pdf, 1, true);
        view.Print();
        ASSERT_TRUE(seen.Shown);

        QPrinter &printer = SharedPrinter();
        // The pages the view's rule gives on a printer of the same metrics
        // and resolution.
        test::t_fakeprinter counting(printer.resolution());
        counting.Metrics = t_qtprinter(printer).PageMetrics();
        PrintView(view, counting, nullptr, nullptr);
        const int pages = static_cast<int>(counting.Pages.size());
        // 400 lines of about 17 pixels are some 70 inches of text.
        EXPECT_GE(pages, 5);
        EXPECT_EQ(PdfPages(pdf), pages);
    }

    TEST_F(PrintPdfTest, AnEmptyViewPrintsOneEmptyPagePerCopy)
    {
        view.Clear();
        view.PrintTitle.clear();
        const QString pdf = Pdf("empty.pdf");
        t_dialogseen seen;
        AnswerPrintDialog(seen, pdf, 3, true);
        view.Print();
        ASSERT_TRUE(seen.Shown);
        EXPECT_EQ(PdfPages(pdf), 3);
        EXPECT_EQ(SharedPrinter().docName(), "empty");
    }

    TEST_F(PrintPdfTest, ACancelledDialogPrintsNothingAndLeavesThePrinterAsItWas)
    {
        Load("pictures.eml");
        const QString pdf = Pdf("cancelled.pdf");
        int before = 0;
        view.OnBeforePrint = [&before](t_textcontrol &) { ++before; };
        t_dialogseen seen;
        AnswerPrintDialog(seen, pdf, 3, false);
        view.Print();
        EXPECT_TRUE(seen.Shown);
        EXPECT_EQ(before, 1);
        EXPECT_FALSE(QFile::exists(pdf));
        EXPECT_EQ(SharedPrinter().outputFileName(), QString());
        EXPECT_EQ(SharedPrinter().copyCount(), 1);
    }

    TEST_F(PrintPdfTest, AFileThatCannotBeWrittenRaisesTheErrorWithItsReason)
    {
        Load("pictures.eml");
        view.AskPrintDialog = false;
        const QString pdf = dir.filePath("no such folder/x.pdf");
        SharedPrinter().setOutputFileName(pdf);
        const t_rect before = view.Blocks().Item(0).ItemRect;
        try {
            view.Print();
            ADD_FAILURE() << "no error";
        } catch (const t_messageerror &e) {
            const std::string text = e.what();
            EXPECT_NE(text.find(pdf.toStdString()), std::string::npos) << text;
            EXPECT_NE(text.find("No such file or directory"), std::string::npos) << text;
        }
        EXPECT_EQ(view.Blocks().Item(0).ItemRect, before);
        // The printer is usable again afterwards.
        SharedPrinter().setOutputFileName(Pdf("after.pdf"));
        view.Print();
        EXPECT_EQ(PdfPages(Pdf("after.pdf")), 1);
    }

    // Page 1 of a PDF rasterised at ppi, or a null image.
    QImage Rasterised(const QString &pdf, const QString &png, int ppi)
    {
        if (!RunTool("pdftoppm",
                { "-r", QString::number(ppi), "-f", "1", "-l", "1", "-png", "-singlefile", pdf,
                    png }))
            return {};
        return QImage(png + ".png").convertToFormat(QImage::Format_RGB32);
    }

    struct t_word {
        std::string Text;
        double Left = 0;
        double Right = 0;
    };

    // The words of a PDF with their left and right edges (points), in the
    // order of the page, as pdftotext -bbox gives them.
    std::vector<t_word> PdfWords(const QString &pdf)
    {
        std::string xml;
        if (!RunTool("pdftotext", { "-bbox", pdf, "-" }, &xml))
            return {};
        // Each line reads <word xMin="..." yMin="..." xMax="..." yMax="...">text</word>.
        std::vector<t_word> words;
        auto number = [&xml](std::size_t from, const char *name) {
            const std::size_t at = xml.find(name, from);
            return at == std::string::npos
                ? 0.0
                : std::strtod(xml.c_str() + at + std::strlen(name), nullptr);
        };
        for (std::size_t at = xml.find("<word "); at != std::string::npos;
             at = xml.find("<word ", at + 1)) {
            const std::size_t open = xml.find('>', at);
            const std::size_t close = xml.find("</word>", open);
            if (open == std::string::npos || close == std::string::npos)
                break;
            words.push_back({ xml.substr(open + 1, close - open - 1), number(at, "xMin=\""),
                number(at, "xMax=\"") });
        }
        return words;
    }

    // The blank after the word text on the page: from its right edge to the
    // next word's left edge.
    double GapAfter(const std::vector<t_word> &words, const std::string &text)
    {
        for (std::size_t i = 0; i + 1 < words.size(); ++i) {
            if (words[i].Text == text)
                return words[i + 1].Left - words[i].Right;
        }
        return -1;
    }

    // Runs are laid out on the screen's metrics but printed with the
    // printer's: each run must land where the printer's widths of the runs
    // before it on its line put it, or the page shows wider blanks around
    // links than the screen has, and depends on the view's zoom. With
    // QUILLET_KEEP_PRINTED_LINK_PAGE=FILE.png page 1 at 100 % is kept there.
    TEST_F(PrintPdfTest, RunsKeepTheirPlacesOnThePageAtEveryZoom)
    {
        Load("link.eml");
        view.AskPrintDialog = false;
        QImage first;
        for (const int zoom : { 100, 200, 150 }) {
            SCOPED_TRACE(zoom);
            view.SetZoom(zoom);
            const QString pdf = Pdf(qPrintable(QString("link%1.pdf").arg(zoom)));
            SharedPrinter().setOutputFileName(pdf);
            view.Print();
            const std::vector<t_word> words = PdfWords(pdf);
            ASSERT_FALSE(words.empty()) << "pdftotext (poppler-utils) failed";
            // One blank before and after each link, as wide as the blank
            // between two words of one run.
            const double blank = GapAfter(words, "Пожалуйста,");
            ASSERT_GT(blank, 1.0);
            for (const char *before : { "откройте", "https://example.org/page", "to",
                     "desk@example.org", "see", "www.example.org" }) {
                SCOPED_TRACE(before);
                EXPECT_NEAR(GapAfter(words, before), blank, 0.4);
            }
            const QImage page = Rasterised(pdf, dir.filePath(QString("link%1").arg(zoom)), 150);
            ASSERT_FALSE(page.isNull()) << "pdftoppm gave no page";
            if (first.isNull()) {
                first = page;
                if (const char *keep = std::getenv("QUILLET_KEEP_PRINTED_LINK_PAGE"))
                    page.save(QString::fromLocal8Bit(keep));
            } else {
                EXPECT_TRUE(page == first) << "the page differs from the one at 100 %";
            }
        }
        SharedPrinter().setOutputFileName(QString());
    }

} // namespace
} // namespace quillet
