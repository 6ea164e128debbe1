// Every picture loader on the same bytes: bitmap, JPEG, GIF and the icon with
// its lazy image choice. A load may fail (t_messageerror); it may not crash.

#include "app/types_x.h"
#include "platform/bmp_picture.h"
#include "platform/gif_picture.h"
#include "platform/jpeg_picture.h"
#include "visual/icon_ex.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

using namespace quillet;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    std::unique_ptr<t_picture> pictures[] = { std::make_unique<t_bitmappicture>(),
        std::make_unique<t_jpegpicture>(), std::make_unique<t_gifpicture>(),
        std::make_unique<TIconEx>() };
    for (auto &picture : pictures) {
        try {
            picture->LoadFromBytes(bytes);
            const t_raster &raster = picture->Raster();
            if (!raster.IsEmpty())
                (void)raster.At(raster.Width - 1, raster.Height - 1);
            (void)picture->Width();
            (void)picture->Clone();
        } catch (const t_messageerror &) {
        }
    }
    return 0;
}
