/*
 * Loading a picture charges width * height * 4 bytes to the innermost living budget, and a raster
 * that no longer fits is refused with a message. The loads are never handed the budget, so the
 * place where it is declared decides what is counted.
 */
#include "platform/bmp_picture.h"
#include "platform/jpeg_picture.h"
#include "platform/message_error.h"
#include "platform/picture.h"
#include "support/picture_samples.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace quillet {
namespace {

    using namespace quillet::test;
    using ::testing::HasSubstr;

    TEST(RasterBudget, ChargesEachRasterAndRefusesOnePastItBeforeAllocating)
    {
        const std::string bmp = MakeBmp({ "info_24bit", 40, 24, 0 }, PatternImage(100, 100, 6));
        // Room for two rasters of 40000 bytes with 10 bytes over, so the third load must fail.
        t_rasterbudget budget(100 * 100 * 4 * 2 + 10);
        t_bitmappicture picture;
        picture.LoadFromBytes(bmp);
        picture.LoadFromBytes(bmp);
        // Loading again into the same picture gives nothing back.
        EXPECT_EQ(budget.Used(), 2u * 100 * 100 * 4);
        try {
            picture.LoadFromBytes(bmp);
            ADD_FAILURE() << "the third bitmap fits no more";
        } catch (const t_messageerror &e) {
            EXPECT_THAT(e.what(), HasSubstr("Bitmap image is not shown"));
        }
        // The refused load also drops the bitmap loaded before.
        EXPECT_TRUE(picture.Empty());
        EXPECT_EQ(budget.Used(), 2u * 100 * 100 * 4) << "a refused raster is not charged";
    }

    TEST(RasterBudget, NestsAndCountsOnlyWhileItLives)
    {
        const std::string jpeg = MakeJpeg(PatternImage(16, 16, 6), t_jpegkind::Rgb);
        t_jpegpicture picture;
        t_rasterbudget outer(1 << 20);
        {
            // While inner lives it takes the 1024 bytes alone.
            t_rasterbudget inner(1 << 20);
            picture.LoadFromBytes(jpeg);
            EXPECT_EQ(inner.Used(), 16u * 16 * 4);
        }
        EXPECT_EQ(outer.Used(), 0u);
        picture.LoadFromBytes(jpeg);
        EXPECT_EQ(outer.Used(), 16u * 16 * 4);
    }

} // namespace
} // namespace quillet
