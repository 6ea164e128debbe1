/*
 * Rasters of 0xAARRGGBB pixels are turned into complete image files held in strings. BMP files and
 * icon DIBs are laid out by hand: the pixel data or the tables come first where a header has to
 * state their size or offset. JPEG, GIF and PNG data comes from libjpeg, giflib and libpng, and
 * MakeIco can embed either a hand-made DIB or the output of MakePng. No state is kept between
 * calls. An error in giflib or libpng is thrown as a runtime_error, while one in libjpeg ends the
 * process.
 */
#include "support/picture_samples.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>

namespace quillet::test {

// Pixels are appended row by row from the top. colors must be 1 to 6, as it is the divisor and its
// remainder indexes the six palette entries. With 4 colours, row 1 has the sums 2, 4, 6 for x = 0,
// 1, 2, so it starts red, black, red.
t_raster PatternImage(int width, int height, int colors)
{
    static constexpr t_pixel palette[] = { kBlack, kWhite, kRed, kGreen, kBlue, kYellow };
    t_raster r;
    r.Width = width;
    r.Height = height;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            r.Pixels.push_back(palette[(x + 2 * y + x * y) % colors]);
    return r;
}

namespace {

    // Moves one colour channel into the bits its mask selects; the caller ORs the results of the
    // channels together. An absent channel has mask 0 and adds nothing, and that early return also
    // keeps the shift loop from searching for a set bit that isn't there.
    std::uint32_t FieldValue(std::uint32_t mask, unsigned channel)
    {
        // channel is 0 or 255 (or any 8-bit value for a mask of 8 bits).
        if (mask == 0)
            return 0;
        int shift = 0;
        while (((mask >> shift) & 1) == 0)
            ++shift;
        // For mask 0xF800 the shift is 11 and full is 0x1F, so channel 255 gives 0xF800. A mask of
        // another width than 8 bits takes any nonzero channel as full strength.
        const std::uint32_t full = mask >> shift;
        if (full == 0xFF)
            return channel << shift;
        return (channel != 0 ? full : 0) << shift;
    }

