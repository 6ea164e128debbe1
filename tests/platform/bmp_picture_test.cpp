/*
 * Loads bitmap files built in memory and compares the decoded raster with the pixels they were
 * made from. A table of formats drives one parameterized test, in which MakeBmp encodes a pattern
 * and LoadFromBytes has to undo it. The single tests after it patch or hand-write bytes for alpha,
 * skipped RLE pixels, a wrong offset and damaged headers. Raster rows count from the top while
 * most of these files store the bottom row first, so in a three-row image At(x, 2) is usually the
 * first row stored.
 */
#include "platform/bmp_picture.h"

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

    // Every depth and compression, each header kind, both row orders; the image
    // is 5 x 3 so rows need padding at every depth.
    const t_bmpformat kFormats[] = {
        { "core_1bit", 12, 1, 0 },
        { "core_4bit", 12, 4, 0 },
        { "core_8bit", 12, 8, 0 },
        { "core_24bit", 12, 24, 0 },
        { "os2v2_short_8bit", 16, 8, 0 },
        { "os2v2_rle8", 64, 8, 1 },
        { "info_1bit", 40, 1, 0 },
        { "info_4bit", 40, 4, 0 },
        { "info_8bit", 40, 8, 0 },
        { "info_16bit_555", 40, 16, 0 },
        { "info_24bit", 40, 24, 0 },
        { "info_32bit", 40, 32, 0 },
        { "info_8bit_top_down", 40, 8, 0, true },
        { "info_24bit_top_down", 40, 24, 0, true },
        { "info_rle8", 40, 8, 1 },
        { "info_rle4", 40, 4, 2 },
        { "info_bitfields_565", 40, 16, 3, false, { 0xF800, 0x07E0, 0x001F, 0 } },
        { "info_bitfields_32", 40, 32, 3, false, { 0x0000FF00, 0x00FF0000, 0xFF000000, 0 } },
        { "v4_24bit", 108, 24, 0 },
        { "v4_bitfields_444", 108, 16, 3, false, { 0x0F00, 0x00F0, 0x000F, 0 } },
        { "v4_4bit_top_down", 108, 4, 0, true },
        { "v5_32bit_top_down", 124, 32, 0, true },
        { "v5_bitfields_32", 124, 32, 3, false, { 0x00FF0000, 0x0000FF00, 0x000000FF, 0 } },
    };

    class BmpFormats : public ::testing::TestWithParam<t_bmpformat> { };

    TEST_P(BmpFormats, DecodeToTheImageTheyWereMadeFrom)
    {
        const t_bmpformat &format = GetParam();
        // A 1-bit file can tell only two colours apart, so a richer pattern could not come back
        // equal; six fit the 16 entries of a 4-bit table.
        const int colors = format.BitCount == 1 ? 2 : 6;
        const t_raster image = PatternImage(5, 3, colors);
        t_bitmappicture picture;
        picture.LoadFromBytes(MakeBmp(format, image));
        ASSERT_EQ(picture.Width(), 5);
        ASSERT_EQ(picture.Height(), 3);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x)
                EXPECT_EQ(picture.Raster().At(x, y), image.At(x, y)) << x << "," << y;
    }

    // The format's Name becomes part of the test's name, so each one must be unique and hold only
    // letters, digits and underscores.
    INSTANTIATE_TEST_SUITE_P(AllKinds, BmpFormats, ::testing::ValuesIn(kFormats),
        [](const auto &info) { return std::string(info.param.Name); });

    TEST(BmpPicture, ReadsAnAlphaBitFieldOfAVersion5Header)
    {
        t_raster image = PatternImage(3, 2, 6);
        // With three pixels a row, index 1 is x = 1 of the top row.
        image.Pixels[1] = 0x80FF0000; // half-transparent red
        // The fourth mask gives the top byte to alpha, so 0x80 there must come back as stored
        // instead of being forced to opaque.
        const t_bmpformat format { "v5_alpha", 124, 32, 3, false,
            { 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000 } };
        t_bitmappicture picture;
        picture.LoadFromBytes(MakeBmp(format, image));
        EXPECT_EQ(picture.Raster().At(1, 0), 0x80FF0000U);
        EXPECT_EQ(picture.Raster().At(0, 0), image.At(0, 0));
    }

    TEST(BmpPicture, TakesAnAllZeroAlphaFieldAsOpaque)
    {
        const t_raster image = PatternImage(3, 2, 6);
        const t_bmpformat format { "v5_zero_alpha", 124, 32, 3, false,
            { 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000 } };
        t_raster written = image;
        // Clears the alpha byte and keeps the colour, so 0xFFFF0000 is written as 0x00FF0000. With
        // no pixel left that has alpha, the loader must give back the opaque originals.
        for (t_pixel &p : written.Pixels)
            p &= 0x00FFFFFF;
        t_bitmappicture picture;
        picture.LoadFromBytes(MakeBmp(format, written));
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(picture.Raster().At(x, 1), image.At(x, 1));
    }

    // A 4 x 3 RLE8 image: a run, a delta over pixels that stay transparent,
    // and the end of the bitmap before the last row.
    TEST(BmpPicture, LeavesPixelsThatAnRleImageSkipsTransparent)
    {
        // Written by hand because the test needs exact RLE codes: a 40-byte header for 4 x 3
        // pixels, 8 bits, compression 1. The height is positive, so the first row decoded is the
        // bottom one.
        std::string dib;
        PutU32(dib, 40);
        PutU32(dib, 4);
        PutU32(dib, 3);
        PutU16(dib, 1);
        PutU16(dib, 8);
        PutU32(dib, 1);
        for (int i = 0; i < 3; ++i)
            PutU32(dib, 0);
        // Two colours in use make the table 8 bytes long, which the pixel offset below counts on.
        PutU32(dib, 2);
        PutU32(dib, 0);
        // PutU32 stores the low byte first, so the entry's bytes are FF 00 00 00, in the table's
        // order of blue, green, red.
        PutU32(dib, 0x0000FF); // blue
        PutU32(dib, 0xFF0000); // red
        // The bottom row: 4 red, end of line. A delta of (1, 1) moves from the
        // start of the middle row to x = 1 of the top row, leaving the middle
        // row untouched; 2 blue there; end of bitmap.
        const unsigned char rle[] = { 4, 1, 0, 0, 0, 2, 1, 1, 2, 0, 0, 1 };
        // The length is passed because the codes contain zero bytes, at which a plain C string
        // would end.
        dib.append(reinterpret_cast<const char *>(rle), sizeof rle);
        std::string file = "BM";
        PutU32(file, static_cast<std::uint32_t>(14 + dib.size()));
        PutU32(file, 0);
        // The codes start at 62, after the file header, the DIB header and the two table entries.
        PutU32(file, 14 + 40 + 8);
        t_bitmappicture picture;
        picture.LoadFromBytes(file + dib);
        const t_raster &r = picture.Raster();
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(r.At(x, 2), kRed) << x;
        // Zero means the alpha is zero too, so a skipped pixel is transparent and not black or the
        // table's first colour.
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(r.At(x, 1), 0U) << x;
        EXPECT_EQ(r.At(0, 0), 0U);
        EXPECT_EQ(r.At(1, 0), kBlue);
        EXPECT_EQ(r.At(2, 0), kBlue);
        // The end-of-bitmap code comes after x = 2, so the rest of the row is never written.
        EXPECT_EQ(r.At(3, 0), 0U);
    }

    TEST(BmpPicture, FindsTheBitsAfterTheTableWhenTheFileOffsetIsWrong)
    {
        const t_raster image = PatternImage(5, 3, 6);
        std::string file = MakeBmp({ "info_8bit", 40, 8, 0 }, image);
        // The offset is a four-byte field at 10 with its low byte first. No pixels can start at 3,
        // so the loader has to take the place right after the colour table.
        file[10] = 3; // an offset inside the file header
        file[11] = file[12] = file[13] = 0;
        t_bitmappicture picture;
        picture.LoadFromBytes(file);
        EXPECT_EQ(picture.Raster().At(4, 2), image.At(4, 2));
    }

    // Each row damages one thing in a good file and names a fragment that the error must contain,
    // so a refusal for some other reason fails the test.
    TEST(BmpPicture, RefusesDamagedFilesWithAClearReasonAndNoPicture)
    {
        const t_raster image = PatternImage(5, 3, 6);
        const std::string good = MakeBmp({ "info_24bit", 40, 24, 0 }, image);
        // The file header is 14 bytes; the DIB header's width is at 18,
        // height 22, bits per pixel 28 (16 bits), compression 30.
        const auto patched = [&](std::size_t at, std::uint32_t value, std::size_t size = 4) {
            std::string s = good;
            // PutU32 yields four bytes, low byte first, and the first size of them are kept. The
            // 16-bit depth field can thus be patched without touching the compression that follows
            // it.
            std::string v;
            PutU32(v, value);
            s.replace(at, size, v.substr(0, size));
            return s;
        };
        struct t_row {
            const char *Name;
            std::string Bytes;
            const char *Reason;
        };
        // A height of 300 needs 300 rows of 16 bytes, 4800 in all, where the file holds three
        // rows. 0xFFFFFFFB is -5 as a signed number, and 0x80000000 is the negative value whose
        // magnitude does not fit a signed 32-bit integer.
        const t_row rows[] = {
            { "no file header", good.substr(14), "\"BM\"" },
            { "cut inside the header", good.substr(0, 30), "header is cut short" },
            { "pixels cut short", good.substr(0, good.size() - 1), "promises" },
            { "height lies", patched(22, 300), "promises" },
            { "65535 x 65535", patched(22, 65535).replace(18, 4, std::string("\xFF\xFF\0\0", 4)),
                "too large" },
            { "2^31 rows top-down", patched(22, 0x80000000), "too large" },
            { "negative width", patched(18, 0xFFFFFFFB), "width -5" },
            { "zero height", patched(22, 0), "height 0" },
            { "unknown header size", patched(14, 20), "header size 20" },
            { "7 bits per pixel", patched(28, 7, 2), "7 bits" },
            { "JPEG compression", patched(30, 4), "compression 4" },
            { "RLE8 on 24 bits", patched(30, 1), "does not fit" },
        };
        for (const t_row &row : rows) {
            SCOPED_TRACE(row.Name);
            t_bitmappicture picture;
            // A good picture is loaded first, so the checks below show that a failed load drops
            // the earlier image as well.
            picture.LoadFromBytes(good);
            const std::string error = LoadError(picture, row.Bytes);
            EXPECT_THAT(error, StartsWith("Bitmap image is"));
            EXPECT_THAT(error, HasSubstr(row.Reason));
            EXPECT_TRUE(picture.Empty());
            EXPECT_EQ(picture.Width(), 0);
        }
    }

    TEST(BmpPicture, RefusesAColourTableThatRunsPastTheData)
    {
        const t_raster image = PatternImage(5, 3, 6);
        std::string file = MakeBmp({ "info_8bit", 40, 8, 0 }, image);
        // Leaves room for two four-byte entries after the headers, too few for a pattern of six
        // colours.
        file.resize(14 + 40 + 8);
        t_bitmappicture picture;
        EXPECT_THAT(LoadError(picture, file), HasSubstr("colour table is cut short"));
    }

    TEST(BmpPicture, ClonesIntoANewBitmapWithTheSamePixels)
    {
        const t_raster image = PatternImage(5, 3, 6);
        t_bitmappicture picture;
        picture.LoadFromBytes(MakeBmp({ "info_24bit", 40, 24, 0 }, image));
        const std::unique_ptr<t_picture> copy = picture.Clone();
        // Clone returns the base type, so the class name is what shows that the copy is still a
        // bitmap.
        EXPECT_EQ(copy->ClassName(), "TBitmap");
        EXPECT_EQ(copy->Raster().Pixels, picture.Raster().Pixels);
    }

} // namespace
} // namespace quillet
