/*
 * Remembers in a file, from one run to the next, which icon names a theme has and the pixels of
 * icons by name and size. The file is read once, on the first lookup or accepted addition, and
 * each accepted addition rewrites it whole. It counts only if its magic line and key line both
 * match; otherwise the maps start empty and the next addition replaces it. A lookup that returns
 * nothing means "not known yet", which differs from a stored "no such icon".
 */
#include "platform/qt/theme_icon_cache.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace quillet {

namespace {

    constexpr std::string_view kMagic = "quillet theme icons 1";
    // No icon of the theme is near this; a larger entry is a damaged file.
    constexpr int kMaxSide = 1024;

    // A name is the last field of its line: a newline inside it would split the entry, and an
    // empty one would not parse back.
    bool Keepable(std::string_view s)
    {
        return !s.empty() && s.find('\n') == std::string_view::npos;
    }

    // 0 x 0 is kept too: the theme has no such icon.
    bool SidesFit(const t_raster &icon)
    {
        const bool none = icon.Width == 0 && icon.Height == 0;
        return none
            || (icon.Width > 0 && icon.Height > 0 && icon.Width <= kMaxSide
                && icon.Height <= kMaxSide);
    }

} // namespace

t_themeiconcache::t_themeiconcache(std::string path, std::string key)
    : m_path(std::move(path))
    , m_key(std::move(key))
{
}

// The file: the magic line, the key line, then entries, each "h 0|1 NAME\n"
// or "i SIZE WIDTH HEIGHT NAME\n" followed by WIDTH * HEIGHT pixels of 4
// bytes, least significant first. Reading stops at the first entry that does
// not parse; what came before it stays.
void t_themeiconcache::Load()
{
    if (m_loaded)
        return;
    // Set before reading, so a missing or mismatched file is not tried again.
    m_loaded = true;
    std::ifstream in(m_path, std::ios::binary);
    std::string line;
    if (!std::getline(in, line) || line != kMagic || !std::getline(in, line) || line != m_key)
        return;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        char kind = 0;
        fields >> kind;
        if (kind == 'h') {
            int has = 0;
            std::string name;
            // get() takes just the one separating space, so spaces within the name survive.
            if (!(fields >> has) || fields.get() != ' ' || !std::getline(fields, name)
                || !Keepable(name))
                return;
            m_has[name] = has != 0;
        } else if (kind == 'i') {
            int size = 0;
            t_raster icon;
            std::string name;
            // The sides are checked before the pixels are allocated, which bounds one entry at
            // 1024 * 1024 * 4 bytes however damaged the line is.
            if (!(fields >> size >> icon.Width >> icon.Height) || fields.get() != ' '
                || !std::getline(fields, name) || !Keepable(name) || !SidesFit(icon))
                return;
            icon.Pixels.resize(
                static_cast<std::size_t>(icon.Width) * static_cast<std::size_t>(icon.Height));
            std::string bytes(icon.Pixels.size() * 4, '\0');
            // A short read leaves before the icon is stored. For a 0 x 0 icon nothing is read and
            // the entry is kept without pixels.
            if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size())))
                return;
            for (std::size_t i = 0; i < icon.Pixels.size(); ++i) {
                const auto *b = reinterpret_cast<const unsigned char *>(bytes.data() + i * 4);
                // Bytes 10 20 30 FF (hex) give 0xFF302010, whatever the byte order of the machine.
                icon.Pixels[i] = t_pixel { b[0] } | t_pixel { b[1] } << 8 | t_pixel { b[2] } << 16
                    | t_pixel { b[3] } << 24;
            }
            m_icons[{ name, size }] = std::move(icon);
        } else {
            return;
        }
    }
}

void t_themeiconcache::Save() const
{
    std::string out;
    out.append(kMagic).append("\n").append(m_key).append("\n");
    for (const auto &[name, has] : m_has)
        out.append("h ").append(has ? "1 " : "0 ").append(name).append("\n");
    for (const auto &[nameSize, icon] : m_icons) {
        out.append("i ")
            .append(std::to_string(nameSize.second))
            .append(" ")
            .append(std::to_string(icon.Width))
            .append(" ")
            .append(std::to_string(icon.Height))
            .append(" ")
            .append(nameSize.first)
            .append("\n");
        for (const t_pixel p : icon.Pixels)
            for (int shift = 0; shift < 32; shift += 8)
                out.push_back(static_cast<char>((p >> shift) & 0xff));
    }
    // The error code overloads are used so that a failing file operation does not throw; the maps
    // in memory stay usable.
    std::error_code error;
    const std::filesystem::path path(m_path);
    std::filesystem::create_directories(path.parent_path(), error);
    // Written beside the target so that the rename stays within one file system and replaces the
    // old file in one step. The process id keeps two running programs from writing the same
    // temporary file.
    std::filesystem::path temporary = path;
    temporary += ".new" + std::to_string(getpid());
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        // The flush brings out write errors, such as a full disk, before the rename, so a partial
        // file does not replace a good one.
        if (!file.write(out.data(), static_cast<std::streamsize>(out.size())).flush()) {
            file.close();
            std::filesystem::remove(temporary, error);
            return;
        }
    }
    std::filesystem::rename(temporary, path, error);
    if (error)
        std::filesystem::remove(temporary, error);
}

std::optional<bool> t_themeiconcache::HasIcon(std::string_view name)
{
    Load();
    const auto found = m_has.find(name);
    return found != m_has.end() ? std::optional<bool>(found->second) : std::nullopt;
}

std::optional<t_raster> t_themeiconcache::Icon(std::string_view name, int size)
{
    Load();
    const auto found = m_icons.find({ std::string(name), size });
    return found != m_icons.end() ? std::optional<t_raster>(found->second) : std::nullopt;
}

void t_themeiconcache::AddHasIcon(std::string_view name, bool has)
{
    if (!Keepable(name))
        return;
    // Loading comes first because Save writes only what is in the maps: without it the entries
    // already in the file would be lost.
    Load();
    m_has[std::string(name)] = has;
    Save();
}

void t_themeiconcache::AddIcon(std::string_view name, int size, const t_raster &icon)
{
    // The pixel count must match the sides, since Load works out from them how many bytes to read;
    // a mismatch would put all later entries out of step.
    if (!Keepable(name) || !SidesFit(icon)
        || icon.Pixels.size()
            != static_cast<std::size_t>(icon.Width) * static_cast<std::size_t>(icon.Height))
        return;
    Load();
    m_icons[{ std::string(name), size }] = icon;
    Save();
}

} // namespace quillet
