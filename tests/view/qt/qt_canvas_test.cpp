// The view painted by the Qt canvas on an image, offscreen.

#include "platform/qt/qt_canvas.h"

#include "platform/cp1251.h"
#include "view/text_control.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace quillet {
namespace {

    // The QGuiApplication is made by the Qt test programs' main (tests/qt_main.cpp).

    class QtCanvasTest : public ::testing::Test {
    protected:
        static QImage NewImage(int width, int height)
        {
            QImage image(width, height, QImage::Format_RGB32);
            // 96 pixels per inch.
            image.setDotsPerMeterX(3780);
            image.setDotsPerMeterY(3780);
            image.fill(Qt::black);
            return image;
        }

        static QRgb Rgb(t_color c)
        {
            const t_color rgb = DefaultSystemColorRgb(c);
            return qRgb(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
        }

        // Pixels of rect (device) that have the colour, and all the others.
        static int Count(const QImage &image, const t_rect &r, QRgb color, bool equal = true)
        {
            int n = 0;
            for (int y = std::max(0, r.Top); y < std::min(image.height(), r.Bottom); ++y)
                for (int x = std::max(0, r.Left); x < std::min(image.width(), r.Right); ++x)
                    if ((image.pixel(x, y) == color) == equal)
                        ++n;
            return n;
        }
    };

    TEST_F(QtCanvasTest, RealFontsMeasureWithinTheirCharacterHeight)
    {
        QImage image = NewImage(10, 10);
        t_qtcanvas canvas(image);
        canvas.SetMapping(144000, 96 * 100, 144000, 96 * 100);
        canvas.SetFont({ "DejaVu Sans", 135, clWindowText, 0 });
        const t_point ext = canvas.TextExtent("Hello");
        // A 12-pixel font: the line is at least as high, and five letters wide.
        EXPECT_GE(ext.Y, 180);
        EXPECT_LT(ext.Y, 360);
        EXPECT_GT(ext.X, 5 * 45);
        EXPECT_LT(canvas.TextExtent("Hel").X, ext.X);
        // The same font at twice the zoom is twice as many pixels: the same logical width.
        canvas.SetMapping(144000, 96 * 200, 144000, 96 * 200);
        EXPECT_NEAR(canvas.TextExtent("Hello").X, ext.X, ext.X / 10);
    }

    // A width is the sum of the characters' advances, rounded once, whatever
    // the order of the text, in every face, size and style: the positions of
    // drawing and hit testing add the same advances one by one.
    TEST_F(QtCanvasTest, WidthsAreTheRoundedSumOfTheCharactersAdvances)
    {
        QImage image = NewImage(10, 10);
        t_qtcanvas canvas(image);
        canvas.SetMapping(1, 1, 1, 1);
        std::string text;
        std::uint32_t seed = 12345;
        for (int i = 0; i < 3000; ++i) {
            seed = seed * 1103515245 + 12345;
            text.push_back(static_cast<char>(32 + (seed >> 16) % 224));
        }
        for (const char *face : { "DejaVu Sans", "Tahoma", "Times New Roman", "Segoe UI" }) {
            for (const int size : { 8, 13, 37 }) {
                for (const unsigned style :
                    { 0u, unsigned(fsBold), unsigned(fsItalic | fsUnderline) }) {
                    SCOPED_TRACE(std::string(face) + " " + std::to_string(size) + " "
                        + std::to_string(style));
                    canvas.SetFont({ face, size, clWindowText, style });
                    const QFontMetricsF metrics(canvas.RealisedFont(), &image);
                    for (const std::size_t length :
                        { std::size_t(0), std::size_t(1), std::size_t(57), text.size() }) {
                        double sum = 0;
                        for (std::size_t i = 0; i < length; ++i)
                            sum += metrics.horizontalAdvance(
                                QChar(Cp1251ToUnicode(static_cast<unsigned char>(text[i]))));
                        EXPECT_EQ(canvas.TextExtent(std::string_view(text).substr(0, length)).X,
                            std::lround(sum))
                            << length;
                    }
                }
            }
        }
    }

