#pragma once

// The icon picture: drawn stretched to any rectangle, made from an icon handle
// it then owns or from an icon file read lazily, with copies sharing one
// reference-counted image.

#include "platform/icon_handle.h"
#include "platform/picture.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quillet {

// The screen as the choice among an icon file's images sees it.
struct t_iconscreen {
    int LargeIconWidth = 32;
    int LargeIconHeight = 32;
    // Colour planes times bits per pixel of the screen.
    int ColorBits = 32;
};

// Process-wide; tests and the front end may change it.
extern t_iconscreen IconScreen;

// The default application icon, shared by every icon file whose header type
// is 0. Made on first use and never destroyed by an image.
[[nodiscard]] const t_iconhandle &StockIcon();

// The shared image: a handle (owned, except StockIcon), the bytes of an icon
// file, or both once the file is decoded.
struct TIconImageEx {
    const t_iconhandle *IconHandle = nullptr;
    std::unique_ptr<t_iconhandle> OwnedHandle; // IconHandle when it is not StockIcon
    std::optional<std::string> IconData;
    int ImageWidth = 0;
    int ImageHeight = 0;
    // The handle as drawn, made on the first drawing.
    std::optional<t_raster> Composite;
};

class TIconEx final : public t_picture {
public:
    TIconEx();

    // A new image owning handle replaces the current one.
    void SetIconHandle(std::unique_ptr<t_iconhandle> handle);
    // Loads an icon file from bytes; nothing is decoded yet. Raises "Icon image
    // is not valid" for a header type other than 0 or 1 (the image stays).
    void ReadIconData(std::string_view bytes);
    // Appends the icon file: the loaded bytes; for an icon made from a handle a
    // one-image file built from it; for StockIcon 6 zero bytes. Raises "Icon
    // image is not valid" for an empty icon.
    void WriteIconData(std::string &out) const;
    // Shares source's image when it is a TIconEx; from nullptr an empty image.
    // Any other class is refused ("Cannot assign a ... to a TIconEx").
    void Assign(const t_picture *source);

    // The icon handle, decoding the file if needed; nullptr for an empty icon.
    [[nodiscard]] const t_iconhandle *Handle() const;
    // Sets RequestedSize; raises "SChangeIconSize" once the image has a handle.
    void SetWidth(int width);
    void SetHeight(int height);
    // An icon is always drawn through its mask.
    void SetTransparent(bool) { }
    // Icons do not go through the clipboard: both raise "SIconToClipboard".
    void SaveToClipboardFormat() const;
    void LoadFromClipboardFormat();

    // Called after every change of the image.
    std::function<void()> OnChange;

    // Whether both share one image, and how many icons hold it.
    [[nodiscard]] bool SharesImageWith(const TIconEx &other) const
    {
        return m_image == other.m_image;
    }
    [[nodiscard]] long ImageUseCount() const { return m_image.use_count(); }

    // t_picture: loading replaces the icon by the file (empty on failure).
    void LoadFromBytes(std::string_view bytes) override;
    [[nodiscard]] int Width() const override;
    [[nodiscard]] int Height() const override;
    [[nodiscard]] bool Empty() const override;
    [[nodiscard]] std::unique_ptr<t_picture> Clone() const override;
    // Shares the image of an icon made from a handle; for an icon file, an
    // icon of its own holding the decoded image shrunk.
    [[nodiscard]] std::unique_ptr<t_picture> ScaledCopy(int width, int height) const override;
    [[nodiscard]] std::string ClassName() const override { return "TIconEx"; }
    [[nodiscard]] const t_raster &Raster() const override;
    void Draw(Canvas &canvas, const t_rect &dest) const override;

private:
    void Decode() const;
    void Changed();

    std::shared_ptr<TIconImageEx> m_image;
    int m_requestedWidth = 0;
    int m_requestedHeight = 0;
};

} // namespace quillet
