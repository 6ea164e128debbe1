#include "platform/bmp_picture.h"

#include "platform/byte_order.h"
#include "platform/message_error.h"

#include <array>
#include <bit>
#include <cstdint>
#include <vector>

namespace quillet {

namespace {

    constexpr std::uint32_t kBiRgb = 0;
    constexpr std::uint32_t kBiRle8 = 1;
    constexpr std::uint32_t kBiRle4 = 2;
    constexpr std::uint32_t kBiBitfields = 3;
    constexpr std::uint32_t kBiAlphaBitfields = 6;

    [[noreturn]] void Invalid(std::string_view reason)
    {
        RaiseMessageError("Bitmap image is not valid: " + std::string(reason));
    }

    // One channel of a bit-field pixel: where it sits and how to widen it to 8 bits.
    struct t_channel {
        std::uint32_t Mask = 0;
        int Shift = 0;
        int Bits = 0;

        explicit t_channel(std::uint32_t mask)
            : Mask(mask)
        {
            if (mask == 0)
                return;
            Shift = std::countr_zero(mask);
            // A mask with holes is taken as the span from its lowest to its highest bit.
            Bits = 32 - std::countl_zero(mask) - Shift;
        }

        [[nodiscard]] std::uint32_t Get(std::uint32_t pixel, std::uint32_t absent) const
        {
            if (Mask == 0)
                return absent;
            const std::uint32_t v = (pixel & Mask) >> Shift;
            if (Bits >= 8)
                return v >> (Bits - 8);
            return v * 255 / ((1U << Bits) - 1);
        }
    };

    struct t_header {
        std::uint32_t Size = 0;
        std::int64_t Width = 0;
        std::int64_t Height = 0; // as stored: negative for top-down rows
        unsigned BitCount = 0;
        std::uint32_t Compression = kBiRgb;
        std::uint32_t ColorsUsed = 0;
        std::array<std::uint32_t, 4> Masks {}; // red, green, blue, alpha
        bool HasMasks = false;
    };

    t_header ReadHeader(std::string_view dib)
    {
        if (dib.size() < 4)
            Invalid("the header is cut short");
        t_header h;
        h.Size = U32(dib, 0);
        if (h.Size == 12) {
            if (dib.size() < 12)
                Invalid("the header is cut short");
            // OS/2 1.x core header: unsigned 16-bit sides, always bottom-up.
            h.Width = U16(dib, 4);
            h.Height = U16(dib, 6);
            h.BitCount = U16(dib, 10);
            return h;
        }
        // OS/2 2.x headers (16 or 64 bytes) share the Windows layout as far
        // as they go; a 16-byte one stops after the bits per pixel.
        const bool os2 = h.Size == 16 || h.Size == 64;
        if (h.Size != 40 && h.Size != 52 && h.Size != 56 && h.Size != 108 && h.Size != 124 && !os2)
            Invalid("unknown header size " + std::to_string(h.Size));
        if (dib.size() < h.Size)
            Invalid("the header is cut short");
        h.Width = static_cast<std::int32_t>(U32(dib, 4));
        h.Height = static_cast<std::int32_t>(U32(dib, 8));
        h.BitCount = U16(dib, 14);
        if (h.Size == 16)
            return h;
        h.Compression = U32(dib, 16);
        h.ColorsUsed = U32(dib, 32);
        // OS/2 compressions 3 and 4 are Huffman 1D and RLE24, not bit fields
        // and JPEG: neither is supported.
        if (os2 && (h.Compression == 3 || h.Compression == 4))
            Invalid("OS/2 compression " + std::to_string(h.Compression) + " is not supported");
        if (h.Size >= 52 && !os2) {
            h.HasMasks = true;
            h.Masks[0] = U32(dib, 40);
            h.Masks[1] = U32(dib, 44);
            h.Masks[2] = U32(dib, 48);
            if (h.Size >= 56)
                h.Masks[3] = U32(dib, 52);
        }
        return h;
    }

    // Writes decoded pixels; rows are counted as stored (row 0 first in the data).
    class t_pixelsink {
    public:
        t_pixelsink(t_raster &raster, bool topDown)
            : m_raster(raster)
            , m_topDown(topDown)
        {
        }

        void Set(std::int64_t x, std::int64_t storedRow, t_pixel pixel)
        {
            if (x < 0 || x >= m_raster.Width || storedRow < 0 || storedRow >= m_raster.Height)
                return;
            const std::int64_t y = m_topDown ? storedRow : m_raster.Height - 1 - storedRow;
            m_raster.Pixels[static_cast<std::size_t>(y * m_raster.Width + x)] = pixel;
        }