    // Translates row y of the image into colour table positions. Each pixel's colour must be in
    // the table, since a missing one would yield the table's size as its index; MakeBmp ensures
    // this by building the table from the same image.
    std::vector<std::uint8_t> RowIndices(
        const t_raster &image, const std::vector<t_pixel> &table, int y)
    {
        std::vector<std::uint8_t> row;
        for (int x = 0; x < image.Width; ++x) {
            const auto it = std::find(table.begin(), table.end(), image.At(x, y));
            row.push_back(static_cast<std::uint8_t>(it - table.begin()));
        }
        return row;
    }

} // namespace

// Builds the pixel bits first, then the DIB header and colour table, and last the 14-byte file
// header, because both headers record sizes known only after the earlier steps. For 8 bits per
// pixel or fewer the table lists colours in order of first appearance, and too many of them throw
// a logic_error.
std::string MakeBmp(const t_bmpformat &f, const t_raster &image)
{
    const bool core = f.HeaderSize == 12;
    const unsigned bpp = f.BitCount;
    std::vector<t_pixel> table;
    if (bpp <= 8) {
        for (t_pixel p : image.Pixels)
            if (std::find(table.begin(), table.end(), p) == table.end())
                table.push_back(p);
        if (table.size() > (1U << bpp))
            throw std::logic_error("too many colours for the format");
    }

    // The pixel bits, rows as stored.
    std::string bits;
    const int h = image.Height;
    const int w = image.Width;
    for (int stored = 0; stored < h; ++stored) {
        // BMP rows normally run bottom to top: with three rows, the first one stored is y = 2.
        const int y = f.TopDown ? stored : h - 1 - stored;
        if (f.Compression == 1 || f.Compression == 2) {
            const std::vector<std::uint8_t> idx = RowIndices(image, table, y);
            const bool rle4 = f.Compression == 2;
            // Absolute mode needs at least three pixels, because after a zero byte the values 0, 1
            // and 2 mean end of line, end of bitmap and a position jump. Narrower rows are written
            // as runs instead. The count is a single byte, so widths must stay within 255.
            if (stored == 0 && w >= 3) {
                // Absolute mode: 0, count, the indices, padded to 16 bits.
                bits.push_back(0);
                bits.push_back(static_cast<char>(w));
                std::string literal;
                // RLE4 packs two indices into a byte, the left pixel in the high half: 1, 2, 3
                // becomes 0x12 0x30. An even x starts a byte and an odd x completes it.
                for (int x = 0; x < w; ++x) {
                    if (!rle4)
                        literal.push_back(static_cast<char>(idx[static_cast<std::size_t>(x)]));
                    else if (x % 2 == 0)
                        literal.push_back(static_cast<char>(idx[static_cast<std::size_t>(x)] << 4));
                    else
                        literal.back() =
                            static_cast<char>(literal.back() | idx[static_cast<std::size_t>(x)]);
                }
                if (literal.size() % 2 != 0)
                    literal.push_back(0);
                bits += literal;
            } else {
                // Each run is a count byte and a value byte. RLE4 alternates between the two
                // halves of the value, so both hold the same index: five pixels of index 3 become
                // 0x05 0x33.
                for (int x = 0; x < w;) {
                    int n = 1;
                    while (x + n < w
                        && idx[static_cast<std::size_t>(x + n)] == idx[static_cast<std::size_t>(x)])
                        ++n;
                    const unsigned v = idx[static_cast<std::size_t>(x)];
                    bits.push_back(static_cast<char>(n));
                    bits.push_back(static_cast<char>(rle4 ? (v << 4 | v) : v));
                    x += n;
                }
            }
            bits.push_back(0);
            bits.push_back(stored == h - 1 ? 1 : 0); // end of bitmap / end of line
            // RLE rows end with their own marker and skip the 4-byte padding that uncompressed
            // rows get below.
            continue;
        }
        std::string row;
        if (bpp <= 8) {
            const std::vector<std::uint8_t> idx = RowIndices(image, table, y);
            // Indices are packed from the high bit down. This relies on bpp dividing 8, so that
            // filled reaches exactly 8.
            unsigned acc = 0;
            int filled = 0;
            for (int x = 0; x < w; ++x) {
                acc = acc << bpp | idx[static_cast<std::size_t>(x)];
                filled += static_cast<int>(bpp);
                if (filled == 8) {
                    row.push_back(static_cast<char>(acc));
                    acc = 0;
                    filled = 0;
                }
            }
            // A partly filled last byte is shifted up to keep the leftmost pixel in the highest
            // bits: at 1 bit per pixel, indices 1, 0, 1 give 5, stored as 5 << 5 = 0xA0.
            if (filled > 0)
                row.push_back(static_cast<char>(acc << (8 - filled)));
        } else {
            for (int x = 0; x < w; ++x) {
                const t_pixel p = image.At(x, y);
                const unsigned a = p >> 24, r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
                if (bpp == 24) {
                    row.push_back(static_cast<char>(b));
                    row.push_back(static_cast<char>(g));
                    row.push_back(static_cast<char>(r));
                    continue;
                }
                // Bit field formats follow the masks of the format; otherwise 16 bits means five
                // bits per channel with the top bit clear, so pure red becomes 0x7C00.
                std::uint32_t v = 0;
                if (f.Compression == 3)
                    v = FieldValue(f.Masks[0], r) | FieldValue(f.Masks[1], g)
                        | FieldValue(f.Masks[2], b) | FieldValue(f.Masks[3], a);
                else if (bpp == 16)
                    v = (r != 0 ? 0x7C00U : 0) | (g != 0 ? 0x03E0U : 0) | (b != 0 ? 0x001FU : 0);
                else
                    v = r << 16 | g << 8 | b; // the fourth byte left 0
                if (bpp == 16)
                    PutU16(row, v);
                else
                    PutU32(row, v);
            }
        }
        // Uncompressed BMP rows take a multiple of four bytes: three 24-bit pixels fill 9 bytes
        // and are padded to 12.
        while (row.size() % 4 != 0)
            row.push_back(0);
        bits += row;
    }

    std::string dib;
    PutU32(dib, f.HeaderSize);
    if (core) {
        PutU16(dib, static_cast<unsigned>(w));
        PutU16(dib, static_cast<unsigned>(h));
        PutU16(dib, 1);
        PutU16(dib, bpp);
    } else {
        PutU32(dib, static_cast<std::uint32_t>(w));
        // A negative height is how a BMP says that its rows run top to bottom.
        PutU32(dib, static_cast<std::uint32_t>(f.TopDown ? -h : h));
        PutU16(dib, 1);
        PutU16(dib, bpp);
        PutU32(dib, f.Compression);
        PutU32(dib, static_cast<std::uint32_t>(bits.size()));
        PutU32(dib, 2835); // 72 dpi
        PutU32(dib, 2835);
        PutU32(dib, static_cast<std::uint32_t>(table.size()));
        PutU32(dib, 0);
        if (f.HeaderSize == 16) {
            // The size, width, height, planes and bits per pixel fill exactly 16 bytes, so the cut
            // drops the compression and the fields after it.
            dib.resize(16); // OS/2 2.x short form: nothing after the bits per pixel
        } else if (f.HeaderSize > 40) {
            // In the larger headers the masks sit at offset 40, inside the header; the resize then
            // fills the remaining fields with zeros.
            for (std::uint32_t m : f.Masks)
                PutU32(dib, m);
            dib.resize(f.HeaderSize, '\0');
        } else if (f.Compression == 3) {
            // After a 40-byte header the masks are separate data of 12 bytes, without alpha. They
            // are appended to dib, so the pixel offset below accounts for them.
            for (int i = 0; i < 3; ++i)
                PutU32(dib, f.Masks[i]);
        }
    }
    // The core header's table always holds 2^bits entries, as does a short
    // OS/2 2.x one, which has no colour count.
    if ((core || f.HeaderSize == 16) && bpp <= 8)
        table.resize(std::size_t { 1 } << bpp, kBlack);
    // Table entries are stored blue, green, red. The 12-byte header uses three bytes for an entry,
    // the others four.
    for (t_pixel p : table) {
        dib.push_back(static_cast<char>(p & 0xFF));
        dib.push_back(static_cast<char>((p >> 8) & 0xFF));
        dib.push_back(static_cast<char>((p >> 16) & 0xFF));
        if (!core)
            dib.push_back(0);
    }

    std::string file = "BM";
    PutU32(file, static_cast<std::uint32_t>(14 + dib.size() + bits.size()));
    PutU32(file, 0);
    // The offset of the pixel bits from the start of the file: a 40-byte header with two colours
    // makes dib 48 bytes, so the bits start at 62.
    PutU32(file, static_cast<std::uint32_t>(14 + dib.size()));
    return file + dib + bits;
}

namespace {

