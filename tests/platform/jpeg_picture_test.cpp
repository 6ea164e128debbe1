/*
 * Tests t_jpegpicture on files that MakeJpeg codes in memory from small rasters. As JPEG is lossy,
 * decoded pixels are compared with the source through Near, and the sampled points lie well inside
 * areas of one colour. Damage is done at offsets counted from a marker found in the coded bytes.
 * The last test covers decoding at a reduced scale, where the size of the picture and the size of
 * its raster differ.
 */
#include "platform/jpeg_picture.h"

#include "platform/message_error.h"
#include "support/load_error.h"
#include "support/picture_samples.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

namespace quillet {
namespace {

    using namespace quillet::test;
    using ::testing::HasSubstr;
    using ::testing::StartsWith;

    // Four solid 8 x 8 blocks (red, green / blue, white), so every block centre
    // survives the lossy coding within a few levels.
    t_raster Blocks()
    {
        t_raster r;
        r.Width = 16;
        r.Height = 16;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                r.Pixels.push_back(y < 8 ? (x < 8 ? kRed : kGreen) : (x < 8 ? kBlue : kWhite));
        return r;
    }

    // Compares the four 8-bit channels one by one, alpha included, and allows a difference of 12
    // in each: 0xFF0C0C0C is near 0xFF000000, 0xFF0D0000 is not. The casts to int let a difference
    // go below zero before std::abs.
    bool Near(t_pixel a, t_pixel b)
    {
        for (int shift = 0; shift <= 24; shift += 8)
            if (std::abs(
                    static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF))
                > 12)
                return false;
        return true;
    }

    struct t_case {
        const char *Name;
        t_jpegkind Kind;
    };
    // Rows print as their names, so test names and failures stay readable.
    void PrintTo(const t_case &row, std::ostream *os)
    {
        *os << row.Name;
    }

    class JpegKinds : public ::testing::TestWithParam<t_case> { };

    TEST_P(JpegKinds, DecodeToOpaqueColoursCloseToTheOriginal)
    {
        const t_raster image = Blocks();
        t_jpegpicture picture;
        picture.LoadFromBytes(MakeJpeg(image, GetParam().Kind));
        ASSERT_EQ(picture.Width(), 16);
        ASSERT_EQ(picture.Height(), 16);
        const bool gray = GetParam().Kind == t_jpegkind::Gray;
        // One point in each block, at least three pixels from the block's edges, where coding
        // errors of the neighbours would show.
        for (const auto &[x, y] : { std::pair { 3, 3 }, { 12, 3 }, { 3, 12 }, { 12, 12 } }) {
            t_pixel expected = image.At(x, y);
            // The gray sample is expected to carry the green channel alone, not a weighted sum of
            // the three: 0xFFFF0000 becomes 0xFF000000, and 0xFFFFFFFF stays as it is.
            if (gray) {
                const t_pixel g = (expected >> 8) & 0xFF;
                expected = 0xFF000000 | g << 16 | g << 8 | g;
            }
            EXPECT_PRED2(Near, picture.Raster().At(x, y), expected) << x << "," << y;
        }
    }

    // GoogleTest accepts only letters, digits and underscores in the names the last argument
    // returns, so a new row's Name must keep to them.
    INSTANTIATE_TEST_SUITE_P(ColourSpaces, JpegKinds,
        ::testing::Values(t_case { "baseline_rgb", t_jpegkind::Rgb },
            t_case { "grayscale", t_jpegkind::Gray },
            t_case { "progressive", t_jpegkind::Progressive },
            t_case { "cmyk_adobe_inverted", t_jpegkind::CmykAdobe },
            t_case { "cmyk_without_adobe_marker", t_jpegkind::CmykPlain },
            t_case { "ycck_adobe", t_jpegkind::Ycck }),
        [](const auto &info) { return std::string(info.param.Name); });

    TEST(JpegPicture, FailsOnADamagedFileAndKeepsNoPicture)
    {
        const std::string good = MakeJpeg(Blocks(), t_jpegkind::Rgb);
        std::string badHuffman = good;
        // The first Huffman table (after its FF C4 marker and length): claim
        // 255 codes of length 1.
        const std::size_t dht = badHuffman.find("\xFF\xC4");
        ASSERT_NE(dht, std::string::npos);
        // From the marker on, bytes 0 and 1 are FF C4, 2 and 3 the length, 4 the table's class and
        // number, and 5 the count of one-bit codes. One bit can tell only two codes apart, so 255
        // is impossible.
        badHuffman[dht + 5] = static_cast<char>(0xFF);
        struct t_row {
            const char *Name;
            std::string Bytes;
        };
        // FF DA starts a scan, so the third row keeps the headers but has no image data at all. A
        // cut after that point is no error; the next test covers it.
        const t_row rows[] = {
            { "no bytes", "" },
            { "not a JPEG", "GIF89a and more" },
            { "cut before the first scan", good.substr(0, good.find("\xFF\xDA")) },
            { "bogus Huffman table", badHuffman },
        };
        for (const t_row &row : rows) {
            SCOPED_TRACE(row.Name);
            t_jpegpicture picture;
            // The picture must hold something before the bad load, or the checks for emptiness
            // after it would prove nothing.
            picture.LoadFromBytes(good);
            ASSERT_FALSE(picture.Empty());
            EXPECT_THAT(LoadError(picture, row.Bytes), StartsWith("JPEG error #"));
            EXPECT_TRUE(picture.Empty());
            EXPECT_TRUE(picture.Raster().IsEmpty());
        }
    }

