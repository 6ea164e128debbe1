#include "visual/icon_ex.h"

#include "platform/bmp_picture.h"
#include "platform/byte_order.h"
#include "platform/message_error.h"
#include "platform/png_picture.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace quillet {

t_iconscreen IconScreen;

namespace {

    constexpr const char *kInvalidIcon = "Icon image is not valid";

    // The default application icon: a small window with a blue title bar.
    t_iconhandle MakeStockIcon()
    {
        constexpr std::size_t size = 32;
        t_raster color;
        color.Width = static_cast<int>(size);
        color.Height = static_cast<int>(size);
        color.Pixels.assign(size * size, 0);
        t_iconhandle icon;
        icon.Mask.assign(size * size, 1);
        for (std::size_t y = 2; y < 30; ++y) {
            for (std::size_t x = 1; x < 31; ++x) {
                const bool border = x == 1 || x == 30 || y == 2 || y == 29;
                t_pixel p = 0xFFFFFFFF; // client area
                if (border)
                    p = 0xFF000000;
                else if (y < 9)
                    p = 0xFF0A246A; // title bar
                else if (y == 9)
                    p = 0xFF808080;
                if (y >= 4 && y <= 7 && x >= 25 && x <= 28)
                    p = 0xFFD4D0C8; // close box
                const std::size_t i = y * size + x;
                color.Pixels[i] = p;
                icon.Mask[i] = 0;
            }
        }
        icon.Color = std::move(color);
        return icon;
    }

    struct t_entry {
        int Width = 0;
        int Height = 0;
        std::int64_t Colors = 0;
        std::uint32_t Bytes = 0;
        std::uint32_t Offset = 0;
        bool Png = false; // the image is a PNG file
    };

    constexpr std::int64_t kManyColors = 2147483647;

    // e is closer to (w, h) than best: no farther off in either direction, and
    // when above the target, no more above than best.
    bool Closer(const t_entry &e, const t_entry &best, int w, int h)
    {
        const int dx = e.Width - w;
        const int bx = best.Width - w;
        const int dy = e.Height - h;
        const int by = best.Height - h;
        return std::abs(dx) <= std::abs(bx) && (dx <= 0 || dx <= bx) && std::abs(dy) <= std::abs(by)
            && (dy <= 0 || dy <= by);
    }