    struct t_jpegfail {
        jpeg_error_mgr Manager;
    };

    // libjpeg doesn't expect error_exit to return, so this handler prints the message and aborts.
    // No exception has to pass through the library's C frames.
    extern "C" void EncoderErrorExit(j_common_ptr cinfo)
    {
        char text[JMSG_LENGTH_MAX];
        (*cinfo->err->format_message)(cinfo, text);
        std::fprintf(stderr, "test JPEG encoder: %s\n", text);
        std::abort();
    }

} // namespace

// Compresses the image into memory. The order of the setup calls matters: the input colour space
// must be known before jpeg_set_defaults, which chooses the file's colour space from it, and
// changes to those defaults must follow it.
std::string MakeJpeg(const t_raster &image, t_jpegkind kind, int quality)
{
    jpeg_compress_struct cinfo {};
    t_jpegfail error {};
    // The error manager is attached before jpeg_create_compress, which can already report errors.
    // It has to live as long as cinfo, which keeps a pointer to it.
    cinfo.err = jpeg_std_error(&error.Manager);
    error.Manager.error_exit = EncoderErrorExit;
    jpeg_create_compress(&cinfo);
    unsigned char *buffer = nullptr;
    unsigned long size = 0;
    // With a null buffer and size 0, libjpeg allocates the output itself and enlarges it as
    // needed; the buffer then belongs to the caller.
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(image.Width);
    cinfo.image_height = static_cast<JDIMENSION>(image.Height);
    const bool cmyk =
        kind == t_jpegkind::CmykAdobe || kind == t_jpegkind::CmykPlain || kind == t_jpegkind::Ycck;
    if (kind == t_jpegkind::Gray) {
        cinfo.input_components = 1;
        cinfo.in_color_space = JCS_GRAYSCALE;
    } else if (cmyk) {
        cinfo.input_components = 4;
        cinfo.in_color_space = JCS_CMYK;
    } else {
        cinfo.input_components = 3;
        cinfo.in_color_space = JCS_RGB;
    }
    jpeg_set_defaults(&cinfo);
    // The input stays CMYK here; libjpeg converts it to YCCK while compressing.
    if (kind == t_jpegkind::Ycck)
        jpeg_set_colorspace(&cinfo, JCS_YCCK);
    // The defaults for CMYK turn the Adobe marker on, so the plain kind has to switch it off.
    if (kind == t_jpegkind::CmykPlain)
        cinfo.write_Adobe_marker = FALSE;
    jpeg_set_quality(&cinfo, quality, TRUE);
    // The scan script depends on the number of components and the colour space, so it is made
    // after both are settled.
    if (kind == t_jpegkind::Progressive)
        jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<JSAMPLE> row(static_cast<std::size_t>(image.Width * cinfo.input_components));
    // jpeg_write_scanlines advances next_scanline, which is what moves this loop on.
    while (cinfo.next_scanline < cinfo.image_height) {
        const int y = static_cast<int>(cinfo.next_scanline);
        for (int x = 0; x < image.Width; ++x) {
            const t_pixel p = image.At(x, y);
            const unsigned r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            JSAMPLE *s = &row[static_cast<std::size_t>(x * cinfo.input_components)];
            if (kind == t_jpegkind::Gray) {
                s[0] = static_cast<JSAMPLE>(g);
            } else if (cmyk) {
                // Ink of the colour: c = 1 - r and so on, no black.
                unsigned ink[4] = { 255 - r, 255 - g, 255 - b, 0 };
                // Pure red is ink 0, 255, 255, 0. CmykPlain stores it that way; CmykAdobe and Ycck
                // supply the inverse, 255, 0, 0, 255.
                for (int i = 0; i < 4; ++i)
                    s[i] =
                        static_cast<JSAMPLE>(kind == t_jpegkind::CmykPlain ? ink[i] : 255 - ink[i]);
            } else {
                s[0] = static_cast<JSAMPLE>(r);
                s[1] = static_cast<JSAMPLE>(g);
                s[2] = static_cast<JSAMPLE>(b);
            }
        }
        JSAMPROW rows[1] = { row.data() };
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    // The bytes are copied only after jpeg_finish_compress, which flushes the data and sets buffer
    // and size. jpeg_destroy_compress doesn't release this buffer, hence the separate free.
    std::string out(reinterpret_cast<const char *>(buffer), size);
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    return out;
}

namespace {

    // The write callback giflib calls with each piece of output; UserData is the string passed to
    // EGifOpen. It returns the full length because giflib takes a different count as a write
    // error.
    extern "C" int GifWrite(GifFileType *gif, const GifByteType *data, int length)
    {
        static_cast<std::string *>(gif->UserData)
            ->append(reinterpret_cast<const char *>(data), static_cast<std::size_t>(length));
        return length;
    }

    // GIF colour tables have a power of two entries, at least two, so three colours get a fourth,
    // black entry. giflib copies the entries, and the caller must free the returned map with
    // GifFreeMapObject.
    ColorMapObject *MakeMap(const std::vector<t_pixel> &colors)
    {
        int count = 2;
        while (count < static_cast<int>(colors.size()))
            count *= 2;
        std::vector<GifColorType> entries(
            static_cast<std::size_t>(count), GifColorType { 0, 0, 0 });
        for (std::size_t i = 0; i < colors.size(); ++i)
            entries[i] = GifColorType { static_cast<GifByteType>((colors[i] >> 16) & 0xFF),
                static_cast<GifByteType>((colors[i] >> 8) & 0xFF),
                static_cast<GifByteType>(colors[i] & 0xFF) };
        return GifMakeMapObject(count, entries.data());
    }

    void Check(int result)
    {
        if (result == GIF_ERROR)
            throw std::runtime_error("test GIF encoder failed");
    }

} // namespace

std::string MakeGif(int screenWidth, int screenHeight, const std::vector<t_pixel> &globalColors,
    const std::vector<t_gifframe> &frames)
{
    std::string out;
    int error = 0;
    GifFileType *gif = EGifOpen(&out, GifWrite, &error);
    if (gif == nullptr)
        throw std::runtime_error("test GIF encoder failed");
    // The version is chosen before the screen descriptor, because that call writes the file
    // signature. Transparency needs GIF89a.
    EGifSetGifVersion(gif, true);
    ColorMapObject *global = MakeMap(globalColors);
    Check(EGifPutScreenDesc(gif, screenWidth, screenHeight, 8, 0, global));
    // giflib made its own copy of the map, so this one can go at once; the same holds for the
    // local maps below.
    GifFreeMapObject(global);
    for (const t_gifframe &f : frames) {
        if (f.Transparent >= 0) {
            // The bytes are the flags (1 = has a transparent index), a two-byte delay of 0 and the
            // index. The block applies to the image that follows, so it comes before the image
            // descriptor.
            const GifByteType gce[4] = { 1, 0, 0, static_cast<GifByteType>(f.Transparent) };
            Check(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, gce));
        }
        ColorMapObject *local = f.LocalColors.empty() ? nullptr : MakeMap(f.LocalColors);
        Check(EGifPutImageDesc(gif, f.Left, f.Top, f.Width, f.Height, f.Interlace, local));
        if (local != nullptr)
            GifFreeMapObject(local);
        // The encoder writes rows as given: interlaced images go in pass order.
        std::vector<int> order;
        // The four passes visit every eighth row from 0, every eighth from 4, every fourth from 2
        // and every second from 1. Five rows are sent as 0, 4, 2, 1, 3.
        if (f.Interlace) {
            const int start[] = { 0, 4, 2, 1 };
            const int step[] = { 8, 8, 4, 2 };
            for (int pass = 0; pass < 4; ++pass)
                for (int y = start[pass]; y < f.Height; y += step[pass])
                    order.push_back(y);
        } else {
            for (int y = 0; y < f.Height; ++y)
                order.push_back(y);
        }
        for (int y : order) {
            // EGifPutLine takes a writable line, so it gets a copy of the row. Indices must hold
            // Width * Height values for these ranges to be valid.
            std::vector<GifPixelType> line(
                f.Indices.begin() + y * f.Width, f.Indices.begin() + (y + 1) * f.Width);
            Check(EGifPutLine(gif, line.data(), f.Width));
        }
    }
    // Closing writes the end of the file, so out is complete only after this call.
    Check(EGifCloseFile(gif, &error));
    return out;
}

namespace {

