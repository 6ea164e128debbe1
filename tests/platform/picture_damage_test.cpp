// Truncated and bit-flipped copies of every sample file go through every
// decoder: each either loads or fails with t_messageerror, never anything
// worse (run under the sanitizer preset, no report either).

#include "platform/bmp_picture.h"
#include "platform/gif_picture.h"
#include "platform/jpeg_picture.h"
#include "platform/message_error.h"
#include "platform/png_picture.h"
#include "support/picture_samples.h"
#include "visual/icon_ex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

namespace quillet {
namespace {

    using namespace quillet::test;

    // Returns pairs of a name for the failure trace and the bytes of a file that is still
    // undamaged. The samples vary header kind, bit depth, compression, masks and embedding, so
    // that damage reaches many paths of the decoders.
    std::vector<std::pair<std::string, std::string>> Samples()
    {
        std::vector<std::pair<std::string, std::string>> samples;
        // A width of 9 leaves BMP rows in need of padding: at 24 bits a row has 27 bytes and is
        // stored in 28.
        const t_raster image = PatternImage(9, 7, 6);
        const t_bmpformat formats[] = {
            { "core_8bit", 12, 8, 0 },
            { "info_1bit", 40, 1, 0 },
            { "info_4bit_top_down", 40, 4, 0, true },
            { "info_16bit", 40, 16, 0 },
            { "info_24bit", 40, 24, 0 },
            { "info_rle8", 40, 8, 1 },
            { "info_rle4", 40, 4, 2 },
            { "v4_bitfields_565", 108, 16, 3, false, { 0xF800, 0x07E0, 0x001F, 0 } },
            { "v5_alpha", 124, 32, 3, false, { 0xFF0000, 0xFF00, 0xFF, 0xFF000000 } },
        };
        // One bit per pixel can tell only two colours apart, so that format gets a two-colour
        // pattern.
        for (const t_bmpformat &f : formats)
            samples.emplace_back(
                f.Name, MakeBmp(f, f.BitCount == 1 ? PatternImage(9, 7, 2) : image));
        samples.emplace_back("jpeg_baseline", MakeJpeg(image, t_jpegkind::Rgb));
        samples.emplace_back("jpeg_progressive", MakeJpeg(image, t_jpegkind::Progressive));
        samples.emplace_back("jpeg_cmyk", MakeJpeg(image, t_jpegkind::CmykAdobe));
        // Placed at (1, 1), the 9 x 7 image ends exactly at the edge of the 10 x 8 screen, so a
        // flipped bit in a size or offset easily pushes it outside. It needs 9 * 7 = 63 indices.
        t_gifframe frame { 1, 1, 9, 7, true, 3, {}, {} };
        for (int i = 0; i < 63; ++i)
            frame.Indices.push_back(static_cast<std::uint8_t>(i % 6));
        samples.emplace_back("gif_interlaced",
            MakeGif(10, 8, { kBlack, kWhite, kRed, kGreen, kBlue, kYellow }, { frame, frame }));
        // The three icon images differ in their masks too: one entry set, all entries set, and no
        // mask given.
        t_icoimage small { 4, 4, 16, 4, PatternImage(4, 4, 6), std::vector<std::uint8_t>(16, 0) };
        small.Mask[5] = 1;
        const t_icoimage middle { 6, 6, 256, 8, PatternImage(6, 6, 6),
            std::vector<std::uint8_t>(36, 1) };
        const t_icoimage large { 8, 8, 0, 32, PatternImage(8, 8, 6), {} };
        samples.emplace_back("icon", MakeIco(1, { small, middle, large }));
        t_raster translucent = PatternImage(9, 7, 6);
        // Every second pixel keeps its colour and only the top bit of its alpha: 0xFF becomes
        // 0x80.
        for (std::size_t i = 0; i < translucent.Pixels.size(); i += 2)
            translucent.Pixels[i] &= 0x80FFFFFF;
        samples.emplace_back("png", MakePng(translucent));
        t_icoimage png { 9, 7, 0, 32, translucent, {} };
        png.Png = true;
        samples.emplace_back("icon_dib_and_png", MakeIco(1, { small, png }));
        return samples;
    }

