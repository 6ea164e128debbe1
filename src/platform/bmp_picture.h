#pragma once

// Windows and OS/2 bitmaps: the BMP file and the device-independent bitmap
// (DIB) inside it, which is also the form of the images in an icon file.

#include "platform/raster_picture.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace quillet {

// How the DIB is laid out.
enum class t_dibkind {
    // A bitmap of its own: the header's colour count sizes the colour table.
    Bitmap,
    // An image of an icon file: the header's height is twice the image's (the
    // colour rows are followed by the mask rows), the colour table holds
    // 2^bits entries for 1, 4 and 8 bits per pixel and none otherwise, and a
    // 32-bit image carries alpha in its fourth byte.
    IconImage,
};

struct t_dibimage {
    t_raster Raster;
    // True when the pixels carry alpha of their own (a 32-bit image or an alpha
    // bit field with some value other than 0); otherwise every pixel is opaque.
    bool HasAlpha = false;
    // True for rows stored top to bottom (a negative header height).
    bool TopDown = false;
    // Offset in the DIB just past the colour bits of an uncompressed image:
    // where an icon image's mask rows begin.
    std::size_t BitsEnd = 0;
};

inline constexpr std::size_t kDibBitsAfterTable = static_cast<std::size_t>(-1);

// Decodes the DIB at the start of dib: its header (OS/2 12, 16 or 64 bytes;
// Windows 40, 52, 56, 108 or 124 bytes), bit fields, colour table and colour bits at bitsOffset
// (from the start of dib; kDibBitsAfterTable for right after the colour table). 1, 4, 8, 16, 24 and
// 32 bits per pixel; uncompressed, RLE8, RLE4 and bit fields; bottom-up and top-down. Pixels that
// an RLE image skips stay transparent. Raises t_messageerror ("Bitmap image is not valid" and the
// reason) for an unknown header or compression, a header whose sizes the data cannot hold, or a
// raster over kMaxRasterBytes.
[[nodiscard]] t_dibimage DecodeDib(
    std::string_view dib, t_dibkind kind, std::size_t bitsOffset = kDibBitsAfterTable);

// The bitmap picture (a BMP file: the 14-byte "BM" file header and a DIB).
class t_bitmappicture final : public t_rasterpicture<t_bitmappicture> {
public:
    void LoadFromBytes(std::string_view bytes) override;
    [[nodiscard]] std::string ClassName() const override { return "TBitmap"; }
};

} // namespace quillet
