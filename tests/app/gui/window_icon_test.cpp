// The program's window icon, drawn when first asked for: every size it
// offers comes out at that size, with the tile's transparent corners and the
// white envelope in the middle, the same from a second icon made anew.

#include "app/gui/application.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>

namespace {

TEST(WindowIcon, EverySizeItOffersIsDrawnWhenAskedFor)
{
    const QIcon icon = QApplication::windowIcon();
    ASSERT_FALSE(icon.isNull());
    QList<int> sides;
    for (const QSize &size : icon.availableSizes())
        sides.append(size.width());
    EXPECT_EQ(sides, QList<int>({ 16, 24, 32, 48, 64, 128, 256 }));
    const QIcon fresh = quillet::QuilletIcon();
    for (const int side : sides) {
        SCOPED_TRACE(side);
        for (const QIcon &from : { icon, fresh }) {
            const QImage image = from.pixmap(side, side).toImage();
            ASSERT_EQ(image.size(), QSize(side, side));
            EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
            // Inside the envelope, below its flap and left of the quill.
            EXPECT_EQ(image.pixel(side * 16 / 64, side * 44 / 64), qRgb(255, 255, 255));
        }
    }
    EXPECT_EQ(icon.pixmap(48, 48).toImage(), fresh.pixmap(48, 48).toImage());
}

} // namespace