    using t_decoder = std::function<void(const std::string &)>;

    // Checks that a loaded raster has as many pixels as its size claims; an empty picture passes.
    // The factors are widened before the product, which could overflow an int. A failed ASSERT
    // leaves only this function, so the caller has to look for it.
    void Touch(const t_picture &picture)
    {
        if (!picture.Empty()) {
            const t_raster &r = picture.Raster();
            ASSERT_EQ(r.Pixels.size(),
                static_cast<std::size_t>(r.Width) * static_cast<std::size_t>(r.Height));
        }
    }

    // Every decoder is run on every sample, so each also meets files of the other formats. A new
    // picture is made per call, and nothing carries over from one round to the next.
    const std::pair<const char *, t_decoder> kDecoders[] = {
        { "bmp",
            [](const std::string &b) {
                t_bitmappicture p;
                p.LoadFromBytes(b);
                Touch(p);
            } },
        { "jpeg",
            [](const std::string &b) {
                t_jpegpicture p;
                p.LoadFromBytes(b);
                Touch(p);
            } },
        { "gif",
            [](const std::string &b) {
                t_gifpicture p;
                p.LoadFromBytes(b);
                Touch(p);
            } },
        { "icon",
            [](const std::string &b) {
                TIconEx p;
                p.LoadFromBytes(b);
                (void)p.Width();
                Touch(p);
                // The scaled copy goes through the same check, as scaling reads the decoded pixels
                // again.
                Touch(*p.ScaledCopy(4, 4));
            } },
        { "png",
            [](const std::string &b) {
                const t_raster r = DecodePng(b);
                ASSERT_EQ(r.Pixels.size(),
                    static_cast<std::size_t>(r.Width) * static_cast<std::size_t>(r.Height));
            } },
    };

    TEST(DamagedPictures, LoadOrFailCleanlyInEveryDecoder)
    {
        // The fixed seed repeats the same damage in every run, so a reported round can be
        // reproduced. The generator runs on through all samples: adding one changes the damage
        // done to those after it.
        std::mt19937 random(20261222);
        for (const auto &[name, bytes] : Samples()) {
            SCOPED_TRACE(name);
            // Rounds 0, 3, 6 and so on truncate, rounds 1, 4, 7 flip bits in the first 160 bytes,
            // and the rest flip bits anywhere.
            for (int round = 0; round < 400; ++round) {
                std::string damaged = bytes;
                if (round % 3 == 0) {
                    // The new size is 0 to size - 1, so at least one byte is lost and the file may
                    // become empty.
                    damaged.resize(random() % bytes.size());
                } else {
                    // Every other round flips bits of the headers only, where
                    // the sizes and offsets are.
                    const std::size_t span =
                        round % 3 == 1 ? std::min<std::size_t>(bytes.size(), 160) : bytes.size();
                    // Two flips may hit the same bit and cancel out; the file then simply loads.
                    const int flips = 1 + static_cast<int>(random() % 4);
                    for (int i = 0; i < flips; ++i) {
                        const std::size_t at = random() % span;
                        damaged[at] = static_cast<char>(damaged[at] ^ (1 << (random() % 8)));
                    }
                }
                for (const auto &[decoder, decode] : kDecoders) {
                    // Only t_messageerror is an accepted failure. Any other exception leaves the
                    // test body and fails the test.
                    try {
                        decode(damaged);
                    } catch (const t_messageerror &) {
                    }
                    // Stops at the first broken raster, with the decoder and round added to the
                    // sample's name from the trace.
                    if (::testing::Test::HasFatalFailure()) {
                        ADD_FAILURE() << decoder << " round " << round;
                        return;
                    }
                }
            }
        }
    }

} // namespace
} // namespace quillet