    TEST(JpegPicture, DecodesAFileCutInsideItsDataAsFarAsItGoes)
    {
        // 16 x 128 with the top 16 rows red: cutting off the last quarter of
        // the file leaves them whole.
        t_raster tall;
        tall.Width = 16;
        tall.Height = 128;
        // The plain red rows code to few bytes and the busy pattern below them to many, so the end
        // of the file belongs to the lower rows.
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 16; ++x)
                tall.Pixels.push_back(y < 16 ? kRed : ((x + y) % 7 == 0 ? kWhite : kBlue));
        const std::string good = MakeJpeg(tall, t_jpegkind::Rgb);
        t_jpegpicture picture;
        // The header is intact, so the full height of 128 is still reported although the lowest
        // rows have no data.
        picture.LoadFromBytes(good.substr(0, good.size() - good.size() / 4));
        EXPECT_EQ(picture.Width(), 16);
        EXPECT_EQ(picture.Height(), 128);
        EXPECT_PRED2(Near, picture.Raster().At(8, 8), kRed);
    }

    TEST(JpegPicture, RefusesAHeaderOfMoreThan256MiBOfPixels)
    {
        std::string big = MakeJpeg(Blocks(), t_jpegkind::Rgb);
        // The frame header FF C0, length, precision, then height and width.
        const std::size_t sof = big.find("\xFF\xC0");
        ASSERT_NE(sof, std::string::npos);
        // 40000 x 40000 (libjpeg's own limit is 65500 a side).
        for (std::size_t i = sof + 5; i < sof + 9; i += 2) {
            big[i] = static_cast<char>(0x9C);
            big[i + 1] = static_cast<char>(0x40);
        }
        t_jpegpicture picture;
        EXPECT_THAT(LoadError(picture, big), HasSubstr("too large: 40000 x 40000"));
        EXPECT_TRUE(picture.Empty());
    }

    TEST(JpegPicture, ClonesIntoANewJpegPicture)
    {
        t_jpegpicture picture;
        picture.LoadFromBytes(MakeJpeg(Blocks(), t_jpegkind::Gray));
        const auto copy = picture.Clone();
        EXPECT_EQ(copy->ClassName(), "TJPEGImage");
        // The copy must match exactly, without the tolerance of Near.
        EXPECT_EQ(copy->Raster().Pixels, picture.Raster().Pixels);
    }

    TEST(JpegPicture, DecodesAtTheSmallestScaleThatStillGivesTheShownHeight)
    {
        // RasterHeight is the height expected after decoding: ImageHeight divided by 8, 4, 2 or 1,
        // rounded up, with the largest divisor that leaves at least MaxShown rows. For 1200 and
        // 500, a quarter gives 300, too few, so a half gives 600.
        struct t_row {
            int ImageHeight;
            int MaxShown;
            int RasterHeight;
        };
        const t_row rows[] = {
            { 4000, 500, 500 }, // 1/8
            { 3999, 500, 500 }, // 1/8 rounds up: 500
            { 3000, 500, 750 }, // 1/8 would give 375: 1/4
            { 1200, 500, 600 }, // 1/2
            { 900, 500, 900 }, // 1/2 would give 450: whole
            { 400, 500, 400 }, // not taller than shown
            { 4000, 0, 4000 }, // no limit
        };
        for (const t_row &row : rows) {
            SCOPED_TRACE(row.ImageHeight);
            t_raster image;
            image.Width = 24;
            image.Height = row.ImageHeight;
            image.Pixels.assign(static_cast<std::size_t>(24 * row.ImageHeight), kBlue);
            t_jpegpicture picture;
            // The limit must be set before loading, since the scale is chosen while decoding.
            picture.MaxShownHeight = row.MaxShown;
            picture.LoadFromBytes(MakeJpeg(image, t_jpegkind::Rgb));
            EXPECT_EQ(picture.Width(), 24) << "the image's own size";
            EXPECT_EQ(picture.Height(), row.ImageHeight);
            EXPECT_EQ(picture.Raster().Height, row.RasterHeight);
            // Column 0 exists at every scale; at 1/8 the raster is only 3 pixels wide.
            EXPECT_PRED2(Near, picture.Raster().At(0, row.RasterHeight / 2), kBlue);
            // The view's copy at the shown size.
            const int shown = std::min(row.ImageHeight, row.MaxShown > 0 ? row.MaxShown : 1 << 20);
            // Multiplying first keeps the width above zero: 24 * 500 / 4000 is 3, while 500 / 4000
            // alone would be 0.
            const auto copy = picture.ScaledCopy(24 * shown / row.ImageHeight, shown);
            EXPECT_EQ(copy->ClassName(), "TJPEGImage");
            EXPECT_EQ(copy->Raster().Height, shown);
            // Unlike the picture it came from, the copy reports the shown size as its own.
            EXPECT_EQ(copy->Height(), shown);
        }
    }

} // namespace
} // namespace quillet
