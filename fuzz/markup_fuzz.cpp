// The hint mark-up drawn onto a small raster of the fixed-metric canvas, and
// measured; every tag, number and colour form the input may hold.

#include "platform/plain_canvas.h"
#include "visual/hints_x.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace quillet;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // No bitmap files: "<img=" finds resources or res_nofind only.
    SetMarkupImageFolder("/nonexistent-quillet-images");
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    t_raster target;
    target.Width = 64;
    target.Height = 32;
    target.Pixels.assign(64 * 32, 0xFFFFFFFF);
    t_plaincanvas canvas;
    canvas.SetTarget(&target);
    const t_fontrecord before = canvas.Font();
    t_rect drawn { 3, 2, 0, 0 };
    DrawMarkup(canvas, drawn, text, &HintMarkupStyle, false);
    t_rect measured { 3, 2, 0, 0 };
    DrawMarkup(canvas, measured, text, &HintMarkupStyle, true);
    // Drawing and measuring agree, and the canvas keeps its font.
    if (!(drawn == measured) || !(canvas.Font() == before))
        std::abort();
    return 0;
}
