#include "platform/qt/theme_icons.h"

#include "platform/icon_handle.h"
#include "platform/qt/qt_text.h"
#include "platform/raster.h"

#include <QIcon>
#include <QImage>
#include <QMimeDatabase>
#include <QPixmap>
#include <QString>

#include <algorithm>

namespace quillet {

std::unique_ptr<t_iconhandle> ThemeIcon(std::string_view name, int size, double ratio)
{
    const QIcon icon = QIcon::fromTheme(Cp1251ToQString(name));
    if (icon.isNull())
        return nullptr;
    const QPixmap pixmap =
        ratio > 0 ? icon.pixmap(QSize(size, size), ratio) : icon.pixmap(size, size);
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    if (image.isNull())
        return nullptr;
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
    return std::make_unique<t_iconhandle>(MakeIconHandle(std::move(raster)));
}

std::unique_ptr<t_iconhandle> FileItemIcon(const std::string &path, int size)
{
    const QMimeType type = QMimeDatabase().mimeTypeForFile(QString::fromStdString(path));
    for (const QString &name : { type.iconName(), type.genericIconName(),
             type.inherits(QStringLiteral("inode/directory"))
                     || type.name() == QLatin1String("inode/directory")
                 ? QStringLiteral("folder")
                 : QStringLiteral("text-x-generic") }) {
        if (name.isEmpty() || !QIcon::hasThemeIcon(name))
            continue;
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