    // The nearest-pixel resampling of an image to width x height.
    template <typename T>
    std::vector<T> Resample(const std::vector<T> &src, int srcW, int srcH, int width, int height)
    {
        std::vector<T> out(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
        for (int y = 0; y < height; ++y) {
            const auto sy = static_cast<std::size_t>((2 * static_cast<std::int64_t>(y) + 1) * srcH
                / (2 * static_cast<std::int64_t>(height)));
            for (int x = 0; x < width; ++x) {
                const auto sx = static_cast<std::size_t>((2 * static_cast<std::int64_t>(x) + 1)
                    * srcW / (2 * static_cast<std::int64_t>(width)));
                out[static_cast<std::size_t>(y) * static_cast<std::size_t>(width)
                    + static_cast<std::size_t>(x)] = src[sy * static_cast<std::size_t>(srcW) + sx];
            }
        }
        return out;
    }

    // The icon of color and mask (empty: all clear) stretched to width x
    // height; 0 for either keeps the image's own size.
    std::unique_ptr<t_iconhandle> SizedIcon(
        t_raster color, std::vector<std::uint8_t> mask, int width, int height)
    {
        auto icon = std::make_unique<t_iconhandle>();
        const int w = color.Width;
        const int h = color.Height;
        if (width <= 0 || height <= 0 || (width == w && height == h)) {
            icon->Color = std::move(color);
            icon->Mask = std::move(mask);
            return icon;
        }
        icon->Color.Width = width;
        icon->Color.Height = height;
        icon->Color.Pixels = Resample(color.Pixels, w, h, width, height);
        if (!mask.empty())
            icon->Mask = Resample(mask, w, h, width, height);
        return icon;
    }

    // The colour bitmap and the mask of one icon image (a DIB whose height
    // counts the colour rows and the mask rows), at width x height (0: the
    // image's own size). Raises "SOutOfResources" when the bitmaps cannot be
    // made from the image.
    std::unique_ptr<t_iconhandle> BuildIcon(std::string_view dib, int width, int height)
    {
        t_dibimage image;
        try {
            image = DecodeDib(dib, t_dibkind::IconImage);
        } catch (const t_messageerror &) {
            RaiseMessageError("SOutOfResources");
        }
        const int w = image.Raster.Width;
        const int h = image.Raster.Height;
        // The mask: 1 bit a pixel, rows padded to 32 bits, in the colour rows' order.
        // An image cut short before its mask is drawn whole (an empty mask).
        std::vector<std::uint8_t> mask;
        const std::uint64_t stride = (static_cast<std::uint64_t>(w) + 31) / 32 * 4;
        if (image.BitsEnd <= dib.size()
            && stride * static_cast<std::uint64_t>(h) <= dib.size() - image.BitsEnd) {
            mask.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
            for (int row = 0; row < h; ++row) {
                const int y = image.TopDown ? row : h - 1 - row;
                const std::size_t line = image.BitsEnd + static_cast<std::size_t>(row * stride);
                for (int x = 0; x < w; ++x) {
                    const auto bits =
                        static_cast<unsigned char>(dib[line + static_cast<std::size_t>(x / 8)]);
                    mask[static_cast<std::size_t>(y) * static_cast<std::size_t>(w)
                        + static_cast<std::size_t>(x)] = (bits >> (7 - x % 8)) & 1;
                }
            }
        }
        return SizedIcon(std::move(image.Raster), std::move(mask), width, height);
    }

    // The icon of a PNG image (its alpha is its mask), at width x height (0:
    // the image's own size). A damaged PNG is an invalid icon.
    std::unique_ptr<t_iconhandle> BuildPngIcon(std::string_view png, int width, int height)
    {
        t_raster color;
        try {
            color = DecodePng(png);
        } catch (const t_messageerror &) {
            RaiseMessageError(kInvalidIcon);
        }
        return SizedIcon(std::move(color), {}, width, height);
    }

} // namespace

const t_iconhandle &StockIcon()
{
    static const t_iconhandle stock = MakeStockIcon();
    return stock;
}

TIconEx::TIconEx()
    : m_image(std::make_shared<TIconImageEx>())
{
}

void TIconEx::Changed()
{
    if (OnChange)
        OnChange();
}

void TIconEx::SetIconHandle(std::unique_ptr<t_iconhandle> handle)
{
    auto image = std::make_shared<TIconImageEx>();
    image->IconHandle = handle.get();
    image->OwnedHandle = std::move(handle);
    m_image = std::move(image);
    Changed();
}

void TIconEx::ReadIconData(std::string_view bytes)
{
    if (bytes.size() < 6)
        RaiseMessageError(kInvalidIcon);
    const unsigned type = U16(bytes, 2);
    if (type != 0 && type != 1)
        RaiseMessageError(kInvalidIcon);
    auto image = std::make_shared<TIconImageEx>();
    image->IconData.emplace(bytes);
    m_image = std::move(image);
    Changed();
}

void TIconEx::LoadFromBytes(std::string_view bytes)
{
    m_image = std::make_shared<TIconImageEx>();
    ReadIconData(bytes);
}

void TIconEx::WriteIconData(std::string &out) const
{
    TIconImageEx &image = *m_image;
    if (!image.IconData) {
        if (image.IconHandle == nullptr)
            RaiseMessageError(kInvalidIcon);
        if (image.IconHandle == &StockIcon())
            image.IconData.emplace(6, '\0');
        else
            image.IconData = image.IconHandle->ToIconFile();
    }
    out += *image.IconData;
}

void TIconEx::Assign(const t_picture *source)
{
    if (source == nullptr) {
        m_image = std::make_shared<TIconImageEx>();
    } else if (const auto *icon = dynamic_cast<const TIconEx *>(source)) {
        m_image = icon->m_image;
    } else {
        RaiseMessageError("Cannot assign a " + source->ClassName() + " to a " + ClassName());
    }
    Changed();
}

void TIconEx::Decode() const
{
    TIconImageEx &image = *m_image;
    if (image.IconHandle != nullptr || !image.IconData)
        return;
    const std::string_view data = *image.IconData;
    if (data.size() < 6)
        RaiseMessageError(kInvalidIcon);
    const unsigned type = U16(data, 2);
    if (type == 0) {
        image.IconHandle = &StockIcon();
        return;
    }
    if (type != 1)
        RaiseMessageError(kInvalidIcon);
    const std::size_t count = U16(data, 4);
    if (count == 0 || data.size() < 6 + 16 * count)
        RaiseMessageError(kInvalidIcon);
    std::vector<t_entry> entries(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = 6 + 16 * i;
        t_entry &e = entries[i];
        e.Width = static_cast<unsigned char>(data[at]);
        e.Height = static_cast<unsigned char>(data[at + 1]);
        // The colour count and the reserved byte read as one number; 0 means many.
        e.Colors = U16(data, at + 2);
        if (e.Colors == 0)
            e.Colors = kManyColors;
        e.Bytes = U32(data, at + 8);
        e.Offset = U32(data, at + 12);
        // A PNG image has 32 bits a pixel, whatever its entry says.
        e.Png = e.Offset <= data.size() && IsPng(data.substr(e.Offset, e.Bytes));
        if (e.Png)
            e.Colors = kManyColors;
    }

    int w = m_requestedWidth;
    int h = m_requestedHeight;
    if (w == 0 && h == 0) {
        w = IconScreen.LargeIconWidth;
        h = IconScreen.LargeIconHeight;
    }
    const std::int64_t screenColors = IconScreen.ColorBits <= 8
        ? std::int64_t { 1 } << std::max(IconScreen.ColorBits, 0)
        : kManyColors;

    const t_entry *best = &entries[0];
    std::int64_t bestColors = best->Colors;
    for (std::size_t i = 1; i < count; ++i) {
        const t_entry &e = entries[i];
        if (e.Colors <= screenColors && e.Colors >= bestColors && Closer(e, *best, w, h)) {
            best = &e;
            bestColors = e.Colors;
        }
    }
    image.ImageWidth = best->Width;
    image.ImageHeight = best->Height;

    if (best->Offset > data.size() || best->Bytes > data.size() - best->Offset)
        RaiseMessageError(kInvalidIcon);
    const std::string_view bytes = data.substr(best->Offset, best->Bytes);
    image.OwnedHandle = best->Png ? BuildPngIcon(bytes, best->Width, best->Height)
                                  : BuildIcon(bytes, best->Width, best->Height);
    image.IconHandle = image.OwnedHandle.get();
}

const t_iconhandle *TIconEx::Handle() const
{
    Decode();
    return m_image->IconHandle;
}

int TIconEx::Width() const
{
    Decode();
    return m_image->ImageWidth != 0 ? m_image->ImageWidth : IconScreen.LargeIconWidth;
}

int TIconEx::Height() const
{
    Decode();
    return m_image->ImageHeight != 0 ? m_image->ImageHeight : IconScreen.LargeIconHeight;
}

bool TIconEx::Empty() const
{
    return m_image->IconHandle == nullptr && !m_image->IconData;
}

void TIconEx::SetWidth(int width)
{
    if (m_image->IconHandle != nullptr)
        RaiseMessageError("SChangeIconSize");
    m_requestedWidth = width;
}

void TIconEx::SetHeight(int height)
{
    if (m_image->IconHandle != nullptr)
        RaiseMessageError("SChangeIconSize");
    m_requestedHeight = height;
}

void TIconEx::SaveToClipboardFormat() const
{
    RaiseMessageError("SIconToClipboard");
}

void TIconEx::LoadFromClipboardFormat()
{
    RaiseMessageError("SIconToClipboard");
}

std::unique_ptr<t_picture> TIconEx::Clone() const
{
    auto copy = std::make_unique<TIconEx>();
    copy->m_image = m_image;
    return copy;
}

std::unique_ptr<t_picture> TIconEx::ScaledCopy(int width, int height) const
{
    // An icon made from a handle is small: the copy shares its image. An icon
    // file may hold a large image: the copy holds it shrunk as a handle of its
    // own, so the decoded image goes with the last icon that read the file.
    const t_iconhandle *handle = Handle();
    if (!m_image->IconData || handle == nullptr || handle == &StockIcon())
        return Clone();
    auto shrunk = std::make_unique<t_iconhandle>();
    if (m_image->Composite) {
        shrunk->Color = ShrinkRaster(*m_image->Composite, width, height);
    } else {
        const t_raster &color = handle->Color;
        const bool masked = !handle->Mask.empty() && handle->Mask.size() == color.Pixels.size();
        shrunk->Color = ShrinkRaster(color, width, height, masked ? handle->Mask.data() : nullptr);
    }
    auto image = std::make_shared<TIconImageEx>();
    image->ImageWidth = shrunk->Color.Width;
    image->ImageHeight = shrunk->Color.Height;
    image->IconHandle = shrunk.get();
    image->OwnedHandle = std::move(shrunk);
    auto copy = std::make_unique<TIconEx>();
    copy->m_image = std::move(image);
    return copy;
}

const t_raster &TIconEx::Raster() const
{
    static const t_raster none;
    const t_iconhandle *handle = Handle();
    if (handle == nullptr)
        return none;
    if (!m_image->Composite) {
        if (m_image->IconData)
            t_rasterbudget::Charge(handle->Color.Width, handle->Color.Height, "Icon");
        m_image->Composite = handle->Composite();
    }
    return *m_image->Composite;
}

void TIconEx::Draw(Canvas &canvas, const t_rect &dest) const
{
    const t_raster &raster = Raster();
    if (!raster.IsEmpty())
        canvas.DrawRaster(dest, raster);
}

} // namespace quillet
