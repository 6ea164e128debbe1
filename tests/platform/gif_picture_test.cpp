/*
 * Tests t_gifpicture on files that MakeGif builds in memory. Frame fills an image with the indices
 * of IndexAt, so a test can work out a pixel's expected colour from the same function and the
 * colour table. Damaged input is made by cutting or overwriting the bytes of a good file.
 */
#include "platform/gif_picture.h"

#include "platform/message_error.h"
#include "support/load_error.h"
#include "support/picture_samples.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace quillet {
namespace {

    using namespace quillet::test;
    using ::testing::HasSubstr;
    using ::testing::StartsWith;

    const std::vector<t_pixel> kColors = { kBlack, kWhite, kRed, kGreen, kBlue, kYellow };

    // Index of pixel (x, y): every row differs, so a row out of place shows.
    std::uint8_t IndexAt(int x, int y)
    {
        return static_cast<std::uint8_t>((x + 3 * y) % 5);
    }

    // The tests pass -1 as transparent for an image without a transparent index. LocalColors stays
    // empty, so the table given to MakeGif applies.
    t_gifframe Frame(int left, int top, int width, int height, bool interlace, int transparent)
    {
        t_gifframe f { left, top, width, height, interlace, transparent, {}, {} };
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                f.Indices.push_back(IndexAt(x, y));
        return f;
    }

    // GIF interlacing stores these rows in the order 0, 8, 4, 2, 6, 10, 1, 3, 5, 7, 9. Left in
    // that order, row 8 would land at y = 1 and show index 4 at x = 0, where 3 is expected.
    TEST(GifPicture, PutsTheRowsOfAnInterlacedImageBackInOrderWithItsTransparentColour)
    {
        // 11 rows touch all four passes.
        const std::string file = MakeGif(4, 11, kColors, { Frame(0, 0, 4, 11, true, 2) });
        t_gifpicture picture;
        picture.LoadFromBytes(file);
        ASSERT_EQ(picture.Width(), 4);
        ASSERT_EQ(picture.Height(), 11);
        for (int y = 0; y < 11; ++y)
            for (int x = 0; x < 4; ++x) {
                const std::uint8_t i = IndexAt(x, y);
                // A transparent pixel must be 0 in its colour channels too: (2, 0) has index 2 and
                // gives 0, while (0, 1) has index 3 and gives kGreen.
                EXPECT_EQ(picture.Raster().At(x, y), i == 2 ? 0U : kColors[i]) << x << "," << y;
            }
    }

    TEST(GifPicture, DecodesOnlyTheFirstImageOfAnAnimation)
    {
        // Index 5 never comes from IndexAt, so any pixel of this full-size opaque image drawn over
        // the first one shows.
        t_gifframe second = Frame(0, 0, 6, 4, false, -1);
        for (auto &i : second.Indices)
            i = 5;
        const std::string file = MakeGif(6, 4, kColors, { Frame(0, 0, 6, 4, false, -1), second });
        t_gifpicture picture;
        picture.LoadFromBytes(file);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 6; ++x)
                EXPECT_EQ(picture.Raster().At(x, y), kColors[IndexAt(x, y)]) << x << "," << y;
    }

    TEST(GifPicture, PlacesTheImageOnItsScreenWithTheRestTransparent)
    {
        const std::string file = MakeGif(5, 4, kColors, { Frame(2, 1, 2, 2, false, -1) });
        t_gifpicture picture;
        picture.LoadFromBytes(file);
        ASSERT_EQ(picture.Width(), 5);
        ASSERT_EQ(picture.Height(), 4);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 5; ++x) {
                const bool inside = x >= 2 && x < 4 && y >= 1 && y < 3;
                // Screen pixel (3, 2) is pixel (1, 1) of the image, with index 4: kBlue.
                EXPECT_EQ(picture.Raster().At(x, y), inside ? kColors[IndexAt(x - 2, y - 1)] : 0U)
                    << x << "," << y;
            }
    }

    TEST(GifPicture, GrowsAScreenSmallerThanItsImage)
    {
        // The image ends at column 1 + 3 = 4 and row 0 + 2 = 2, which gives the size below.
        const std::string file = MakeGif(1, 1, kColors, { Frame(1, 0, 3, 2, false, -1) });
        t_gifpicture picture;
        picture.LoadFromBytes(file);
        EXPECT_EQ(picture.Width(), 4);
        EXPECT_EQ(picture.Height(), 2);
    }

    TEST(GifPicture, UsesTheLocalColourTableOfTheImage)
    {
        t_gifframe frame = Frame(0, 0, 2, 1, false, -1);
        // In the global table these two indices are black and white.
        frame.Indices = { 0, 1 };
        frame.LocalColors = { kBlue, kYellow };
        t_gifpicture picture;
        picture.LoadFromBytes(MakeGif(2, 1, kColors, { frame }));
        EXPECT_EQ(picture.Raster().At(0, 0), kBlue);
        EXPECT_EQ(picture.Raster().At(1, 0), kYellow);
    }

    TEST(GifPicture, FailsOnDamagedFilesAndKeepsNoPicture)
    {
        const std::string good = MakeGif(4, 4, kColors, { Frame(0, 0, 4, 4, false, -1) });
        std::string huge = MakeGif(4, 4, kColors, { Frame(0, 0, 4, 4, false, -1) });
        huge[6] = huge[7] = huge[8] = huge[9] = static_cast<char>(0xFF); // screen 65535 x 65535
        struct t_row {
            const char *Name;
            std::string Bytes;
            const char *Reason;
        };
        // The header takes 13 bytes and the colour table 8 entries of 3 bytes, as six colours are
        // padded to a power of two. The cut at 37 falls right before the first block, where a lone
        // ";" ends the file properly but without an image.
        const t_row rows[] = {
            { "not a GIF", "BM and then some", "GIF image is not valid" },
            { "screen only", good.substr(0, 13 + 3 * 8), "GIF image is not valid" },
            { "no image before the trailer", good.substr(0, 13 + 3 * 8) + ";", "holds no image" },
            { "cut inside the image", good.substr(0, good.size() - 6), "GIF image is not valid" },
            { "65535 x 65535 screen", huge, "too large" },
        };
        for (const t_row &row : rows) {
            SCOPED_TRACE(row.Name);
            t_gifpicture picture;
            // With a good picture loaded first, Empty() below proves that the failed load dropped
            // it.
            picture.LoadFromBytes(good);
            EXPECT_THAT(LoadError(picture, row.Bytes), HasSubstr(row.Reason));
            EXPECT_TRUE(picture.Empty());
        }
    }

    TEST(GifPicture, ClonesIntoANewGifPicture)
    {
        t_gifpicture picture;
        picture.LoadFromBytes(MakeGif(3, 3, kColors, { Frame(0, 0, 3, 3, false, 1) }));
        const auto copy = picture.Clone();
        EXPECT_EQ(copy->ClassName(), "TGIFImage");
        EXPECT_EQ(copy->Raster().Pixels, picture.Raster().Pixels);
    }

} // namespace
} // namespace quillet