    TEST_F(QtCanvasTest, PaintsRunsTheirBackgroundAndOnlyTheSelectedBandHighlighted)
    {
        QImage image = NewImage(300, 80);
        t_qtcanvas measure(image);
        struct t_window : t_textwindow {
            explicit t_window(Canvas &c)
                : Measure(c)
            {
            }
            t_point ClientSize() const override { return { 300, 80 }; }
            void Invalidate(const t_rect *, bool) override { }
            void ScrollClient(int, int) override { }
            void SetScrollRange(t_scrollbar, int, int, int) override { }
            void SetScrollPosition(t_scrollbar, int) override { }
            Canvas &MeasuringCanvas() override { return Measure; }
            Canvas &Measure;
        } window(measure);
        t_textcontrol view(&window);
        view.Font = { "DejaVu Sans", 12, clWindowText, 0 };
        view.Clear();
        view.AddText(0, 0, "Subject line");
        view.AddText(0, 10, "WWWWWWWW");
        view.LastItem()->ItemBackground = 0xBBFFFF;
        const t_block &plain = view.Blocks().Item(0);
        const t_block &tinted = view.Blocks().Item(1);
        // Select the middle of the second run.
        const t_rect &r = tinted.ItemRect;
        view.Blocks().AnchorPoint = { r.Left + r.Width() / 4, r.Bottom - 10 };
        view.Blocks().CaretPoint = { r.Left + 3 * r.Width() / 4, r.Bottom - 10 };
        {
            QPainter painter(&image);
            t_qtcanvas canvas(painter);
            view.Paint(canvas, { 0, 0, 300, 80 }, true);
        }
        if (const char *out = std::getenv("QUILLET_TEST_PNG"))
            image.save(QString::fromLocal8Bit(out));
        const Canvas &map = view.ViewCanvas();
        const t_rect plainPx = map.LogicalToDevice(plain.ItemRect);
        const t_rect tintedPx = map.LogicalToDevice(tinted.ItemRect);
        const QRgb window_ = Rgb(clWindow);
        const QRgb highlight = Rgb(clHighlight);
        const QRgb tint = qRgb(0xFF, 0xFF, 0xBB);

        // Text pixels in the first run, nothing but the background outside runs.
        EXPECT_GT(Count(image, plainPx, window_, false), 20);
        EXPECT_EQ(Count(image, { 0, 0, 300, plainPx.Top }, window_, false), 0);
        EXPECT_EQ(Count(image, { tintedPx.Right + 2, 0, 300, 80 }, window_, false), 0);

        // The band: from the boundary after a quarter to the one after three.
        t_blocks::t_selectedpart part;
        ASSERT_TRUE(view.Blocks().SelectedPart(tinted, view.ViewCanvas(), part));
        const int bandLeft = tintedPx.Left + map.LogicalToDeviceX(part.BandLeft);
        const int bandRight = tintedPx.Left + map.LogicalToDeviceX(part.BandRight);
        ASSERT_LT(bandLeft, bandRight);
        const t_rect band { bandLeft, tintedPx.Top, bandRight, tintedPx.Bottom };
        const int highlighted = Count(image, band, highlight);
        EXPECT_GT(highlighted, band.Width() * band.Height() / 3);
        EXPECT_EQ(Count(image, { 0, 0, 300, 80 }, highlight), highlighted);
        // The run's own background left and right of the band.
        EXPECT_GT(
            Count(image, { tintedPx.Left, tintedPx.Top, bandLeft, tintedPx.Bottom }, tint), 10);
        EXPECT_GT(
            Count(image, { bandRight, tintedPx.Top, tintedPx.Right, tintedPx.Bottom }, tint), 10);
        EXPECT_EQ(Count(image, plainPx, tint), 0);
    }

} // namespace
} // namespace quillet
