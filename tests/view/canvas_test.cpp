#include "platform/plain_canvas.h"

#include "platform/font_record.h"

#include <gtest/gtest.h>

namespace quillet {
namespace {

    // The view's mapping: 1440 x 100 logical units to R x zoom pixels.
    void MapAt(Canvas &c, int zoom)
    {
        c.SetMapping(144000, c.PixelsPerInchX() * zoom, 144000, c.PixelsPerInchY() * zoom);
    }

    TEST(CanvasMapping, FifteenLogicalUnitsMakeOnePixelAt96PpiAndFullSize)
    {
        t_plaincanvas c;
        MapAt(c, 100);
        EXPECT_EQ(c.LogicalToDeviceX(15), 1);
        EXPECT_EQ(c.DeviceToLogicalX(20), 300);
        EXPECT_EQ(c.DeviceToLogicalY(10), 150);
        // Rounded to the nearest, halves away from zero.
        EXPECT_EQ(c.LogicalToDeviceX(7), 0);
        EXPECT_EQ(c.LogicalToDeviceX(8), 1);
        EXPECT_EQ(c.LogicalToDeviceX(-8), -1);
    }

    TEST(CanvasMapping, ZoomScalesAndTheOriginShiftsPointsButNotDistances)
    {
        t_plaincanvas c;
        MapAt(c, 200);
        EXPECT_EQ(c.LogicalToDeviceY(150), 20);
        c.SetOrigin(-5, -100);
        EXPECT_EQ(c.LogicalToDevice(t_point { 150, 150 }), (t_point { 15, -80 }));
        EXPECT_EQ(c.DeviceToLogical(t_point { 15, -80 }), (t_point { 150, 150 }));
        EXPECT_EQ(c.DeviceToLogicalY(20), 150);
    }

    TEST(CanvasMapping, ResolutionsDifferByAxis)
    {
        t_plaincanvas c(300, 600);
        MapAt(c, 100);
        EXPECT_EQ(c.LogicalToDeviceX(1440), 300);
        EXPECT_EQ(c.LogicalToDeviceY(1440), 600);
    }

    TEST(PlainCanvas, LineHeightIsTheCharacterHeightInWholePixelsAndBytesAdvanceHalfOfIt)
    {
        t_plaincanvas c;
        MapAt(c, 100);
        // 9 points at full size: nominal size 135, character height 180 logical
        // units, 12 pixels; every byte advances 6 pixels.
        c.SetFont({ "Any", 135, clBlack, 0 });
        EXPECT_EQ(c.LineHeightPixels(), 12);
        EXPECT_EQ(c.TextExtent("abc"), (t_point { 270, 180 }));
        EXPECT_EQ(c.TextExtent(std::string_view("a\0\t", 3)).X, 270);
        // Face and style do not change the metrics; an odd height rounds up.
        c.SetFont({ "Other", 165, clBlack, fsBold | fsItalic });
        EXPECT_EQ(c.LineHeightPixels(), 15);
        EXPECT_EQ(c.AdvancePixels(), 8);
    }

    TEST(PlainCanvas, PaintsFillsBoxGlyphsAndClipsIntoItsRaster)
    {
        t_raster target { 40, 20, std::vector<t_pixel>(800, 0) };
        t_plaincanvas c;
        c.SetTarget(&target);
        MapAt(c, 100);
        c.SetFont({ "", 135, 0x0000FF, fsUnderline });
        c.FillRect({ 0, 0, 600, 300 }, 0xFFFFFF);
        EXPECT_EQ(target.At(39, 19), 0xFFFFFFFFu);
        c.SetClip({ 0, 0, 180, 300 });
        c.TextOut({ 0, 0, 450, 180 }, "a b", clNone);
        c.ResetClip();
        EXPECT_EQ(target.At(2, 8), 0xFFFF0000u); // inside 'a'
        EXPECT_EQ(target.At(8, 8), 0xFFFFFFFFu); // the blank
        EXPECT_EQ(target.At(8, 11), 0xFFFF0000u); // underline
        EXPECT_EQ(target.At(14, 8), 0xFFFFFFFFu); // 'b' lies outside the clip
        EXPECT_EQ(target.At(2, 1), 0xFFFFFFFFu); // above the glyph box
    }

    TEST(PlainCanvas, ResolvesSystemColours)
    {
        t_plaincanvas c;
        EXPECT_EQ(c.ResolveColor(clWindow), 0xFFFFFFu);
        EXPECT_EQ(c.ResolveColor(0x123456), 0x123456u);
    }

    TEST(PlainCanvas, ATextBandShowsOtherColoursOnlyBetweenItsEdges)
    {
        t_raster target { 40, 12, std::vector<t_pixel>(480, 0) };
        t_plaincanvas c;
        c.SetTarget(&target);
        MapAt(c, 100);
        c.SetFont({ "", 135, 0x000000, 0 });
        // "abcd" at 0..24 pixels; the band covers 'b' and 'c' (6 to 18).
        c.TextOutBand({ 0, 0, 360, 180 }, "abcd", 0xFFFFFF, 90, 270, 0x00FF00, 0xFF0000);
        EXPECT_EQ(target.At(5, 1), 0xFFFFFFFFu); // 'a' cell, above its box
        EXPECT_EQ(target.At(2, 8), 0xFF000000u); // 'a'
        EXPECT_EQ(target.At(6, 1), 0xFF0000FFu); // band background
        EXPECT_EQ(target.At(7, 8), 0xFF00FF00u); // 'b' in the band colour
        EXPECT_EQ(target.At(17, 1), 0xFF0000FFu);
        EXPECT_EQ(target.At(18, 1), 0xFFFFFFFFu);
        EXPECT_EQ(target.At(19, 8), 0xFF000000u); // 'd'
        EXPECT_EQ(target.At(30, 5), 0u); // outside the text's rectangle
        EXPECT_EQ(c.Font().Color, 0x000000u);
    }

} // namespace
} // namespace quillet
