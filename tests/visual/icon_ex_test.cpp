/*
 * Builds icon files in memory, or ready handles, gives them to TIconEx and checks which image it
 * shows, its pixels and its errors. Reading checks the file's type at once but leaves choosing and
 * decoding an image to the first call that needs one, such as Height or Raster. So a test sets the
 * screen and the requested size before that call, and damaged files fail there, not while being
 * read. Where entries compete, each has its own colour, so one pixel tells which won.
 */
#include "visual/icon_ex.h"

#include "platform/bmp_picture.h"
#include "platform/message_error.h"
#include "support/load_error.h"
#include "support/picture_samples.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace quillet {
namespace {

    using namespace quillet::test;

    // One solid image: its colour tells which entry was chosen.
    t_icoimage Solid(int size, t_pixel color, unsigned colors = 0, unsigned bpp = 32)
    {
        t_raster image;
        image.Width = size;
        image.Height = size;
        image.Pixels.assign(static_cast<std::size_t>(size * size), color);
        return { size, size, colors, bpp, image, {} };
    }

    // IconScreen is global and outlives a test, so it is put back on both sides; a ColorBits or
    // LargeIconWidth left behind would steer the choice in a later test.
    class IconEx : public ::testing::Test {
    protected:
        void SetUp() override { IconScreen = t_iconscreen {}; }
        void TearDown() override { IconScreen = t_iconscreen {}; }
    };

    struct t_choice {
        const char *Name;
        std::vector<t_icoimage> Images;
        int ScreenBits;
        int ExpectedSize;
        t_pixel ExpectedColor;
    };

    TEST_F(IconEx, ChoosesTheImageThatBestFitsTheLargeIconSizeAndTheScreen)
    {
        // The default target is 32 x 32. The first image is the starting choice and a later one
        // must beat it: 48 and 16 are both 16 away from 32, and on such a tie the smaller wins, so
        // the answer is 16 in either order. A later image with fewer colours than the first, or
        // more than the screen shows, is passed over even at the exact size.
        const t_choice rows[] = {
            { "16, 32, 48 true colour gives 32",
                { Solid(16, kRed), Solid(32, kGreen), Solid(48, kBlue) }, 32, 32, kGreen },
            { "48 first, then 32: the exact size wins",
                { Solid(48, kBlue), Solid(16, kRed), Solid(32, kGreen) }, 32, 32, kGreen },
            { "16 and 48: as far off, the larger does not replace the smaller",
                { Solid(16, kRed), Solid(48, kBlue) }, 32, 16, kRed },
            { "48 then 16: the smaller replaces the larger", { Solid(48, kBlue), Solid(16, kRed) },
                32, 16, kRed },
            { "fewer colours than the first are never chosen",
                { Solid(16, kRed), Solid(32, kGreen, 16, 4) }, 32, 16, kRed },
            { "256 colours stay for a 256-colour screen, true colour is too many",
                { Solid(16, kRed, 16, 4), Solid(32, kGreen, 256, 8), Solid(32, kBlue) }, 8, 32,
                kGreen },
            { "the first image stays even when the screen has too few colours",
                { Solid(48, kBlue), Solid(32, kGreen, 16, 4) }, 4, 48, kBlue },
        };
        for (const t_choice &row : rows) {
            SCOPED_TRACE(row.Name);
            // The depth has to be in place before Height below, because that call makes the
            // choice.
            IconScreen.ColorBits = row.ScreenBits;
            TIconEx icon;
            icon.ReadIconData(MakeIco(1, row.Images));
            EXPECT_EQ(icon.Height(), row.ExpectedSize);
            EXPECT_EQ(icon.Width(), row.ExpectedSize);
            const t_raster &raster = icon.Raster();
            // Stops on a wrong size, since the centre pixel read next, (16, 16) for a size of 32,
            // could then lie outside the raster.
            ASSERT_EQ(raster.Width, row.ExpectedSize);
            EXPECT_EQ(raster.At(row.ExpectedSize / 2, row.ExpectedSize / 2), row.ExpectedColor);
        }
    }

