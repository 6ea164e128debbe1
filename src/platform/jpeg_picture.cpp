#include "platform/jpeg_picture.h"

#include "platform/message_error.h"

#include <bit>
#include <csetjmp>
#include <cstdio>
#include <new>

// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

namespace quillet {

namespace {

    // libjpeg's error exit must not end the process: it jumps back into
    // DecodeJpeg, which destroys the decompressor and reports the failure.
    struct t_jpegerror {
        jpeg_error_mgr Manager {};
        std::jmp_buf Jump {};
        int Code = 0;
        char Text[JMSG_LENGTH_MAX] = {};
    };

    extern "C" void JpegErrorExit(j_common_ptr cinfo)
    {
        auto *error = reinterpret_cast<t_jpegerror *>(cinfo->err);
        error->Code = cinfo->err->msg_code;
        (*cinfo->err->format_message)(cinfo, error->Text);
        std::longjmp(error->Jump, 1);
    }

    // Warnings (for example data cut short) are not written to stderr.
    extern "C" void JpegOutputMessage(j_common_ptr) { }

    enum class t_jpegresult { Ok, Failed, TooLarge, NoMemory };

    // Every object here is a C structure: the jump from libjpeg skips no
    // destructor. The raster is sized before decoding starts and filled row
    // by row.
    // The libjpeg scale denominator (8, 4, 2 or 1) that decodes an image of
    // imageHeight rows to the fewest rows still at least shownHeight.
    unsigned ScaleDenominator(std::int64_t imageHeight, int maxShownHeight)
    {
        if (maxShownHeight <= 0 || imageHeight <= maxShownHeight)
            return 1;
        for (unsigned denom = 8; denom > 1; denom /= 2)
            if ((imageHeight + denom - 1) / denom >= maxShownHeight)
                return denom;
        return 1;
    }

    t_jpegresult DecodeJpeg(std::string_view bytes, int maxShownHeight, t_raster &out,
        t_jpegerror &error, std::int64_t &width, std::int64_t &height, std::int64_t &imageWidth,
        std::int64_t &imageHeight)
    {
        jpeg_decompress_struct cinfo {};
        cinfo.err = jpeg_std_error(&error.Manager);
        error.Manager.error_exit = JpegErrorExit;
        error.Manager.output_message = JpegOutputMessage;
        if (setjmp(error.Jump) != 0) {
            jpeg_destroy_decompress(&cinfo);
            return t_jpegresult::Failed;
        }
        jpeg_create_decompress(&cinfo);
        // Whole-image buffers of progressive files count against this too;
        // libjpeg fails (no backing store) rather than allocate more.
        cinfo.mem->max_memory_to_use = static_cast<long>(kMaxRasterBytes);
        jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char *>(bytes.data()),
            static_cast<unsigned long>(bytes.size()));
        jpeg_read_header(&cinfo, TRUE);

        const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
        if (cmyk)
            cinfo.out_color_space = JCS_CMYK;
        else
            cinfo.out_color_space =
                std::endian::native == std::endian::little ? JCS_EXT_BGRA : JCS_EXT_ARGB;
        imageWidth = cinfo.image_width;
        imageHeight = cinfo.image_height;
        cinfo.scale_num = 1;
        cinfo.scale_denom = ScaleDenominator(imageHeight, maxShownHeight);
        jpeg_calc_output_dimensions(&cinfo);
        width = cinfo.output_width;
        height = cinfo.output_height;
        constexpr auto maxPixels = static_cast<std::int64_t>(kMaxRasterBytes / sizeof(t_pixel));
        if (width <= 0 || height <= 0 || width > maxPixels || height > maxPixels
            || width * height > maxPixels) {
            jpeg_destroy_decompress(&cinfo);
            return t_jpegresult::TooLarge;
        }
        try {
            t_rasterbudget::Charge(width, height, "JPEG");
            out.Pixels.resize(static_cast<std::size_t>(width * height));
        } catch (const std::bad_alloc &) {
            jpeg_destroy_decompress(&cinfo);
            return t_jpegresult::NoMemory;
        } catch (const t_messageerror &) {
            jpeg_destroy_decompress(&cinfo);
            throw;
        }
        out.Width = static_cast<int>(width);
        out.Height = static_cast<int>(height);

        jpeg_start_decompress(&cinfo);
        // Adobe files store CMYK and YCCK inverted (0 is full ink).
        const bool inverted = cinfo.saw_Adobe_marker != 0;
        JSAMPARRAY cmykRow = cmyk
            ? (*cinfo.mem->alloc_sarray)(
                reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE, cinfo.output_width * 4, 1)
            : nullptr;
        while (cinfo.output_scanline < cinfo.output_height) {
            t_pixel *row = &out.Pixels[static_cast<std::size_t>(cinfo.output_scanline)
                * static_cast<std::size_t>(width)];
            if (!cmyk) {
                auto target = reinterpret_cast<JSAMPROW>(row);
                jpeg_read_scanlines(&cinfo, &target, 1);
                continue;
            }
            jpeg_read_scanlines(&cinfo, cmykRow, 1);
            const JSAMPLE *s = cmykRow[0];
            for (JDIMENSION x = 0; x < cinfo.output_width; ++x, s += 4) {
                unsigned c = s[0], m = s[1], y = s[2], k = s[3];
                if (!inverted) {
                    c = 255 - c;
                    m = 255 - m;
                    y = 255 - y;
                    k = 255 - k;
                }
                // Now 255 means no ink: each channel is (1 - ink) * (1 - black).
                row[x] = 0xFF000000 | (c * k + 127) / 255 << 16 | (m * k + 127) / 255 << 8
                    | (y * k + 127) / 255;
            }
        }
        jpeg_finish_decompress(&cinfo);
        jpeg_destroy_decompress(&cinfo);
        return t_jpegresult::Ok;
    }

} // namespace

void t_jpegpicture::LoadFromBytes(std::string_view bytes)
{
    Clear();
    t_raster raster;
    t_jpegerror error;
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::int64_t imageWidth = 0;
    std::int64_t imageHeight = 0;
    const t_jpegresult result =
        DecodeJpeg(bytes, MaxShownHeight, raster, error, width, height, imageWidth, imageHeight);
    switch (result) {
    case t_jpegresult::Ok:
        // Sides of at most 65535 (libjpeg's limit).
        SetRaster(std::move(raster), static_cast<int>(imageWidth), static_cast<int>(imageHeight));
        return;
    case t_jpegresult::TooLarge:
        CheckRasterSize(width, height, "JPEG");
        break;
    case t_jpegresult::NoMemory:
        throw std::bad_alloc();
    case t_jpegresult::Failed:
        break;
    }
    RaiseMessageError("JPEG error #" + std::to_string(error.Code) + ": " + error.Text);
}

} // namespace quillet
