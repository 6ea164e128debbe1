/*
 * Checks pixel arithmetic on rasters small enough to work out by hand: stretching by picking
 * single source pixels, blending one pixel over another, and shrinking by averaging, with an
 * optional mask. Pixels are 0xAARRGGBB with the colour not multiplied by alpha, and the expected
 * values of the blend and shrink tests depend on that. Stretching writes into a raster the caller
 * has already sized, while shrinking returns a new one whose size can be smaller than asked.
 */
#include "platform/raster.h"

#include <gtest/gtest.h>

namespace quillet {
namespace {

    t_raster Filled(int w, int h, t_pixel p)
    {
        t_raster r;
        r.Width = w;
        r.Height = h;
        // A test that replaces Pixels afterwards must keep w * h values, row by row.
        r.Pixels.assign(static_cast<std::size_t>(w * h), p);
        return r;
    }

    TEST(StretchRaster, DoublesEachPixelIntoATwoByTwoBlock)
    {
        t_raster src = Filled(2, 2, 0);
        src.Pixels = { 0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF };
        t_raster dst = Filled(4, 4, 0xFF000000);
        StretchRaster(src, dst, { 0, 0, 4, 4 });
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                EXPECT_EQ(dst.At(x, y), src.At(x / 2, y / 2)) << x << "," << y;
    }

    TEST(StretchRaster, ShrinksBySamplingPixelCentres)
    {
        t_raster src = Filled(4, 1, 0);
        src.Pixels = { 0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004 };
        t_raster dst = Filled(2, 1, 0);
        StretchRaster(src, dst, { 0, 0, 2, 1 });
        // Each target pixel spans two source pixels: its centre 0.5 maps to 0.5 * 4 / 2 = 1.0,
        // source index 1, and the next centre 1.5 maps to 3.0, index 3.
        EXPECT_EQ(dst.At(0, 0), 0xFF000002U);
        EXPECT_EQ(dst.At(1, 0), 0xFF000004U);
    }

    TEST(StretchRaster, ClipsToTheTargetAndLeavesTheRestAlone)
    {
        const t_raster src = Filled(3, 3, 0xFFFF0000);
        t_raster dst = Filled(4, 4, 0xFF000000);
        // The rectangle is left, top, right, bottom, the last two exclusive. It sticks out above
        // and to the right, so only columns 2 and 3 of rows 0 to 2 are painted.
        StretchRaster(src, dst, { 2, -1, 8, 3 });
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                EXPECT_EQ(dst.At(x, y), x >= 2 && y < 3 ? 0xFFFF0000U : 0xFF000000U)
                    << x << "," << y;
    }

    TEST(StretchRaster, DrawsNothingForAnEmptySourceOrRectangle)
    {
        t_raster dst = Filled(2, 2, 0xFF123456);
        StretchRaster(t_raster {}, dst, { 0, 0, 2, 2 });
        // Left equals right here, and in the next call right lies before left, which draws nothing
        // rather than a mirrored image.
        StretchRaster(Filled(1, 1, 0xFFFFFFFF), dst, { 1, 1, 1, 2 });
        StretchRaster(Filled(1, 1, 0xFFFFFFFF), dst, { 2, 0, 0, 2 });
        for (t_pixel p : dst.Pixels)
            EXPECT_EQ(p, 0xFF123456U);
    }

    TEST(BlendPixel, MixesByTheSourceAlpha)
    {
        struct t_row {
            const char *Name;
            t_pixel Dst, Src, Expected;
        };
        // Alpha 0x80 is 128 of 255, so white over opaque black gives 0x80 in each colour channel.
        // Over a fully transparent target red stays 0xFF and only the alpha is 0x80.
        const t_row rows[] = {
            { "opaque source replaces", 0xFF00FF00, 0xFFFF0000, 0xFFFF0000 },
            { "transparent source keeps", 0xFF00FF00, 0x00FF0000, 0xFF00FF00 },
            { "half over opaque mixes", 0xFF000000, 0x80FFFFFF, 0xFF808080 },
            { "half over transparent keeps the colour", 0x00000000, 0x80FF0000, 0x80FF0000 },
        };
        for (const t_row &row : rows) {
            SCOPED_TRACE(row.Name);
            EXPECT_EQ(BlendPixel(row.Dst, row.Src), row.Expected);
        }
    }