    TEST_F(IconEx, AimsAtARequestedSizeSetBeforeTheFirstUse)
    {
        TIconEx icon;
        icon.ReadIconData(MakeIco(1, { Solid(16, kRed), Solid(32, kGreen), Solid(48, kBlue) }));
        // The request comes after reading and still counts, because no image has been chosen yet;
        // the default target of 32 would give the green one. The Width call then fixes the size,
        // and later requests are errors.
        icon.SetWidth(48);
        icon.SetHeight(48);
        EXPECT_EQ(icon.Width(), 48);
        EXPECT_EQ(ErrorOf([&] { icon.SetWidth(16); }), "SChangeIconSize");
        EXPECT_EQ(ErrorOf([&] { icon.SetHeight(16); }), "SChangeIconSize");
    }

    TEST_F(IconEx, AimsAtTheLargeIconSizeOfTheScreen)
    {
        IconScreen.LargeIconWidth = 48;
        IconScreen.LargeIconHeight = 48;
        TIconEx icon;
        icon.ReadIconData(MakeIco(1, { Solid(16, kRed), Solid(32, kGreen), Solid(48, kBlue) }));
        EXPECT_EQ(icon.Height(), 48);
    }

    TEST_F(IconEx, RefusesACursorFileWhenLoadingAndKeepsItsImage)
    {
        TIconEx icon;
        icon.ReadIconData(MakeIco(1, { Solid(16, kRed) }));
        EXPECT_EQ(ErrorOf([&] { icon.ReadIconData(MakeIco(2, { Solid(16, kRed) })); }),
            "Icon image is not valid");
        EXPECT_EQ(ErrorOf([&] { icon.ReadIconData("\0\0"); }), "Icon image is not valid");
        // The first use of the image comes after both failed reads, so this also shows that the
        // bytes of the good file were still there to decode.
        EXPECT_EQ(icon.Width(), 16);
    }

    TEST_F(IconEx, GivesTheDefaultApplicationIconForHeaderType0)
    {
        TIconEx icon;
        icon.ReadIconData(std::string(6, '\0'));
        // Addresses are compared: the icon has to refer to the one shared stock handle, not to a
        // copy of it.
        EXPECT_EQ(icon.Handle(), &StockIcon());
        EXPECT_EQ(icon.Width(), 32);
        EXPECT_FALSE(icon.Raster().IsEmpty());
        std::string written;
        icon.WriteIconData(written);
        EXPECT_EQ(written, std::string(6, '\0'));
    }

