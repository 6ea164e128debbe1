#pragma once

// Small image files made in the tests: BMPs written byte by byte, JPEGs made
// with libjpeg's compressor, GIFs with giflib's encoder, PNGs with libpng's.

#include "platform/byte_order.h"
#include "platform/raster.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace quillet::test {

// Pure colours, exact in every format (each channel 0 or 255).
inline constexpr t_pixel kBlack = 0xFF000000;
inline constexpr t_pixel kWhite = 0xFFFFFFFF;
inline constexpr t_pixel kRed = 0xFFFF0000;
inline constexpr t_pixel kGreen = 0xFF00FF00;
inline constexpr t_pixel kBlue = 0xFF0000FF;
inline constexpr t_pixel kYellow = 0xFFFFFF00;

// A width x height image of the first colours of {black, white, red, green,
// blue, yellow} in a pattern no row or column repeats.
[[nodiscard]] t_raster PatternImage(int width, int height, int colors);

struct t_bmpformat {
    const char *Name;
    std::uint32_t HeaderSize; // 12, 40, 108 or 124
    unsigned BitCount;
    std::uint32_t Compression; // 0 RGB, 1 RLE8, 2 RLE4, 3 bit fields
    bool TopDown = false;
    // Bit fields (red, green, blue, alpha); written after a 40-byte header or
    // inside a larger one.
    std::uint32_t Masks[4] = { 0, 0, 0, 0 };
};
// Rows print as their names, so test names and failures stay readable.
inline void PrintTo(const t_bmpformat &row, std::ostream *os)
{
    *os << row.Name;
}

// A BMP file of image in format. Indexed formats take their colour table from
// the image's distinct colours (at most 2^bits); RLE rows are written as runs,
// the first stored row in absolute mode.
[[nodiscard]] std::string MakeBmp(const t_bmpformat &format, const t_raster &image);

enum class t_jpegkind { Rgb, Gray, Progressive, CmykAdobe, CmykPlain, Ycck };

// A JPEG file of image (grayscale: its green channel). CMYK files are given
// the image's colours as ink, inverted for Adobe files as Photoshop stores them.
[[nodiscard]] std::string MakeJpeg(const t_raster &image, t_jpegkind kind, int quality = 95);

struct t_gifframe {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    bool Interlace = false;
    int Transparent = -1; // index, or -1 for none
    std::vector<std::uint8_t> Indices; // Width * Height, rows top to bottom
    std::vector<t_pixel> LocalColors; // none: the global table
};

// A GIF89a file: a logical screen with a global colour table and the frames.
[[nodiscard]] std::string MakeGif(int screenWidth, int screenHeight,
    const std::vector<t_pixel> &globalColors, const std::vector<t_gifframe> &frames);

struct t_icoimage {
    // The directory entry's bytes: width, height (0 stands for 256), and the
    // colour count with the reserved byte as one 16-bit number.
    int EntryWidth = 0;
    int EntryHeight = 0;
    unsigned Colors = 0;
    unsigned BitCount = 32; // 1, 4, 8 (colour table of 2^bits), 24 or 32
    t_raster Image; // 32 bits: its alpha is written into the fourth byte
    std::vector<std::uint8_t> Mask; // 1 = transparent; empty: all clear
    // The image is stored as a PNG file (RGBA) instead of a DIB; the entry
    // still says BitCount.
    bool Png = false;
};

// A PNG file of image: 8-bit RGBA, or RGB when every pixel is opaque.
[[nodiscard]] std::string MakePng(const t_raster &image);

// An icon file of the given header type with the images in order.
[[nodiscard]] std::string MakeIco(unsigned type, const std::vector<t_icoimage> &images);

} // namespace quillet::test