    private:
        t_raster &m_raster;
        bool m_topDown;
    };

    t_pixel PaletteColor(const std::vector<t_pixel> &palette, unsigned index)
    {
        // Windows shows an index past the colour table as black.
        return index < palette.size() ? palette[index] : 0xFF000000;
    }

    // RLE8 and RLE4: pairs of (count, value) with escapes 0 0 (end of line),
    // 0 1 (end of bitmap), 0 2 dx dy (delta) and 0 n (n literal pixels, padded
    // to a 16-bit boundary). Data that ends early ends the image.
    void DecodeRle(std::string_view d, std::size_t p, bool rle4,
        const std::vector<t_pixel> &palette, t_pixelsink &sink, std::int64_t height)
    {
        std::int64_t x = 0;
        std::int64_t row = 0;
        const auto byteAt = [&](std::size_t at) { return static_cast<unsigned char>(d[at]); };
        while (p + 1 < d.size() && row < height) {
            const unsigned count = byteAt(p);
            const unsigned value = byteAt(p + 1);
            p += 2;
            if (count > 0) {
                for (unsigned i = 0; i < count; ++i, ++x) {
                    const unsigned index = !rle4 ? value : (i % 2 == 0 ? value >> 4 : value & 15);
                    sink.Set(x, row, PaletteColor(palette, index));
                }
                continue;
            }
            if (value == 0) {
                x = 0;
                ++row;
            } else if (value == 1) {
                return;
            } else if (value == 2) {
                if (p + 1 >= d.size())
                    return;
                x += byteAt(p);
                row += byteAt(p + 1);
                p += 2;
            } else {
                const std::size_t bytes = rle4 ? (value + 1) / 2 : value;
                for (unsigned i = 0; i < value; ++i, ++x) {
                    const std::size_t at = p + (rle4 ? i / 2 : i);
                    if (at >= d.size())
                        return;
                    const unsigned b = byteAt(at);
                    const unsigned index = !rle4 ? b : (i % 2 == 0 ? b >> 4 : b & 15);
                    sink.Set(x, row, PaletteColor(palette, index));
                }
                p += bytes + (bytes & 1);
            }
        }
    }

    // Refuses a depth or compression the decoder does not know, or one that
    // does not fit the depth.
    void CheckFormat(const t_header &h)
    {
        const unsigned bpp = h.BitCount;
        if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
            Invalid(std::to_string(bpp) + " bits per pixel");
        const std::uint32_t comp = h.Compression;
        const bool rle = comp == kBiRle8 || comp == kBiRle4;
        const bool fields = comp == kBiBitfields || comp == kBiAlphaBitfields;
        if (comp != kBiRgb && !rle && !fields)
            Invalid("compression " + std::to_string(comp) + " is not supported");
        if ((comp == kBiRle8 && bpp != 8) || (comp == kBiRle4 && bpp != 4)
            || (fields && bpp != 16 && bpp != 32))
            Invalid("compression " + std::to_string(comp) + " does not fit " + std::to_string(bpp)
                + " bits per pixel");
    }

    // The red, green, blue and alpha masks of 16- and 32-bit pixels. Bit
    // fields of a 40-byte header follow it at pos (3 masks, 4 with alpha),
    // which then moves past them.
    std::array<std::uint32_t, 4> ReadMasks(
        std::string_view dib, const t_header &h, bool icon, std::uint64_t &pos)
    {
        const std::uint32_t comp = h.Compression;
        const bool fields = comp == kBiBitfields || comp == kBiAlphaBitfields;
        std::array<std::uint32_t, 4> masks = h.Masks;
        if (fields && !h.HasMasks) {
            const std::size_t count = comp == kBiAlphaBitfields ? 4 : 3;
            if (dib.size() < pos + 4 * count)
                Invalid("the bit fields are cut short");
            for (std::size_t i = 0; i < count; ++i)
                masks[i] = U32(dib, static_cast<std::size_t>(pos + 4 * i));
            pos += 4 * count;
        }
        if (!fields) {
            if (h.BitCount == 16)
                masks = { 0x7C00, 0x03E0, 0x001F, 0 };
            else
                masks = { 0xFF0000, 0x00FF00, 0x0000FF, icon ? 0xFF000000 : 0 };
        }
        if (comp == kBiBitfields && !icon && h.Size < 56)
            masks[3] = 0;
        return masks;
    }

