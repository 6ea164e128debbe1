// fuzz_seeds DIR: writes small pictures of every kind the loaders read (bitmaps
// of each header, depth and compression, JPEGs of each colour space, GIFs and
// icon files, with DIB and PNG images, and the PNG images alone) into DIR, as
// seeds for the picture fuzz targets.

#include "support/picture_samples.h"

#include <cstdio>
#include <fstream>
#include <string>

using namespace quillet;
using namespace quillet::test;

namespace {

// Builds each sample picture in memory and writes it under a fixed name into the one directory
// given, so a second run overwrites the files of the first. The directory must already exist,
// since opening a file does not create it. main goes from bitmaps through JPEGs and GIFs to icons
// and PNGs, and reuses the same frame, icon images and rasters in several files.
void Write(const std::string &dir, const std::string &name, const std::string &bytes)
{
    // Binary mode keeps newline bytes unchanged on Windows; the temporary stream closes at the end
    // of the statement.
    std::ofstream(dir + "/" + name, std::ios::binary) << bytes;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    // After the name come header size, bits per pixel and compression (1 RLE8, 2 RLE4, 3 bit
    // fields), then the top-down flag and the channel masks; 0xF800, 0x07E0 and 0x001F take 5, 6
    // and 5 bits.
    const t_bmpformat formats[] = {
        { "core_1bit", 12, 1, 0 },
        { "core_24bit", 12, 24, 0 },
        { "os2v2_rle8", 64, 8, 1 },
        { "info_4bit", 40, 4, 0 },
        { "info_8bit_top_down", 40, 8, 0, true },
        { "info_16bit_555", 40, 16, 0 },
        { "info_32bit", 40, 32, 0 },
        { "info_rle8", 40, 8, 1 },
        { "info_rle4", 40, 4, 2 },
        { "info_bitfields_565", 40, 16, 3, false, { 0xF800, 0x07E0, 0x001F, 0 } },
        { "v4_24bit", 108, 24, 0 },
        { "v5_bitfields_32", 124, 32, 3, false, { 0x00FF0000, 0x0000FF00, 0x000000FF, 0 } },
    };
    for (const t_bmpformat &f : formats) {
        // One bit per pixel can index only two colours; six fit every deeper format here.
        const int colors = f.BitCount == 1 ? 2 : 6;
        Write(dir, std::string("bmp_") + f.Name + ".bmp", MakeBmp(f, PatternImage(7, 5, colors)));
    }
    const std::pair<const char *, t_jpegkind> jpegs[] = {
        { "rgb", t_jpegkind::Rgb },
        { "gray", t_jpegkind::Gray },
        { "progressive", t_jpegkind::Progressive },
        { "cmyk_adobe", t_jpegkind::CmykAdobe },
        { "cmyk_plain", t_jpegkind::CmykPlain },
        { "ycck", t_jpegkind::Ycck },
    };
    for (const auto &[name, kind] : jpegs)
        Write(
            dir, std::string("jpeg_") + name + ".jpg", MakeJpeg(PatternImage(16, 8, 6), kind, 75));
    t_gifframe frame;
    // The index count must match the 6 by 4 size given to MakeGif, and i % 4 stays inside its
    // four-colour palette.
    for (int i = 0; i < 6 * 4; ++i)
        frame.Indices.push_back(static_cast<std::uint8_t>(i % 4));
    Write(dir, "gif_basic.gif", MakeGif(6, 4, { kBlack, kWhite, kRed, kGreen }, { frame }));
    Write(dir, "gif_two_frames.gif",
        MakeGif(6, 4, { kBlack, kWhite, kRed, kGreen }, { frame, frame }));
    auto icon = [](int side, unsigned bits) {
        t_icoimage image;
        image.EntryWidth = image.EntryHeight = side;
        image.BitCount = bits;
        image.Image = PatternImage(side, side, bits == 1 ? 2 : 6);
        return image;
    };
    const t_icoimage small = icon(16, 8);
    const t_icoimage large = icon(32, 32);
    Write(dir, "icon_two_sizes.ico", MakeIco(1, { small, large }));
    Write(dir, "icon_cursor_type.ico", MakeIco(2, { small }));
    // PNG images as icons hold them: true colour with alpha, and opaque.
    t_raster translucent = PatternImage(16, 16, 6);
    // Clears the top alpha bit of every third pixel, so alpha 0xFF becomes 0x7F while the colour
    // bits stay.
    for (std::size_t i = 0; i < translucent.Pixels.size(); i += 3)
        translucent.Pixels[i] &= 0x7FFFFFFF;
    const t_raster opaque = PatternImage(48, 48, 6);
    t_icoimage png16 { 16, 16, 0, 32, translucent, {} };
    png16.Png = true;
    t_icoimage png48 { 48, 48, 0, 32, opaque, {} };
    png48.Png = true;
    Write(dir, "png_translucent.png", MakePng(translucent));
    Write(dir, "png_opaque.png", MakePng(opaque));
    Write(dir, "icon_png.ico", MakeIco(1, { png16 }));
    Write(dir, "icon_dib_and_png.ico", MakeIco(1, { small, png48 }));
    return 0;
}
