/*
 * Answers icon questions from the desktop theme, asking a file-backed cache first and Qt only for
 * what the cache lacks. On a miss the icon is rendered through QIcon, copied into a raster and
 * stored, and a missing icon is stored as well, as an empty raster. The cache object is a static
 * inside Cache(), replaced when the theme setting differs from the one it was made for. File icons
 * start from the MIME database, whose icon names then take the same path as other theme icons.
 * Names arrive as Windows-1251 and are converted where they meet Qt.
 */
#include "platform/qt/theme_icons.h"

#include "platform/icon_handle.h"
#include "platform/qt/qt_text.h"
#include "platform/qt/theme_icon_cache.h"
#include "platform/raster.h"

#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QMimeDatabase>
#include <QPixmap>
#include <QStandardPaths>
#include <QString>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <vector>

namespace quillet {

namespace {

    // When a file or folder last changed, as text; "-" when it is missing.
    std::string Changed(const std::filesystem::path &path)
    {
        // The error_code overload reports a missing file without throwing. The tick count is only
        // compared for equality, so its unit and epoch do not matter.
        std::error_code error;
        const auto time = std::filesystem::last_write_time(path, error);
        return error ? std::string("-") : std::to_string(time.time_since_epoch().count());
    }

    // The theme as set now: Qt, the theme and its fallback, the scale and the
    // folders searched.
    std::string ThemeSetting()
    {
        // Built on every Cache() call, so the folder scan is left to ThemeKey, which runs only
        // when this text has changed.
        return "qt=" + std::string(qVersion()) + ";theme=" + QIcon::themeName().toStdString()
            + ";fallback=" + QIcon::fallbackThemeName().toStdString()
            + ";scale=" + std::to_string(qApp != nullptr ? qApp->devicePixelRatio() : 1.0)
            + ";pixmaps=" + QIcon::fallbackSearchPaths().join(u':').toStdString()
            + ";folders=" + QIcon::themeSearchPaths().join(u':').toStdString();
    }

    // What the theme's answers depend on: its setting, and for every theme
    // in its folders when it, its index and its icon cache last changed
    // (installing icons with the system's tools updates the icon cache).
    std::string ThemeKey(const std::string &setting)
    {
        std::string key = setting;
        for (const QString &folder : QIcon::themeSearchPaths()) {
            const std::filesystem::path dir(folder.toLocal8Bit().toStdString());
            key += ";" + dir.string() + "=" + Changed(dir);
            std::error_code error;
            std::vector<std::string> themes;
            // A folder that cannot be opened gives an empty range and adds only its own part to
            // the key.
            for (const auto &entry : std::filesystem::directory_iterator(dir, error))
                themes.push_back(entry.path().filename().string());
            // Directory order is unspecified; unsorted, the same themes could give another key and
            // so an empty cache.
            std::sort(themes.begin(), themes.end());
            for (const std::string &theme : themes)
                key += "," + theme + ":" + Changed(dir / theme) + ":"
                    + Changed(dir / theme / "index.theme") + ":"
                    + Changed(dir / theme / "icon-theme.cache");
        }
        std::replace(key.begin(), key.end(), '\n', ' ');
        return key;
    }

    // The cache of the theme as set now; made again when the setting changes.
    t_themeiconcache &Cache()
    {
        static std::string setting;
        static std::unique_ptr<t_themeiconcache> cache;
        std::string now = ThemeSetting();
        // Folder times are read only when the object is made, so icons installed during a run do
        // not change the key until the setting changes or the program restarts. The returned
        // reference lasts until a call finds another setting.
        if (!cache || now != setting) {
            cache = std::make_unique<t_themeiconcache>(
                QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation).toStdString()
                    + "/quillet/theme-icons",
                ThemeKey(now));
            setting = std::move(now);
        }
        return *cache;
    }

    t_raster LookUpThemeIcon(std::string_view name, int size, double ratio)
    {
        const QIcon icon = QIcon::fromTheme(Cp1251ToQString(name));
        if (icon.isNull())
            return {};
        // With size 16 and ratio 2 the pixmap is up to 32 x 32 device pixels; the raster therefore
        // takes its size from the image, not from size.
        const QPixmap pixmap =
            ratio > 0 ? icon.pixmap(QSize(size, size), ratio) : icon.pixmap(size, size);
        // ARGB32 is 0xAARRGGBB without premultiplication, the layout of t_pixel, so rows can be
        // copied unchanged.
        const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
        if (image.isNull())
            return {};
        t_raster raster;
        raster.Width = image.width();
        raster.Height = image.height();
        raster.Pixels.resize(
            static_cast<std::size_t>(raster.Width) * static_cast<std::size_t>(raster.Height));
        for (int y = 0; y < raster.Height; ++y) {
            const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
            std::copy(row, row + raster.Width,
                raster.Pixels.begin() + static_cast<std::ptrdiff_t>(y) * raster.Width);
        }
        return raster;
    }

} // namespace

std::unique_ptr<t_iconhandle> ThemeIcon(std::string_view name, int size, double ratio)
{
    // Icons drawn for a ratio of their own are kept apart from those drawn
    // for the application's screens.
    const std::string entry =
        ratio > 0 ? std::string(name) + "@" + std::to_string(ratio) : std::string(name);
    std::optional<t_raster> raster = Cache().Icon(entry, size);
    // No value means the theme was not asked yet; an empty raster means it was asked and has no
    // such icon, so it is not searched again.
    if (!raster) {
        raster = LookUpThemeIcon(name, size, ratio);
        Cache().AddIcon(entry, size, *raster);
    }
    if (raster->IsEmpty())
        return nullptr;
    return std::make_unique<t_iconhandle>(MakeIconHandle(std::move(*raster)));
}

bool ThemeHasIcon(std::string_view name)
{
    std::optional<bool> has = Cache().HasIcon(name);
    if (!has) {
        has = QIcon::hasThemeIcon(Cp1251ToQString(name));
        Cache().AddHasIcon(name, *has);
    }
    return *has;
}

std::unique_ptr<t_iconhandle> FileItemIcon(const std::string &path, int size)
{
    const QMimeType type = QMimeDatabase().mimeTypeForFile(QString::fromStdString(path));
    // Candidates run from the type's own icon over its generic one to a plain folder or text icon.
    for (const QString &name : { type.iconName(), type.genericIconName(),
             type.inherits(QStringLiteral("inode/directory"))
                     || type.name() == QLatin1String("inode/directory")
                 ? QStringLiteral("folder")
                 : QStringLiteral("text-x-generic") }) {
        if (name.isEmpty() || !QIcon::hasThemeIcon(name))
            continue;
        // A name the theme knows may still give no pixels; the next candidate is then tried.
        if (auto icon = ThemeIcon(QStringToCp1251(name), size))
            return icon;
    }
    return nullptr;
}

std::string FileItemTypeName(const std::string &path)
{
    const QMimeType type = QMimeDatabase().mimeTypeForFile(QString::fromStdString(path));
    return type.isValid() ? QStringToCp1251(type.comment()) : std::string();
}

} // namespace quillet