    TEST_F(IconEx, DrawsThroughItsMask)
    {
        // Four bits a pixel leave no room for alpha, so the mask alone decides what is clear. It
        // runs row by row, index y * 4 + x: 14 is 3 * 4 + 2.
        t_icoimage image = Solid(4, kRed, 16, 4);
        image.Mask.assign(16, 0);
        image.Mask[1] = 1; // x 1, y 0
        image.Mask[14] = 1; // x 2, y 3
        TIconEx icon;
        icon.ReadIconData(MakeIco(1, { image }));
        const t_raster &r = icon.Raster();
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) {
                const bool clear = (x == 1 && y == 0) || (x == 2 && y == 3);
                EXPECT_EQ(r.At(x, y), clear ? 0U : kRed) << x << "," << y;
            }
    }

    TEST_F(IconEx, KeepsTheAlphaOfA32BitImage)
    {
        // The alpha is the top byte, 0x80 for half transparent. Index 3 of a 2 x 2 image is (1,
        // 1), which gets another alpha to show that each pixel keeps its own.
        t_icoimage image = Solid(2, 0x80FF0000);
        image.Image.Pixels[3] = 0xFF00FF00;
        TIconEx icon;
        icon.ReadIconData(MakeIco(1, { image }));
        EXPECT_EQ(icon.Raster().At(0, 0), 0x80FF0000U);
        EXPECT_EQ(icon.Raster().At(1, 1), 0xFF00FF00U);
    }

    TEST_F(IconEx, StretchesTheImageToTheSizeItsEntryGives)
    {
        t_icoimage image = Solid(2, kBlue);
        image.Image.Pixels[0] = kRed;
        // The entry's size rules over the bitmap's own, so each source pixel fills a block of 2 x
        // 2. (1, 1) still lies in the red block of (0, 0), while (2, 1) is in the blue block of
        // (1, 0).
        image.EntryWidth = image.EntryHeight = 4;
        TIconEx icon;
        icon.ReadIconData(MakeIco(1, { image }));
        const t_raster &r = icon.Raster();
        ASSERT_EQ(r.Width, 4);
        EXPECT_EQ(r.At(1, 1), kRed);
        EXPECT_EQ(r.At(2, 1), kBlue);
    }

    TEST_F(IconEx, ReportsTheLargeIconSizeWhenMadeFromAHandle)
    {
        TIconEx icon;
        t_raster color;
        color.Width = 16;
        color.Height = 16;
        color.Pixels.assign(256, kRed);
        icon.SetIconHandle(std::make_unique<t_iconhandle>(MakeIconHandle(color)));
        // A handle brings no directory entry, so the size reported is the screen's large-icon
        // size, while the raster keeps the handle's own 16.
        EXPECT_EQ(icon.Width(), 32);
        EXPECT_EQ(icon.Height(), 32);
        EXPECT_EQ(icon.Raster().Width, 16);
        EXPECT_EQ(ErrorOf([&] { icon.SetWidth(16); }), "SChangeIconSize");
    }

    TEST_F(IconEx, WritesAHandleAsAOneImageIconFileThatReadsBack)
    {
        t_iconhandle handle = MakeIconHandle(PatternImage(5, 3, 6));
        handle.Mask[2] = 1;
        // Composed before the handle is moved away below. The file must give back these pixels,
        // with the masked one at (2, 0) among them.
        const t_raster drawn = handle.Composite();
        TIconEx icon;
        icon.SetIconHandle(std::make_unique<t_iconhandle>(std::move(handle)));
        std::string file;
        icon.WriteIconData(file);
        TIconEx back;
        back.ReadIconData(file);
        // Read from a file, the icon has an entry to go by, so it reports 5 x 3 and not the 32 x
        // 32 of an icon made from a handle.
        EXPECT_EQ(back.Width(), 5);
        EXPECT_EQ(back.Height(), 3);
        EXPECT_EQ(back.Raster().Pixels, drawn.Pixels);
    }

    TEST_F(IconEx, WritesTheLoadedBytesUnchanged)
    {
        const std::string file = MakeIco(1, { Solid(16, kRed), Solid(32, kGreen) });
        TIconEx icon;
        icon.ReadIconData(file);
        (void)icon.Width();
        // Writing appends, so text already in the string must stay. The icon has chosen one image
        // by now, yet the file is written whole, with the other image too.
        std::string written = "prefix";
        icon.WriteIconData(written);
        EXPECT_EQ(written, "prefix" + file);
    }

    TEST_F(IconEx, RefusesToWriteAnEmptyIcon)
    {
        TIconEx icon;
        EXPECT_TRUE(icon.Empty());
        std::string out;
        EXPECT_EQ(ErrorOf([&] { icon.WriteIconData(out); }), "Icon image is not valid");
    }

    TEST_F(IconEx, CopiesShareOneImageThatOutlivesTheNextHandle)
    {
        TIconEx icon;
        icon.SetIconHandle(std::make_unique<t_iconhandle>(MakeIconHandle(PatternImage(2, 2, 2))));
        const std::unique_ptr<t_picture> copy = icon.Clone();
        const auto &copied = dynamic_cast<const TIconEx &>(*copy);
        EXPECT_TRUE(copied.SharesImageWith(icon));
        EXPECT_EQ(icon.ImageUseCount(), 2);
        // Points at the shared image without owning it. It stays valid after the next
        // SetIconHandle only because the clone still holds that image.
        const t_iconhandle *first = icon.Handle();

        icon.SetIconHandle(std::make_unique<t_iconhandle>(MakeIconHandle(PatternImage(3, 3, 2))));
        EXPECT_FALSE(copied.SharesImageWith(icon));
        EXPECT_EQ(copied.ImageUseCount(), 1);
        EXPECT_EQ(copied.Handle(), first);
        EXPECT_EQ(copied.Raster().Width, 2);
    }

    TEST_F(IconEx, AssignsFromAnotherIconOrFromNoneAndRefusesOtherClasses)
    {
        // Assigning an icon and assigning none make 2 notices, the refused bitmap adds none, and
        // setting a handle and reading a file bring the count to 4. The callback stays on the icon
        // through Assign.
        int changes = 0;
        TIconEx source;
        source.ReadIconData(MakeIco(1, { Solid(16, kRed) }));
        TIconEx icon;
        icon.OnChange = [&] { ++changes; };
        icon.Assign(&source);
        EXPECT_TRUE(icon.SharesImageWith(source));
        icon.Assign(nullptr);
        EXPECT_TRUE(icon.Empty());
        const t_bitmappicture bitmap;
        EXPECT_EQ(ErrorOf([&] { icon.Assign(&bitmap); }), "Cannot assign a TBitmap to a TIconEx");
        EXPECT_EQ(changes, 2);
        icon.SetIconHandle(std::make_unique<t_iconhandle>());
        icon.ReadIconData(MakeIco(1, { Solid(16, kRed) }));
        EXPECT_EQ(changes, 4);
    }

    TEST_F(IconEx, RefusesTheClipboardAndIgnoresTransparency)
    {
        TIconEx icon;
        icon.SetTransparent(false);
        EXPECT_EQ(ErrorOf([&] { icon.SaveToClipboardFormat(); }), "SIconToClipboard");
        EXPECT_EQ(ErrorOf([&] { icon.LoadFromClipboardFormat(); }), "SIconToClipboard");
        EXPECT_EQ(icon.ClassName(), "TIconEx");
    }

    TEST_F(IconEx, FailsAtFirstUseOnDamagedFiles)
    {
        const std::string good = MakeIco(1, { Solid(16, kRed) });
        std::string outside = good;
        // Byte 12 of the directory entry, after the 6-byte header, is the lowest byte of the
        // image's offset: 22 becomes 240, and an image of unchanged length then runs beyond the
        // end of the file.
        outside[6 + 12] = static_cast<char>(0xF0); // image offset far past the end
        std::string badDib = good;
        // The image starts at 6 + 16 = 22 with the size of its bitmap header, lowest byte first.
        // The layout of the file is still sound, so the error differs from that of the other rows.
        badDib[22] = 7; // the image's header size
        struct t_row {
            const char *Name;
            std::string Bytes;
            const char *Error;
        };
        const t_row rows[] = {
            { "no images", good.substr(0, 4) + std::string(2, '\0'), "Icon image is not valid" },
            { "directory cut short", good.substr(0, 15), "Icon image is not valid" },
            { "image outside the file", outside, "Icon image is not valid" },
            { "image cut short", good.substr(0, good.size() - 100), "Icon image is not valid" },
            { "image not a bitmap", badDib, "SOutOfResources" },
        };
        for (const t_row &row : rows) {
            SCOPED_TRACE(row.Name);
            TIconEx icon;
            icon.ReadIconData(row.Bytes);
            EXPECT_FALSE(icon.Empty());
            EXPECT_EQ(ErrorOf([&] { (void)icon.Height(); }), row.Error);
            // Asked again after a failure, the icon fails the same way and does not pass off a
            // half-loaded image.
            EXPECT_EQ(ErrorOf([&] { (void)icon.Raster(); }), row.Error);
        }
    }

    // Four quadrants: opaque red, transparent, half-transparent blue, opaque green.
    t_raster Quadrants(int size)
    {
        t_raster r;
        r.Width = size;
        r.Height = size;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const bool left = x < size / 2;
                r.Pixels.push_back(y < size / 2 ? (left ? kRed : 0) : (left ? 0x800000FF : kGreen));
            }
        return r;
    }

    // The entry's size is given apart from the raster's because an entry keeps each side in one
    // byte, where 256 is written as 0.
    t_icoimage PngImage(int entrySize, t_raster image)
    {
        t_icoimage ico { entrySize, entrySize, 0, 32, std::move(image), {} };
        ico.Png = true;
        return ico;
    }

    TEST_F(IconEx, ShowsAnIconWhoseImageIsAPngWithItsTransparency)
    {
        struct t_row {
            int Size;
            int EntrySize; // 0 stands for 256
            int Shown; // the entry's size, or the large-icon size for 0
        };
        for (const t_row row : { t_row { 16, 16, 16 }, t_row { 256, 0, 32 } }) {
            SCOPED_TRACE(row.Size);
            TIconEx icon;
            icon.ReadIconData(MakeIco(1, { PngImage(row.EntrySize, Quadrants(row.Size)) }));
            EXPECT_EQ(icon.Height(), row.Shown);
            EXPECT_EQ(icon.Width(), row.Shown);
            const t_raster &raster = icon.Raster();
            ASSERT_EQ(raster.Width, row.Size);
            EXPECT_EQ(raster.Pixels, Quadrants(row.Size).Pixels);
            // The view's copy at the shown size averages each quadrant alone.
            const auto copy = icon.ScaledCopy(row.Shown, row.Shown);
            ASSERT_EQ(copy->Raster().Width, row.Shown);
            // Points at one and three quarters are the quadrants' centres, 8 and 24 for 32.
            // Shrinking 256 to 32 averages blocks of 8 x 8, and the edge at 128 falls between two
            // blocks, so no colours mix.
            const int q = row.Shown / 4;
            EXPECT_EQ(copy->Raster().At(q, q), kRed);
            EXPECT_EQ(copy->Raster().At(3 * q, q), 0u);
            EXPECT_EQ(copy->Raster().At(q, 3 * q), 0x800000FFu);
            EXPECT_EQ(copy->Raster().At(3 * q, 3 * q), kGreen);
        }
    }

    TEST_F(IconEx, ChoosesAmongDibAndPngImagesAsAmongDibs)
    {
        const t_raster red = Solid(48, kRed).Image;
        const t_raster blue = Solid(32, kBlue).Image;
        const t_choice rows[] = {
            { "a 32 x 32 PNG beside a 48 x 48 DIB: the exact size",
                { Solid(48, kGreen), PngImage(32, blue) }, 32, 32, kBlue },
            { "a PNG counts as true colour: not chosen for a 256-colour screen",
                { Solid(16, kGreen, 256, 8), PngImage(32, blue) }, 8, 16, kGreen },
            { "a 256-colour DIB never replaces a first PNG",
                { PngImage(48, red), Solid(32, kGreen, 256, 8) }, 32, 48, kRed },
        };
        for (const t_choice &row : rows) {
            SCOPED_TRACE(row.Name);
            IconScreen.ColorBits = row.ScreenBits;
            TIconEx icon;
            icon.ReadIconData(MakeIco(1, row.Images));
            EXPECT_EQ(icon.Height(), row.ExpectedSize);
            const t_raster &raster = icon.Raster();
            ASSERT_EQ(raster.Width, row.ExpectedSize);
            EXPECT_EQ(raster.At(row.ExpectedSize / 2, row.ExpectedSize / 2), row.ExpectedColor);
        }
    }

    TEST_F(IconEx, ADamagedPngImageIsAnInvalidIcon)
    {
        const std::string good = MakeIco(1, { PngImage(16, Quadrants(16)) });
        // The width in a PNG starts at byte 16, after the 8-byte signature and the first chunk's
        // length and name, highest byte first. Its lower three bytes are replaced, so 16 becomes
        // 0x00EA6000, which is 15,360,000.
        std::string huge = good;
        // The PNG header changed under its CRC.
        huge[22 + 16 + 1] = static_cast<char>(0xEA);
        huge[22 + 16 + 2] = 0x60;
        huge[22 + 16 + 3] = 0;
        // Both fail in Height although the entry still gives 16 x 16: the image has to decode
        // before a size is reported.
        for (const std::string &bytes : { good.substr(0, good.size() - 40), huge }) {
            TIconEx icon;
            icon.ReadIconData(bytes);
            EXPECT_EQ(ErrorOf([&] { (void)icon.Height(); }), "Icon image is not valid");
        }
    }

    TEST_F(IconEx, TheCopyForTheViewOfAnIconFileHoldsOnlyTheShrunkImage)
    {
        TIconEx file;
        file.ReadIconData(MakeIco(1, { Solid(48, kRed) }));
        const auto copy = file.ScaledCopy(16, 16);
        const auto *icon = dynamic_cast<const TIconEx *>(copy.get());
        ASSERT_NE(icon, nullptr);
        // The copy has an image of its own, so the file and its 48 x 48 pixels can be freed while
        // the view keeps 16 x 16.
        EXPECT_FALSE(icon->SharesImageWith(file));
        EXPECT_EQ(icon->Raster().Width, 16);
        EXPECT_EQ(icon->Raster().At(8, 8), kRed);
        EXPECT_EQ(icon->Height(), 16);

        // An icon made from a handle is small already: its copy shares it.
        TIconEx handle;
        handle.SetIconHandle(std::make_unique<t_iconhandle>(MakeIconHandle(Solid(16, kRed).Image)));
        const auto shared = handle.ScaledCopy(8, 8);
        EXPECT_TRUE(dynamic_cast<const TIconEx &>(*shared).SharesImageWith(handle));
    }

    // The input that made the icon fuzz target time out: 2.6 KB of run-length
    // coded icon whose header claims 1 x 58 million rows, its data ending after
    // a few hundred of them.
    TEST_F(IconEx, ARunLengthIconOfFiftyEightMillionRowsLeavesASmallCopy)
    {
        std::ifstream in(
            std::filesystem::path(QUILLET_TEST_DATA) / "pictures/rle_icon_58m_rows.ico",
            std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        // A file that cannot be opened leaves an empty string, and the numbers below hold for this
        // very file, so the test stops here if the size is off.
        ASSERT_EQ(bytes.str().size(), 2598u);
        t_rasterbudget budget(kMessageRasterBudget);
        auto icon = std::make_unique<TIconEx>();
        icon->ReadIconData(bytes.str());
        // The entry says 0 x 0: the large-icon size is shown.
        EXPECT_EQ(icon->Height(), 32);
        // Four bytes for each of the 1 x 58,000,000 pixels claimed, 232,000,000 in all, however
        // few rows the data fills.
        EXPECT_EQ(budget.Used(), 58'000'000u * 4);
        const auto copy = icon->ScaledCopy(32, 32);
        // The icon goes before the copy is looked at, so the copy cannot lean on the icon's rows.
        icon.reset();
        EXPECT_EQ(copy->Raster().Width, 1);
        EXPECT_EQ(copy->Raster().Height, 32);
        EXPECT_EQ(budget.Used(), 58'000'000u * 4) << "the copy is made without a full composite";
    }

} // namespace
} // namespace quillet
