/*
 * Tests DecodePng and IsPng on files made by MakePng. PNG is lossless, so decoded pixels must
 * equal the source exactly, alpha included. Refusals are tested by cutting files, flipping bits or
 * rewriting the header, and are told apart by the start of the message.
 */
#include "platform/png_picture.h"

#include "platform/message_error.h"
#include "platform/picture.h"
#include "support/load_error.h"
#include "support/picture_samples.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <zlib.h>

namespace quillet {
namespace {

    using namespace quillet::test;
    using ::testing::StartsWith;

    // The qualified name is needed: inside this function a plain ErrorOf would find the function
    // itself and not the helper, which takes a callable.
    std::string ErrorOf(std::string_view bytes)
    {
        return quillet::test::ErrorOf([&] { (void)DecodePng(bytes); });
    }

    // A pattern with fully transparent, half transparent and opaque pixels.
    t_raster Translucent(int width, int height)
    {
        t_raster r = PatternImage(width, height, 6);
        // Pixels 0, 3, 6 stay as they are, 1, 4, 7 lose colour and alpha, and 2, 5, 8 keep their
        // colour with alpha 0x80.
        for (std::size_t i = 0; i < r.Pixels.size(); ++i) {
            if (i % 3 == 1)
                r.Pixels[i] = 0;
            else if (i % 3 == 2)
                r.Pixels[i] = (r.Pixels[i] & 0x00FFFFFF) | 0x80000000;
        }
        return r;
    }

    // bytes with the IHDR chunk claiming width x height, its CRC made right.
    std::string WithSize(std::string bytes, std::uint32_t width, std::uint32_t height)
    {
        // Width starts at offset 16 and height at 20, after the signature, chunk length and chunk
        // type, with the high byte first: 60000 is stored as 00 00 EA 60.
        for (int i = 0; i < 4; ++i) {
            bytes[16 + i] = static_cast<char>(width >> (24 - 8 * i));
            bytes[20 + i] = static_cast<char>(height >> (24 - 8 * i));
        }
        // The CRC covers the 4 bytes of the type and the 13 of the data. Without a matching one
        // the file would be refused as damaged before its size mattered.
        const auto crc = static_cast<std::uint32_t>(
            crc32(0, reinterpret_cast<const Bytef *>(bytes.data() + 12), 17));
        for (int i = 0; i < 4; ++i)
            bytes[29 + i] = static_cast<char>(crc >> (24 - 8 * i));
        return bytes;
    }

    TEST(PngPicture, DecodesToTheImageItWasMadeFromWithItsAlpha)
    {
        const t_raster images[] = { PatternImage(7, 5, 6), Translucent(16, 16),
            Translucent(256, 256) };
        for (const t_raster &image : images) {
            SCOPED_TRACE(image.Width);
            const std::string png = MakePng(image);
            EXPECT_TRUE(IsPng(png));
            const t_raster out = DecodePng(png);
            EXPECT_EQ(out.Width, image.Width);
            EXPECT_EQ(out.Height, image.Height);
            EXPECT_EQ(out.Pixels, image.Pixels);
        }
    }

    TEST(PngPicture, RefusesDamagedFilesWithTheReason)
    {
        const std::string good = MakePng(Translucent(16, 16));
        std::string badCrc = good;
        badCrc[30] = static_cast<char>(badCrc[30] ^ 1); // the CRC of IHDR
        std::string badData = good;
        // The closing IEND chunk takes the last 12 bytes and the CRC before it 4, so this byte
        // lies in the data of the chunk before.
        badData[good.size() - 20] = static_cast<char>(badData[good.size() - 20] ^ 0x55);
        // The replaced signature has the same length, so all offsets stay. The header alone is 8 +
        // 4 + 4 + 13 + 4 = 33 bytes.
        const std::pair<const char *, std::string> rows[] = {
            { "no signature", "GIF89a" + good.substr(6) },
            { "header only", good.substr(0, 33) },
            { "cut inside the image data", good.substr(0, good.size() - 30) },
            { "IHDR CRC wrong", badCrc },
            { "image data damaged", badData },
        };
        for (const auto &[name, bytes] : rows) {
            SCOPED_TRACE(name);
            EXPECT_THAT(ErrorOf(bytes), StartsWith("PNG image is not valid: "));
        }
    }

    TEST(PngPicture, RefusesAHeaderOfTooManyPixelsBeforeAllocating)
    {
        // 60000 x 60000 pixels in a few bytes: 13 GiB if it were allocated.
        const std::string huge = WithSize(MakePng(PatternImage(4, 4, 6)), 60000, 60000);
        EXPECT_EQ(
            ErrorOf(huge), "PNG image is too large: 60000 x 60000 pixels need more than 256 MiB");
        // Within the limit but past the budget of the message.
        const std::string big = WithSize(MakePng(PatternImage(4, 4, 6)), 4000, 4000);
        // The budget works by being in scope, not by being passed on, so it must exist before the
        // call. 4000 x 4000 pixels take 64,000,000 bytes: under 256 MiB, over 32 MiB.
        t_rasterbudget budget(std::uint64_t { 32 } << 20);
        EXPECT_THAT(ErrorOf(big), StartsWith("PNG image is not shown: "));
        // A refused image must leave nothing charged.
        EXPECT_EQ(budget.Used(), 0u);
    }

} // namespace
} // namespace quillet