    TEST(ShrinkRaster, AveragesTheSourcePixelsEachResultPixelCovers)
    {
        // 4 x 2: a red and a blue 2 x 2 block become one red and one blue pixel;
        // a block of two opaque white and two transparent pixels becomes white
        // at half alpha (the transparent ones add no colour).
        t_raster src = Filled(4, 2, 0xFFFF0000);
        for (int y = 0; y < 2; ++y)
            for (int x = 2; x < 4; ++x)
                src.Pixels[static_cast<std::size_t>(y * 4 + x)] = 0xFF0000FF;
        t_raster out = ShrinkRaster(src, 2, 1);
        ASSERT_EQ(out.Width, 2);
        ASSERT_EQ(out.Height, 1);
        EXPECT_EQ(out.At(0, 0), 0xFFFF0000u);
        EXPECT_EQ(out.At(1, 0), 0xFF0000FFu);

        t_raster half = Filled(2, 2, 0xFFFFFFFF);
        half.Pixels[1] = half.Pixels[2] = 0x00000000;
        // Alpha is (255 + 0 + 0 + 255) / 4 = 127.5, rounded up to 0x80. Colour is weighted by
        // alpha, otherwise the two zero pixels would turn the white grey.
        EXPECT_EQ(ShrinkRaster(half, 1, 1).At(0, 0), 0x80FFFFFFu);
    }

    TEST(ShrinkRaster, NeverEnlargesAndFitsEachSideOnItsOwn)
    {
        struct t_row {
            int SrcW, SrcH, W, H, OutW, OutH;
        };
        // Each side becomes the smaller of source and asked size, except that a zero side empties
        // both.
        const t_row rows[] = {
            { 6000, 40, 750, 500, 750, 40 }, // only the width shrinks
            { 1, 4000, 32, 32, 1, 32 }, // a one-pixel column stays one pixel wide
            { 8, 8, 16, 16, 8, 8 }, // smaller than asked: unchanged
            { 8, 8, 0, 8, 0, 0 }, // nothing to show
        };
        for (const t_row &row : rows) {
            const t_raster out = ShrinkRaster(Filled(row.SrcW, row.SrcH, 0xFF123456), row.W, row.H);
            EXPECT_EQ(out.Width, row.OutW);
            EXPECT_EQ(out.Height, row.OutH);
            EXPECT_EQ(out.Pixels.size(), static_cast<std::size_t>(row.OutW * row.OutH));
            if (!out.IsEmpty()) {
                EXPECT_EQ(out.At(out.Width - 1, out.Height - 1), 0xFF123456u);
            }
        }
    }

    TEST(ShrinkRaster, TakesMaskedPixelsAsTransparent)
    {
        const t_raster src = Filled(2, 1, 0xFF00FF00);
        // One entry per source pixel: 1 masks it, 0 keeps it.
        const std::uint8_t both[] = { 1, 1 };
        const std::uint8_t one[] = { 1, 0 };
        EXPECT_EQ(ShrinkRaster(src, 1, 1, both).At(0, 0), 0u);
        // The masked pixel still counts in the area, so alpha halves to 0x80 while green stays
        // full.
        EXPECT_EQ(ShrinkRaster(src, 1, 1, one).At(0, 0), 0x8000FF00u);
        // The same size with a mask: the masked pixel alone becomes transparent.
        const t_raster same = ShrinkRaster(src, 2, 1, one);
        EXPECT_EQ(same.At(0, 0), 0u);
        EXPECT_EQ(same.At(1, 0), 0xFF00FF00u);
    }

} // namespace
} // namespace quillet
