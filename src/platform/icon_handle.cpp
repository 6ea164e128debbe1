/*
 * Flattens an icon into a single raster or serialises it as an icon file in memory. ToIconFile
 * computes the section sizes first, since the headers state them ahead of the data, then appends
 * headers, colour rows and mask rows. Both treat pixels past the end of Mask as opaque, so a short
 * or empty mask is accepted.
 */
#include "platform/icon_handle.h"

#include "platform/byte_order.h"

namespace quillet {

t_raster t_iconhandle::Composite() const
{
    t_raster out = Color;
    // Writing 0 clears the alpha along with the colour, which makes the pixel transparent.
    for (std::size_t i = 0; i < out.Pixels.size() && i < Mask.size(); ++i)
        if (Mask[i] != 0)
            out.Pixels[i] = 0;
    return out;
}

std::string t_iconhandle::ToIconFile() const
{
    const auto width = static_cast<std::uint32_t>(Color.Width > 0 ? Color.Width : 0);
    const auto height = static_cast<std::uint32_t>(Color.Height > 0 ? Color.Height : 0);
    const std::uint32_t colorBytes = width * height * 4;
    // Mask rows are padded to whole 32-bit words: 32 pixels take 4 bytes, 33 take 8.
    const std::uint32_t maskStride = (width + 31) / 32 * 4;
    const std::uint32_t maskBytes = maskStride * height;
    const std::uint32_t imageBytes = 40 + colorBytes + maskBytes;

    std::string out;
    out.reserve(22 + imageBytes);
    PutU16(out, 0); // reserved
    PutU16(out, 1); // type: icon
    PutU16(out, 1); // one image
    out.push_back(static_cast<char>(width < 256 ? width : 0));
    out.push_back(static_cast<char>(height < 256 ? height : 0));
    out.push_back(0); // colour count: more than 256
    out.push_back(0); // reserved
    PutU16(out, 1); // planes
    PutU16(out, 32); // bits per pixel
    PutU32(out, imageBytes);
    PutU32(out, 22); // offset of the image

    PutU32(out, 40);
    PutU32(out, width);
    PutU32(out, height * 2); // colour rows and mask rows
    PutU16(out, 1);
    PutU16(out, 32);
    PutU32(out, 0); // uncompressed
    PutU32(out, colorBytes + maskBytes);
    for (int i = 0; i < 4; ++i)
        PutU32(out, 0);

    // Rows bottom-up, as a DIB with a positive height stores them.
    for (std::uint32_t row = height; row-- > 0;)
        for (std::uint32_t x = 0; x < width; ++x)
            PutU32(out, Color.Pixels[row * width + x]);
    for (std::uint32_t row = height; row-- > 0;) {
        std::string line(maskStride, '\0');
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::size_t i = static_cast<std::size_t>(row) * width + x;
            // The leftmost pixel is the highest bit: x = 10 sets 0x20 in byte 1.
            if (i < Mask.size() && Mask[i] != 0)
                line[x / 8] = static_cast<char>(line[x / 8] | (0x80 >> (x % 8)));
        }
        out += line;
    }
    return out;
}

t_iconhandle MakeIconHandle(t_raster color)
{
    t_iconhandle handle;
    // Sized before the move below, which takes the pixels out of color.
    handle.Mask.assign(color.Pixels.size(), 0);
    handle.Color = std::move(color);
    return handle;
}

} // namespace quillet
