#pragma once

// Icons and type names from the freedesktop icon theme and shared-mime-info
// (QIcon::fromTheme, QMimeDatabase). Needs a QGuiApplication whose icon theme
// is set (t_freedesktop sets it).

#include <memory>
#include <string>
#include <string_view>

namespace quillet {

struct t_iconhandle;

// The icon called name in the icon theme at size pixels, or nullptr; with a
// ratio above 0, drawn for that many device pixels a pixel (a raster of
// size x ratio pixels), else for the application's screens. ThemeIcon and
// ThemeHasIcon keep their answers in the user's cache folder
// (t_themeiconcache), so that a start does not read the theme's index again.
[[nodiscard]] std::unique_ptr<t_iconhandle> ThemeIcon(
    std::string_view name, int size, double ratio = 0);
// Whether the icon theme has an icon called name (QIcon::hasThemeIcon).
[[nodiscard]] bool ThemeHasIcon(std::string_view name);

// The icon of an existing file or folder (path in file-system bytes) from the
// icon theme at size pixels, or nullptr; its type's description in the user's
// language (Windows-1251), or empty.
[[nodiscard]] std::unique_ptr<t_iconhandle> FileItemIcon(const std::string &path, int size);
[[nodiscard]] std::string FileItemTypeName(const std::string &path);

} // namespace quillet
