/*
 * Renders a message file to an image and checks the result by its size and by the rows where known
 * text colours appear. The first test passes width 0 and expects the full composed size; the
 * second passes 100 and expects only the image to be cut.
 */
#include "app/message_view.h"
#include "app/qt/view_image.h"

#include <gtest/gtest.h>

#include <QColor>

using namespace quillet;

namespace {

// Rows of the image that hold at least one pixel of exactly this colour.
std::vector<int> RowsWithColor(const QImage &image, QRgb rgb)
{
    std::vector<int> rows;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // The mask drops the alpha byte, so only red, green and blue are compared.
            if ((image.pixel(x, y) & 0xFFFFFF) == (rgb & 0xFFFFFF)) {
                rows.push_back(y);
                // One match is enough: each row is listed once, in ascending order, so front() is
                // the topmost row and back() the lowest.
                break;
            }
        }
    }
    return rows;
}

} // namespace

TEST(ViewImage, HasTheComposedSizeAndTheSubjectColourInTheSubjectLine)
{
    const t_viewimage view =
        RenderMessageImage(std::string(QUILLET_TEST_DATA) + "/cat/alternative.eml", 0);
    EXPECT_TRUE(view.ErrorText.empty());
    ASSERT_FALSE(view.Image.isNull());
    EXPECT_EQ(view.Image.height(), view.ComposedHeight);
    EXPECT_EQ(view.Image.width(), view.ComposedWidth);

    const std::vector<int> subject = RowsWithColor(view.Image, qRgb(171, 24, 28));
    const std::vector<int> sender = RowsWithColor(view.Image, qRgb(5, 57, 143));
    const std::vector<int> notice = RowsWithColor(view.Image, qRgb(255, 255, 187));
    // Calling front() or back() on an empty vector is undefined, so a missing colour must stop the
    // test here.
    ASSERT_FALSE(subject.empty());
    ASSERT_FALSE(sender.empty());
    ASSERT_FALSE(notice.empty());
    // Top to bottom: the subject line, the sender line, the notice band.
    EXPECT_GE(subject.front(), 10); // the top margin
    EXPECT_LT(subject.back(), sender.front());
    EXPECT_LT(sender.back(), notice.front());
}

TEST(ViewImage, AskedWidthCutsTheImageNotTheComposition)
{
    const t_viewimage view =
        RenderMessageImage(std::string(QUILLET_TEST_DATA) + "/cat/alternative.eml", 100);
    EXPECT_EQ(view.Image.width(), 100);
    // If the composition were no wider than 100, the check above would not show any cutting.
    EXPECT_GT(view.ComposedWidth, 100);
    EXPECT_EQ(view.Image.height(), view.ComposedHeight);
}
