#include "platform/png_picture.h"

#include "platform/message_error.h"
#include "platform/picture.h"

#include <bit>
#include <cstring>

#include <png.h>

namespace quillet {

namespace {

    constexpr char kSignature[] = "\x89PNG\r\n\x1a\n";

    // Frees libpng's state of an image that was not read to its end.
    class t_pngimage {
    public:
        t_pngimage()
            : Image {}
        {
            Image.version = PNG_IMAGE_VERSION;
        }
        ~t_pngimage() { png_image_free(&Image); }
        t_pngimage(const t_pngimage &) = delete;
        t_pngimage &operator=(const t_pngimage &) = delete;

        png_image Image;
    };

    [[noreturn]] void Invalid(const png_image &image)
    {
        RaiseMessageError(std::string("PNG image is not valid: ")
            + (image.message[0] != '\0' ? image.message : "libpng failed"));
    }

} // namespace

bool IsPng(std::string_view bytes)
{
    return bytes.substr(0, 8) == std::string_view(kSignature, 8);
}

t_raster DecodePng(std::string_view bytes)
{
    if (!IsPng(bytes))
        RaiseMessageError("PNG image is not valid: no PNG signature");
    // The simplified API reports errors in the image record and never jumps
    // through this code.
    t_pngimage png;
    if (png_image_begin_read_from_memory(&png.Image, bytes.data(), bytes.size()) == 0)
        Invalid(png.Image);
    t_raster raster;
    AllocateRaster(raster, png.Image.width, png.Image.height, "PNG");
    // t_pixel is 0xAARRGGBB: in memory B, G, R, A on a little-endian machine.
    png.Image.format =
        std::endian::native == std::endian::little ? PNG_FORMAT_BGRA : PNG_FORMAT_ARGB;
    if (png_image_finish_read(&png.Image, nullptr, raster.Pixels.data(),
            static_cast<png_int_32>(raster.Width * 4), nullptr)
        == 0)
        Invalid(png.Image);
    return raster;
}

} // namespace quillet
