/*
 * Refuses oversized rasters before any memory is taken for them. AllocateRaster tests the size of
 * the one image first, then charges it to the thread's innermost t_rasterbudget, and only then
 * allocates zeroed pixels. The current budget is a thread-local pointer that each budget sets when
 * made and puts back when destroyed, so budgets must end in reverse order on the thread that made
 * them.
 */
#include "platform/picture.h"

#include "platform/message_error.h"

namespace quillet {

void CheckRasterSize(std::int64_t width, std::int64_t height, std::string_view kind)
{
    if (width <= 0 || height <= 0)
        RaiseMessageError(std::string(kind) + " image is not valid: it has no pixels");
    // Each side is checked first so the product cannot overflow.
    constexpr auto maxPixels = static_cast<std::int64_t>(kMaxRasterBytes / sizeof(t_pixel));
    if (width > maxPixels || height > maxPixels || width * height > maxPixels)
        RaiseMessageError(std::string(kind) + " image is too large: " + std::to_string(width)
            + " x " + std::to_string(height) + " pixels need more than "
            + std::to_string(kMaxRasterBytes >> 20) + " MiB");
}

void AllocateRaster(
    t_raster &raster, std::int64_t width, std::int64_t height, std::string_view kind)
{
    // Emptied before the checks, so a refusal does not leave the caller with the previous image.
    raster = t_raster {};
    CheckRasterSize(width, height, kind);
    t_rasterbudget::Charge(width, height, kind);
    raster.Pixels.assign(static_cast<std::size_t>(width * height), 0);
    raster.Width = static_cast<int>(width);
    raster.Height = static_cast<int>(height);
}

namespace {
    thread_local t_rasterbudget *currentBudget = nullptr;
} // namespace

t_rasterbudget::t_rasterbudget(std::uint64_t limit)
    : m_limit(limit)
    , m_outer(currentBudget)
{
    currentBudget = this;
}

t_rasterbudget::~t_rasterbudget()
{
    currentBudget = m_outer;
}

void t_rasterbudget::Charge(std::int64_t width, std::int64_t height, std::string_view kind)
{
    t_rasterbudget *budget = currentBudget;
    if (budget == nullptr || width <= 0 || height <= 0)
        return;
    // Dividing what is left avoids an overflow in w * h. With 100 pixels left and h = 30, w may be
    // at most 3. A refused raster adds nothing, so m_used never passes m_limit and the subtraction
    // cannot wrap.
    const std::uint64_t left = (budget->m_limit - budget->m_used) / sizeof(t_pixel);
    const auto w = static_cast<std::uint64_t>(width);
    const auto h = static_cast<std::uint64_t>(height);
    if (w > left / h)
        RaiseMessageError(std::string(kind) + " image is not shown: the pictures of the message "
            + "would need more than " + std::to_string(budget->m_limit >> 20) + " MiB of pixels");
    // Nothing gives a charge back: the budget counts pixels decoded, even after their raster is
    // freed.
    budget->m_used += w * h * sizeof(t_pixel);
}

} // namespace quillet