    // The DIB of one icon image: header, colour table, colour rows, mask rows.
    std::string IcoDib(const t_icoimage &ico)
    {
        const t_raster &img = ico.Image;
        const unsigned bpp = ico.BitCount;
        std::string dib;
        std::vector<t_pixel> table;
        if (bpp <= 8) {
            for (t_pixel p : img.Pixels)
                if (std::find(table.begin(), table.end(), p) == table.end())
                    table.push_back(p);
            // Unused entries are filled with black, so that the pixel rows start where a table of
            // 2^bits entries ends: three colours at 4 bits still take 16 entries.
            table.resize(std::size_t { 1 } << bpp, kBlack);
        }
        PutU32(dib, 40);
        PutU32(dib, static_cast<std::uint32_t>(img.Width));
        // An icon's DIB states twice the image height, as the colour rows and the mask rows are
        // counted together.
        PutU32(dib, static_cast<std::uint32_t>(img.Height * 2));
        PutU16(dib, 1);
        PutU16(dib, bpp);
        PutU32(dib, 0);
        PutU32(dib, 0);
        PutU32(dib, 0);
        PutU32(dib, 0);
        PutU32(dib, bpp <= 8 ? 2 : 0); // a colour count the icon reader ignores
        PutU32(dib, 0);
        for (t_pixel p : table) {
            dib.push_back(static_cast<char>(p & 0xFF));
            dib.push_back(static_cast<char>((p >> 8) & 0xFF));
            dib.push_back(static_cast<char>((p >> 16) & 0xFF));
            dib.push_back(0);
        }
        for (int y = img.Height - 1; y >= 0; --y) {
            std::string row;
            unsigned acc = 0;
            int filled = 0;
            for (int x = 0; x < img.Width; ++x) {
                const t_pixel p = img.At(x, y);
                if (bpp == 32) {
                    PutU32(row, p);
                } else if (bpp == 24) {
                    row.push_back(static_cast<char>(p & 0xFF));
                    row.push_back(static_cast<char>((p >> 8) & 0xFF));
                    row.push_back(static_cast<char>((p >> 16) & 0xFF));
                } else {
                    const auto index = static_cast<unsigned>(
                        std::find(table.begin(), table.end(), p) - table.begin());
                    // Indices are packed high bits first and padded as in MakeBmp.
                    acc = acc << bpp | index;
                    filled += static_cast<int>(bpp);
                    if (filled == 8) {
                        row.push_back(static_cast<char>(acc));
                        acc = 0;
                        filled = 0;
                    }
                }
            }
            if (filled > 0)
                row.push_back(static_cast<char>(acc << (8 - filled)));
            while (row.size() % 4 != 0)
                row.push_back(0);
            dib += row;
        }
        for (int y = img.Height - 1; y >= 0; --y) {
            // Mask rows have one bit per pixel, rounded up to 32 bits: width 16 takes 4 bytes and
            // width 33 takes 8. They run bottom to top like the colour rows.
            std::string row(static_cast<std::size_t>((img.Width + 31) / 32 * 4), '\0');
            for (int x = 0; x < img.Width; ++x) {
                const std::size_t i = static_cast<std::size_t>(y * img.Width + x);
                // Mask is indexed from the top row, and pixels beyond its end count as clear. The
                // leftmost pixel is the highest bit: x = 10 sets 0x20 in byte 1.
                if (i < ico.Mask.size() && ico.Mask[i] != 0)
                    row[static_cast<std::size_t>(x / 8)] =
                        static_cast<char>(row[static_cast<std::size_t>(x / 8)] | (0x80 >> (x % 8)));
            }
            dib += row;
        }
        return dib;
    }

} // namespace

// Grows the directory and the image data side by side, then joins them. The entry fields come from
// each record as given and aren't checked against Image, so a test can make them disagree.
std::string MakeIco(unsigned type, const std::vector<t_icoimage> &images)
{
    std::string header;
    PutU16(header, 0);
    PutU16(header, type);
    PutU16(header, static_cast<unsigned>(images.size()));
    std::string body;
    // Offsets count from the start of the file, past the 6-byte header and 16 bytes for each
    // entry. With two images the first starts at 38 and the second at 38 plus the first one's
    // size.
    const std::size_t firstOffset = 6 + 16 * images.size();
    for (const t_icoimage &ico : images) {
        const unsigned bpp = ico.BitCount;
        const std::string dib = ico.Png ? MakePng(ico.Image) : IcoDib(ico);
        header.push_back(static_cast<char>(ico.EntryWidth));
        header.push_back(static_cast<char>(ico.EntryHeight));
        PutU16(header, ico.Colors);
        PutU16(header, 1);
        PutU16(header, bpp);
        PutU32(header, static_cast<std::uint32_t>(dib.size()));
        PutU32(header, static_cast<std::uint32_t>(firstOffset + body.size()));
        body += dib;
    }
    return header + body;
}

// Uses libpng's simplified interface twice: a call without a buffer finds the size needed, then a
// second one writes the file.
std::string MakePng(const t_raster &image)
{
    const bool opaque = std::all_of(
        image.Pixels.begin(), image.Pixels.end(), [](t_pixel p) { return p >> 24 == 255; });
    png_image png {};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.Width);
    png.height = static_cast<png_uint_32>(image.Height);
    png.format = opaque ? PNG_FORMAT_RGB : PNG_FORMAT_RGBA;
    std::vector<unsigned char> rgba;
    // The bytes must follow the order of png.format, with alpha present only in the RGBA case. The
    // row stride of 0 passed below means that rows lie directly after one another.
    for (t_pixel p : image.Pixels) {
        rgba.push_back(static_cast<unsigned char>(p >> 16));
        rgba.push_back(static_cast<unsigned char>(p >> 8));
        rgba.push_back(static_cast<unsigned char>(p));
        if (!opaque)
            rgba.push_back(static_cast<unsigned char>(p >> 24));
    }
    png_alloc_size_t size = 0;
    if (png_image_write_to_memory(&png, nullptr, &size, 0, rgba.data(), 0, nullptr) == 0)
        throw std::runtime_error(png.message);
    std::string out(size, '\0');
    if (png_image_write_to_memory(&png, out.data(), &size, 0, rgba.data(), 0, nullptr) == 0)
        throw std::runtime_error(png.message);
    // The second call sets size to the number of bytes written, and the string is cut to that.
    out.resize(size);
    return out;
}

} // namespace quillet::test