    // The colour table at pos, which then moves past the stored table. Only
    // images of 1, 4 and 8 bits use it; a table cannot reach into the bits at
    // bitsOffset (kDibBitsAfterTable: right after the table).
    std::vector<t_pixel> ReadPalette(std::string_view dib, const t_header &h, bool icon,
        std::size_t bitsOffset, std::uint64_t &pos)
    {
        const unsigned bpp = h.BitCount;
        std::uint64_t stored = 0;
        if (icon)
            stored = bpp <= 8 ? (1U << bpp) : 0;
        else if (bpp <= 8)
            stored = h.ColorsUsed != 0 ? h.ColorsUsed : (1U << bpp);
        else
            stored = h.ColorsUsed; // an optional table of preferred colours
        const std::size_t entrySize = h.Size == 12 ? 3 : 4;
        std::vector<t_pixel> palette;
        if (bpp <= 8) {
            std::uint64_t used = std::min<std::uint64_t>(stored, 1U << bpp);
            // Short tables of files whose bits offset says so are common for
            // the core header.
            if (bitsOffset != kDibBitsAfterTable && bitsOffset >= pos)
                used = std::min<std::uint64_t>(used, (bitsOffset - pos) / entrySize);
            if (dib.size() < pos + used * entrySize)
                Invalid("the colour table is cut short");
            palette.resize(static_cast<std::size_t>(used));
            for (std::size_t i = 0; i < palette.size(); ++i) {
                const std::size_t at = static_cast<std::size_t>(pos) + i * entrySize;
                palette[i] = 0xFF000000
                    | static_cast<t_pixel>(static_cast<unsigned char>(dib[at + 2])) << 16
                    | static_cast<t_pixel>(static_cast<unsigned char>(dib[at + 1])) << 8
                    | static_cast<unsigned char>(dib[at]);
            }
        }
        pos += stored * entrySize;
        return palette;
    }

    // One pixel of an uncompressed row.
    struct t_pixelformat {
        unsigned Bpp = 0;
        const std::vector<t_pixel> &Palette;
        t_channel Red;
        t_channel Green;
        t_channel Blue;
        t_channel Alpha;
    };

    // The pixel x of line at Bpp bits per pixel; anyAlpha is set when a
    // bit-field pixel has alpha other than 0.
    template <unsigned Bpp>
    [[gnu::always_inline]] inline t_pixel RowPixel(
        const t_pixelformat &f, const unsigned char *line, std::size_t x, bool &anyAlpha)
    {
        if constexpr (Bpp == 1) {
            return PaletteColor(f.Palette, (line[x / 8] >> (7 - x % 8)) & 1);
        } else if constexpr (Bpp == 4) {
            return PaletteColor(f.Palette, (line[x / 2] >> (x % 2 == 0 ? 4 : 0)) & 15);
        } else if constexpr (Bpp == 8) {
            return PaletteColor(f.Palette, line[x]);
        } else if constexpr (Bpp == 24) {
            return 0xFF000000 | static_cast<t_pixel>(line[3 * x + 2]) << 16
                | static_cast<t_pixel>(line[3 * x + 1]) << 8 | line[3 * x];
        } else {
            const std::uint32_t v = Bpp == 16
                ? static_cast<std::uint32_t>(line[2 * x] | line[2 * x + 1] << 8)
                : static_cast<std::uint32_t>(line[4 * x])
                    | static_cast<std::uint32_t>(line[4 * x + 1]) << 8
                    | static_cast<std::uint32_t>(line[4 * x + 2]) << 16
                    | static_cast<std::uint32_t>(line[4 * x + 3]) << 24;
            const std::uint32_t a = f.Alpha.Get(v, 255);
            anyAlpha = anyAlpha || (f.Alpha.Mask != 0 && a != 0);
            return a << 24 | f.Red.Get(v, 0) << 16 | f.Green.Get(v, 0) << 8 | f.Blue.Get(v, 0);
        }
    }

    // The uncompressed rows at Bpp bits per pixel from bitsOffset, stride
    // bytes each, into out.Raster (allocated); true when a pixel had alpha.
    // The depth is a template argument so that each row loop is straight.
    template <unsigned Bpp>
    bool DecodeRowsOf(std::string_view dib, std::size_t bitsOffset, std::uint64_t stride,
        const t_pixelformat &format, t_dibimage &out)
    {
        const auto width = static_cast<std::size_t>(out.Raster.Width);
        const std::int64_t height = out.Raster.Height;
        bool anyAlpha = false;
        for (std::int64_t row = 0; row < height; ++row) {
            const auto *line = reinterpret_cast<const unsigned char *>(dib.data()) + bitsOffset
                + static_cast<std::size_t>(row) * stride;
            const std::int64_t y = out.TopDown ? row : height - 1 - row;
            t_pixel *target = &out.Raster.Pixels[static_cast<std::size_t>(y) * width];
            for (std::size_t x = 0; x < width; ++x)
                target[x] = RowPixel<Bpp>(format, line, x, anyAlpha);
        }
        return anyAlpha;
    }

