#pragma once

// What the icon theme answered, kept in a file between runs: whether it has
// an icon of a name, and the pixels of an icon at a size. The theme's index
// takes milliseconds to read at every start; the file takes microseconds.
// Every entry belongs to one key (the theme, its folders and the times their
// indexes changed): a file of another key is an empty cache.

#include "platform/raster.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace quillet {

class t_themeiconcache {
public:
    // The cache of key in file path (nothing is read or written yet).
    t_themeiconcache(std::string path, std::string key);

    // What the file holds for the key, read the first time it is asked.
    [[nodiscard]] std::optional<bool> HasIcon(std::string_view name);
    // An empty (0 x 0) raster: the theme has no icon of that name.
    [[nodiscard]] std::optional<t_raster> Icon(std::string_view name, int size);

    // Adds an answer and writes the file again (through a new file renamed
    // over the old one, so that a reader never sees half of it). A name with
    // a line break is not kept.
    void AddHasIcon(std::string_view name, bool has);
    void AddIcon(std::string_view name, int size, const t_raster &icon);

private:
    void Load();
    void Save() const;

    std::string m_path;
    std::string m_key;
    bool m_loaded = false;
    std::map<std::string, bool, std::less<>> m_has;
    std::map<std::pair<std::string, int>, t_raster> m_icons;
};

} // namespace quillet
