/*
 * Turns a GIF held in memory into a raster of 32-bit pixels. giflib pulls its input through a
 * callback that walks a cursor over the bytes; the decoder steps through the records up to the
 * first image, builds a palette and writes each row at its place on the logical screen. Failures
 * leave as exceptions, so the giflib handle sits in a guard that closes it on the way out. Only a
 * completely decoded raster is handed to the picture.
 */
#include "platform/gif_picture.h"

#include "platform/message_error.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include <gif_lib.h>

namespace quillet {

namespace {

    // The cursor that giflib carries in UserData. Position never passes Bytes.size(), so the
    // subtraction in GifRead cannot wrap.
    struct t_gifreader {
        std::string_view Bytes;
        std::size_t Position = 0;
    };

    extern "C" int GifRead(GifFileType *gif, GifByteType *buffer, int length)
    {
        auto *reader = static_cast<t_gifreader *>(gif->UserData);
        if (length <= 0)
            return 0;
        // Near the end this hands over fewer bytes than asked, then 0; giflib takes a short read
        // as an error, which is how a truncated file ends the load.
        const std::size_t n =
            std::min(static_cast<std::size_t>(length), reader->Bytes.size() - reader->Position);
        std::memcpy(buffer, reader->Bytes.data() + reader->Position, n);
        reader->Position += n;
        return static_cast<int>(n);
    }

    [[noreturn]] void GifFailure(int code)
    {
        // GifErrorString returns null for a code it does not know; the number is shown then.
        const char *text = GifErrorString(code);
        RaiseMessageError(std::string("GIF image is not valid: ")
            + (text != nullptr ? text : "error " + std::to_string(code)));
    }

    // Owns the open handle, since GifFailure and RaiseMessageError throw from many places in
    // DecodeGif. A failed close is ignored: by then the result is already decided.
    class t_gifcloser {
    public:
        explicit t_gifcloser(GifFileType *gif)
            : m_gif(gif)
        {
        }
        ~t_gifcloser()
        {
            int error = 0;
            DGifCloseFile(m_gif, &error);
        }
        t_gifcloser(const t_gifcloser &) = delete;
        t_gifcloser &operator=(const t_gifcloser &) = delete;

    private:
        GifFileType *m_gif;
    };

    t_raster DecodeGif(std::string_view bytes)
    {
        // Must outlive gif, which keeps a pointer to it; being declared before closer, it is
        // destroyed after the handle is closed.
        t_gifreader reader { bytes, 0 };
        int error = 0;
        GifFileType *gif = DGifOpen(&reader, GifRead, &error);
        if (gif == nullptr)
            GifFailure(error);
        const t_gifcloser closer(gif);

        // The transparent colour comes from the graphic control extension
        // before the image; -1 when there is none.
        int transparent = -1;
        for (;;) {
            GifRecordType type = UNDEFINED_RECORD_TYPE;
            if (DGifGetRecordType(gif, &type) == GIF_ERROR)
                GifFailure(gif->Error);
            if (type == IMAGE_DESC_RECORD_TYPE)
                break;
            if (type == TERMINATE_RECORD_TYPE)
                RaiseMessageError("GIF image is not valid: it holds no image");
            if (type != EXTENSION_RECORD_TYPE)
                GifFailure(D_GIF_ERR_WRONG_RECORD);
            int code = 0;
            GifByteType *block = nullptr;
            if (DGifGetExtension(gif, &code, &block) == GIF_ERROR)
                GifFailure(gif->Error);
            // block[0] is the length of the data that follows, so at least 4 is needed before
            // block[4] may be read. Bit 0 of the flags says whether the index in block[4] counts;
            // a later control block replaces an earlier one, and one with the bit clear resets to
            // -1.
            if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr && block[0] >= 4)
                transparent = (block[1] & 1) != 0 ? block[4] : -1;
            // An extension may span several sub-blocks. They have to be read until giflib gives
            // null, or the next record type would be read from the middle of the data.
            while (block != nullptr)
                if (DGifGetExtensionNext(gif, &block) == GIF_ERROR)
                    GifFailure(gif->Error);
        }
        if (DGifGetImageDesc(gif) == GIF_ERROR)
            GifFailure(gif->Error);

        const GifImageDesc &desc = gif->Image;
        // The image's own colour table wins over the one shared by the whole file.
        const ColorMapObject *map = desc.ColorMap != nullptr ? desc.ColorMap : gif->SColorMap;
        if (map == nullptr || map->Colors == nullptr)
            RaiseMessageError("GIF image is not valid: it has no colour table");
        if (desc.Width <= 0 || desc.Height <= 0)
            RaiseMessageError("GIF image is not valid: the image has no pixels");
        // Summed in 64 bits before taking the larger extent. A screen 10 wide with an image 8 wide
        // at Left 4 gives right = 12, so the raster is 12 wide.
        const std::int64_t right = static_cast<std::int64_t>(desc.Left) + desc.Width;
        const std::int64_t bottom = static_cast<std::int64_t>(desc.Top) + desc.Height;
        const std::int64_t width = std::max<std::int64_t>(gif->SWidth, right);
        const std::int64_t height = std::max<std::int64_t>(gif->SHeight, bottom);
        t_raster raster;
        AllocateRaster(raster, width, height, "GIF");

        // One entry for each possible byte, so a pixel index beyond a short colour table gives
        // opaque black instead of reading outside the palette.
        std::vector<t_pixel> palette(256, 0xFF000000);
        for (int i = 0; i < std::min(map->ColorCount, 256); ++i)
            palette[static_cast<std::size_t>(i)] = 0xFF000000
                | static_cast<t_pixel>(map->Colors[i].Red) << 16
                | static_cast<t_pixel>(map->Colors[i].Green) << 8 | map->Colors[i].Blue;
        // Comes after the fill, to override the opaque colour stored at that index.
        if (transparent >= 0)
            palette[static_cast<std::size_t>(transparent)] = 0;

        std::vector<GifPixelType> line(static_cast<std::size_t>(desc.Width));
        // Reads the next line in file order and stores it at image row row, so the calls must
        // follow the order in which the file holds its rows. With width 12, Top 2 and Left 4, row
        // 1 starts at pixel (2 + 1) * 12 + 4 = 40.
        const auto putRow = [&](std::int64_t row) {
            if (DGifGetLine(gif, line.data(), desc.Width) == GIF_ERROR)
                GifFailure(gif->Error);
            t_pixel *target =
                &raster.Pixels[static_cast<std::size_t>((desc.Top + row) * width + desc.Left)];
            for (std::size_t x = 0; x < line.size(); ++x)
                target[x] = palette[line[x]];
        };
        if (desc.Interlace) {
            // Four passes: rows 0, 8, 16...; 4, 12...; 2, 6...; 1, 3...
            static constexpr int start[] = { 0, 4, 2, 1 };
            static constexpr int step[] = { 8, 8, 4, 2 };
            // For a height of 10 the passes store rows 0, 8; then 4; then 2, 6; then 1, 3, 5, 7,
            // 9, each row exactly once.
            for (int pass = 0; pass < 4; ++pass)
                for (std::int64_t row = start[pass]; row < desc.Height; row += step[pass])
                    putRow(row);
        } else {
            for (std::int64_t row = 0; row < desc.Height; ++row)
                putRow(row);
        }
        return raster;
    }

} // namespace

void t_gifpicture::LoadFromBytes(std::string_view bytes)
{
    // The old picture goes first; when decoding throws, SetRaster is not reached.
    Clear();
    SetRaster(DecodeGif(bytes));
}

} // namespace quillet