    // The uncompressed rows into out.Raster; settles out.HasAlpha.
    void DecodeRows(std::string_view dib, std::size_t bitsOffset, std::uint64_t stride,
        const t_pixelformat &format, t_dibimage &out)
    {
        bool anyAlpha = false;
        switch (format.Bpp) {
        case 1:
            anyAlpha = DecodeRowsOf<1>(dib, bitsOffset, stride, format, out);
            break;
        case 4:
            anyAlpha = DecodeRowsOf<4>(dib, bitsOffset, stride, format, out);
            break;
        case 8:
            anyAlpha = DecodeRowsOf<8>(dib, bitsOffset, stride, format, out);
            break;
        case 16:
            anyAlpha = DecodeRowsOf<16>(dib, bitsOffset, stride, format, out);
            break;
        case 24:
            anyAlpha = DecodeRowsOf<24>(dib, bitsOffset, stride, format, out);
            break;
        default:
            anyAlpha = DecodeRowsOf<32>(dib, bitsOffset, stride, format, out);
            break;
        }
        if (format.Alpha.Mask != 0) {
            // Writers that fill the alpha byte with 0 mean an opaque image.
            out.HasAlpha = anyAlpha;
            if (!anyAlpha)
                for (t_pixel &p : out.Raster.Pixels)
                    p |= 0xFF000000;
        }
    }

} // namespace

t_dibimage DecodeDib(std::string_view dib, t_dibkind kind, std::size_t bitsOffset)
{
    const t_header h = ReadHeader(dib);
    const bool icon = kind == t_dibkind::IconImage;
    CheckFormat(h);

    t_dibimage out;
    std::int64_t height = h.Height;
    if (icon)
        height /= 2; // colour rows and mask rows
    out.TopDown = height < 0;
    if (height < 0)
        height = -height;
    if (h.Width <= 0 || height <= 0)
        Invalid("width " + std::to_string(h.Width) + ", height " + std::to_string(height));
    CheckRasterSize(h.Width, height, "Bitmap");

    std::uint64_t pos = h.Size;
    const std::array<std::uint32_t, 4> masks = ReadMasks(dib, h, icon, pos);
    const std::vector<t_pixel> palette = ReadPalette(dib, h, icon, bitsOffset, pos);
    if (bitsOffset == kDibBitsAfterTable)
        bitsOffset = pos <= dib.size() ? static_cast<std::size_t>(pos) : dib.size() + 1;
    if (bitsOffset > dib.size())
        Invalid("the colour bits lie outside the data");

    if (h.Compression == kBiRle8 || h.Compression == kBiRle4) {
        AllocateRaster(out.Raster, h.Width, height, "Bitmap");
        t_pixelsink sink(out.Raster, out.TopDown);
        DecodeRle(dib, bitsOffset, h.Compression == kBiRle4, palette, sink, height);
        out.BitsEnd = dib.size();
        return out;
    }

    const std::uint64_t stride = (static_cast<std::uint64_t>(h.Width) * h.BitCount + 31) / 32 * 4;
    const std::uint64_t needed = stride * static_cast<std::uint64_t>(height);
    if (needed > dib.size() - bitsOffset)
        Invalid("the header promises " + std::to_string(needed)
            + " bytes of pixels, the data holds " + std::to_string(dib.size() - bitsOffset));
    out.BitsEnd = bitsOffset + static_cast<std::size_t>(needed);
    AllocateRaster(out.Raster, h.Width, height, "Bitmap");
    const t_pixelformat format { h.BitCount, palette, t_channel(masks[0]), t_channel(masks[1]),
        t_channel(masks[2]), t_channel(masks[3]) };
    DecodeRows(dib, bitsOffset, stride, format, out);
    return out;
}

void t_bitmappicture::LoadFromBytes(std::string_view bytes)
{
    Clear();
    constexpr std::size_t fileHeader = 14;
    if (bytes.size() < fileHeader + 4 || bytes[0] != 'B' || bytes[1] != 'M')
        Invalid("no \"BM\" file header");
    const std::string_view dib = bytes.substr(fileHeader);
    // The file header's offset of the bits, when it points inside the data past
    // the DIB header; otherwise the bits follow the colour table.
    const std::uint32_t offBits = U32(bytes, 10);
    std::size_t bitsOffset = kDibBitsAfterTable;
    if (offBits >= fileHeader + U32(dib, 0) && offBits <= bytes.size())
        bitsOffset = offBits - fileHeader;
    SetRaster(DecodeDib(dib, t_dibkind::Bitmap, bitsOffset).Raster);
}

} // namespace quillet
