// The bitmaps "<img=" finds: the program's own resources, then bitmap files
// beside the program file.

#include "visual/hints_x.h"

#include "platform/bmp_picture.h"
#include "platform/byte_order.h"
#include "platform/cp1251.h"
#include "platform/files.h"
#include "text/text_helpers.h"

#include <array>
#include <exception>

namespace quillet {

namespace {

    // res_nofind, top row first: '.' white (transparent when drawn), '#' the
    // frame, 'o' the picture's ground, 'x' the cross.
    constexpr std::array<std::string_view, 16> kNoFindArt = {
        "................",
        ".##############.",
        ".#oooooooooooo#.",
        ".#xxoooooooooo#.",
        ".#oxxooooooxxo#.",
        ".#ooxxooooxxoo#.",
        ".#oooxxooxxooo#.",
        ".#ooooxxxxoooo#.",
        ".#oooooxxooooo#.",
        ".#ooooxxxxoooo#.",
        ".#oooxxooxxooo#.",
        ".#ooxxooooxxoo#.",
        ".#oxxooooooxxo#.",
        ".#oooooooooooo#.",
        ".##############.",
        "................",
    };

    // Bitmap files larger than this are not read.
    constexpr std::size_t kMaxImageFile = 16u << 20;

    std::string &FolderSetting()
    {
        static std::string folder;
        return folder;
    }

    t_raster Decode(const std::string &bmp)
    {
        t_bitmappicture picture;
        picture.LoadFromBytes(bmp);
        return picture.Raster();
    }

    bool PlainFileName(std::string_view name)
    {
        return !name.empty() && name != "." && name != ".."
            && name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
    }

    // The bytes of the file name in the image folder; empty when it is not a
    // plain name, not an ordinary file, too large or unreadable.
    std::string ReadImageFile(std::string_view name)
    {
        if (!PlainFileName(name))
            return {};
        const std::string folder = MarkupImageFolder();
        if (folder.empty())
            return {};
        std::string bytes;
        if (ReadRegularFile(folder + "/" + Cp1251ToUtf8(name), kMaxImageFile, bytes) != 0)
            return {};
        return bytes;
    }

} // namespace

std::string NoFindBitmap()
{
    constexpr int side = 16;
    constexpr std::uint32_t rowBytes = side * 3; // a multiple of 4: no padding
    constexpr std::uint32_t bitsSize = rowBytes * side;
    std::string bmp = "BM";
    PutU32(bmp, 14 + 40 + bitsSize);
    PutU32(bmp, 0);
    PutU32(bmp, 14 + 40);
    PutU32(bmp, 40);
    PutU32(bmp, side);
    PutU32(bmp, side); // rows bottom to top
    PutU16(bmp, 1);
    PutU16(bmp, 24);
    PutU32(bmp, 0);
    PutU32(bmp, bitsSize);
    PutU32(bmp, 2835);
    PutU32(bmp, 2835);
    PutU32(bmp, 0);
    PutU32(bmp, 0);
    for (int y = side - 1; y >= 0; --y) {
        for (char c : kNoFindArt[static_cast<std::size_t>(y)]) {
            t_color rgb = 0xFFFFFF;
            if (c == '#')
                rgb = 0x808080;
            else if (c == 'o')
                rgb = 0xF0F0F0;
            else if (c == 'x')
                rgb = 0x0000D0;
            bmp.push_back(static_cast<char>((rgb >> 16) & 0xFF)); // blue
            bmp.push_back(static_cast<char>((rgb >> 8) & 0xFF));
            bmp.push_back(static_cast<char>(rgb & 0xFF));
        }
    }
    return bmp;
}

void t_markupimages::Add(std::string_view name, std::string bmp)
{
    m_entries.push_back({ std::string(name), 0, std::move(bmp) });
}

void t_markupimages::Add(int number, std::string bmp)
{
    m_entries.push_back({ std::string(), number, std::move(bmp) });
}

void t_markupimages::Clear()
{
    m_entries.clear();
}

const std::string *t_markupimages::Find(std::string_view name) const
{
    if (name.empty())
        return nullptr;
    for (const t_entry &e : m_entries)
        if (!e.Name.empty() && e.Name.size() == name.size()
            && MatchNoCase(name.data(), e.Name, e.Name.size(), name.data() + name.size()))
            return &e.Bytes;
    return nullptr;
}

const std::string *t_markupimages::Find(int number) const
{
    for (const t_entry &e : m_entries)
        if (e.Name.empty() && e.Number == number)
            return &e.Bytes;
    return nullptr;
}

t_markupimages &MarkupImages()
{
    static t_markupimages images = [] {
        t_markupimages m;
        m.Add("res_nofind", NoFindBitmap());
        return m;
    }();
    return images;
}

void ResetMarkupImages()
{
    MarkupImages().Clear();
    MarkupImages().Add("res_nofind", NoFindBitmap());
}

void SetMarkupImageFolder(std::string folder)
{
    FolderSetting() = std::move(folder);
}

std::string MarkupImageFolder()
{
    if (!FolderSetting().empty())
        return FolderSetting();
    return ProgramFolder();
}

t_raster LoadMarkupImage(std::string_view name)
{
    // Each source in turn; one that is missing or does not decode passes on
    // to the next.
    const t_markupimages &images = MarkupImages();
    auto attempt = [](const std::string *bytes, t_raster &out) {
        if (bytes == nullptr || bytes->empty())
            return false;
        try {
            out = Decode(*bytes);
        } catch (const std::exception &) {
            return false;
        }
        return !out.IsEmpty();
    };
    t_raster raster;
    if (attempt(images.Find(name), raster))
        return raster;
    if (const std::optional<int> number = ReadMarkupNumber(name)) {
        if (attempt(images.Find(*number), raster))
            return raster;
    }
    try {
        const std::string file = ReadImageFile(name);
        if (attempt(&file, raster))
            return raster;
    } catch (const std::exception &) {
        // an unreadable file is no file
    }
    if (attempt(images.Find("res_nofind"), raster))
        return raster;
    return {};
}

} // namespace quillet
