// GIO comes before any Qt header: Qt's "signals" keyword would clash with it.
// Only its declarations: the library is opened at run time (Gio below).
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include "app/qt/desktop_freedesktop.h"

#include "app/error_box.h"
#include "platform/cp1251.h"
#include "platform/icon_handle.h"
#include "platform/qt/qt_text.h"
#include "text/text_helpers.h"

#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QMimeDatabase>
#include <QPixmap>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <dlfcn.h>
#include <optional>

namespace quillet {

namespace {

    // The URI scheme whose default handler is the client of a kind.
    const char *SchemeOfKind(std::string_view kind)
    {
        if (kind == "startmenuinternet")
            return "http";
        if (kind == "mail")
            return "mailto";
        return nullptr;
    }

    // Whether the names a type's icon goes by hold a comma: such an icon
    // source is read as a source and an icon index.
    bool IconNamesHaveComma(const QMimeType &type)
    {
        return type.iconName().contains(u',') || type.genericIconName().contains(u',');
    }

    // GIO's calls, opened with its library on the first question that needs
    // them (the default browser's name, an "open" request): the viewer does
    // not map GIO and the libraries it pulls in (GObject, libmount...) before
    // its first paint. Null when the library cannot be opened.
    struct t_gio {
        decltype(&g_app_info_get_default_for_uri_scheme) DefaultForUriScheme;
        decltype(&g_app_info_get_id) GetId;
        decltype(&g_app_info_get_name) GetName;
        decltype(&g_desktop_app_info_new) DesktopAppInfoNew;
        decltype(&g_app_info_launch_default_for_uri) LaunchDefaultForUri;
        decltype(&g_file_new_for_path) FileForPath;
        decltype(&g_file_get_uri) FileUri;
        decltype(&g_object_unref) Unref;
        decltype(&g_error_free) ErrorFree;
        decltype(&g_free) Free;
    };

    template <typename T> bool Bind(void *library, const char *name, T &to)
    {
        to = reinterpret_cast<T>(::dlsym(library, name));
        return to != nullptr;
    }

    const t_gio *Gio()
    {
        static const std::optional<t_gio> gio = []() -> std::optional<t_gio> {
            void *library = ::dlopen("libgio-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
            t_gio g {};
            if (library == nullptr
                || !(Bind(library, "g_app_info_get_default_for_uri_scheme", g.DefaultForUriScheme)
                    && Bind(library, "g_app_info_get_id", g.GetId)
                    && Bind(library, "g_app_info_get_name", g.GetName)
                    && Bind(library, "g_desktop_app_info_new", g.DesktopAppInfoNew)
                    && Bind(library, "g_app_info_launch_default_for_uri", g.LaunchDefaultForUri)
                    && Bind(library, "g_file_new_for_path", g.FileForPath)
                    && Bind(library, "g_file_get_uri", g.FileUri)
                    && Bind(library, "g_object_unref", g.Unref)
                    && Bind(library, "g_error_free", g.ErrorFree) && Bind(library, "g_free", g.Free)))
                return std::nullopt;
            return g;
        }();
        return gio ? &*gio : nullptr;
    }

    template <typename T> struct t_gunref {
        void operator()(T *p) const { Gio()->Unref(p); }
    };
    template <typename T> using t_gptr = std::unique_ptr<T, t_gunref<T>>;

} // namespace

t_freedesktop::t_freedesktop()
{
    UseIconTheme();
}

t_freedesktop::t_freedesktop(std::function<void()> startGui)
    : m_icons(t_icons::Unsettled)
    , m_startGui(std::move(startGui))
{
}

bool t_freedesktop::IconsLeftOut()
{
    if (m_icons == t_icons::Unsettled) {
        // A missing icon makes the view look up the icon of ".txt" instead;
        // left out, no icon is missing, so that lookup must be one that
        // cannot fail: names without a comma.
        const QList<QMimeType> text = QMimeDatabase().mimeTypesForFileName("x.txt");
        m_icons = text.isEmpty() || !IconNamesHaveComma(text.first()) ? t_icons::LeftOut
                                                                       : t_icons::Theme;
    }
    return m_icons == t_icons::LeftOut;
}

void t_freedesktop::UseIconTheme()
{
    if (m_themeReady)
        return;
    m_themeReady = true;
    if (m_startGui)
        m_startGui();
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor")) {
        QStringList paths = QIcon::themeSearchPaths();
        const QString home =
            qEnvironmentVariable("XDG_DATA_HOME", QDir::homePath() + "/.local/share");
        QStringList dirs =
            qEnvironmentVariable("XDG_DATA_DIRS", "/usr/local/share:/usr/share").split(u':');
        dirs.prepend(home);
        for (const QString &d : dirs) {
            const QString icons = d + "/icons";
            if (!d.isEmpty() && !paths.contains(icons) && QDir(icons).exists())
                paths.append(icons);
        }
        QIcon::setThemeSearchPaths(paths);
        QIcon::setThemeName("Adwaita");
        QIcon::setFallbackThemeName("hicolor");
    }
}

std::optional<std::string> t_freedesktop::DefaultClientKey(std::string_view kind, bool /*user*/)
{
    // GIO merges the user's and the system's choices; both questions get the
    // merged answer.
    const char *scheme = SchemeOfKind(kind);
    const t_gio *gio = Gio();
    if (scheme == nullptr || gio == nullptr)
        return std::nullopt;
    t_gptr<GAppInfo> app(gio->DefaultForUriScheme(scheme));
    if (!app)
        return std::nullopt;
    const char *id = gio->GetId(app.get());
    return id != nullptr ? std::optional<std::string>(Utf8ToCp1251(id)) : std::nullopt;
}

std::optional<std::string> t_freedesktop::ClientDisplayName(std::string_view, std::string_view key)
{
    const t_gio *gio = Gio();
    if (gio == nullptr)
        return std::nullopt;
    t_gptr<GDesktopAppInfo> app(gio->DesktopAppInfoNew(Cp1251ToUtf8(key).c_str()));
    if (!app)
        return std::nullopt;
    // A GDesktopAppInfo is a GAppInfo (G_APP_INFO would only check it, through
    // GObject's type system).
    const char *name = gio->GetName(reinterpret_cast<GAppInfo *>(app.get()));
    return name != nullptr ? std::optional<std::string>(Utf8ToCp1251(name)) : std::nullopt;
}

std::optional<std::string> t_freedesktop::ExtensionClass(std::string_view extension)
{
    const QList<QMimeType> types =
        QMimeDatabase().mimeTypesForFileName("x" + Cp1251ToQString(extension));
    if (types.isEmpty())
        return std::nullopt;
    return QStringToCp1251(types.first().name());
}

std::optional<std::string> t_freedesktop::ClassDefaultIcon(std::string_view className)
{
    const QMimeType type = QMimeDatabase().mimeTypeForName(Cp1251ToQString(className));
    if (!type.isValid())
        return std::nullopt;
    if (IconsLeftOut() && !IconNamesHaveComma(type))
        return QStringToCp1251(type.iconName());
    UseIconTheme();
    if (QIcon::hasThemeIcon(type.iconName()))
        return QStringToCp1251(type.iconName());
    return QStringToCp1251(type.genericIconName());
}

std::unique_ptr<t_iconhandle> ThemeIcon(std::string_view name, int size)
{
    const QIcon icon = QIcon::fromTheme(Cp1251ToQString(name));
    if (icon.isNull())
        return nullptr;
    const QImage image = icon.pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32);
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

std::unique_ptr<t_iconhandle> t_freedesktop::ExtractIcon(std::string_view source, int /*index*/)
{
    if (IconsLeftOut()) {
        t_raster blank;
        blank.Width = 16;
        blank.Height = 16;
        blank.Pixels.assign(std::size_t { 16 } * 16, 0);
        return std::make_unique<t_iconhandle>(MakeIconHandle(std::move(blank)));
    }
    UseIconTheme();
    // Icon themes hold one icon a name; the index has no meaning there.
    return ThemeIcon(source, 16);
}

std::unique_ptr<t_iconhandle> t_freedesktop::ItemIcon(const std::string &path, int size)
{
    const QMimeType type = QMimeDatabase().mimeTypeForFile(QString::fromStdString(path));
    for (const QString &name : { type.iconName(), type.genericIconName(),
             QString(type.inherits("inode/directory") || type.name() == "inode/directory"
                     ? "folder"
                     : "text-x-generic") }) {
        if (name.isEmpty() || !QIcon::hasThemeIcon(name))
            continue;
        if (auto icon = ThemeIcon(QStringToCp1251(name), size))
            return icon;
    }
    return nullptr;
}

std::string t_freedesktop::ItemTypeName(const std::string &path)
{
    const QMimeType type = QMimeDatabase().mimeTypeForFile(QString::fromStdString(path));
    return type.isValid() ? QStringToCp1251(type.comment()) : std::string();
}

bool t_freedesktop::MoveToTrash(const std::string &path)
{
    return QFile::moveToTrash(QString::fromStdString(path));
}

std::string t_freedesktop::TypeDescription(std::string_view name)
{
    const QList<QMimeType> types = QMimeDatabase().mimeTypesForFileName(Cp1251ToQString(name));
    return types.isEmpty() ? std::string() : QStringToCp1251(types.first().comment());
}

std::string RequestToUri(std::string_view request)
{
    const std::string utf8 = Cp1251ToUtf8(request);
    return PercentEncode(utf8,
        [](unsigned char b) { return b <= 32 || b >= 127 || b == '<' || b == '>' || b == '"'; });
}

bool t_freedesktop::OpenRequest(std::string_view request)
{
    const t_gio *gio = Gio();
    if (gio == nullptr) {
        SetLastOSErrorText("The request could not be opened: GIO is not installed");
        return false;
    }
    GError *error = nullptr;
    const std::string uri = RequestToUri(request);
    // A path (the temporary HTML copy) opens as a file URI.
    t_gptr<GFile> file;
    std::string target = uri;
    if (!request.empty() && request[0] == '/') {
        file.reset(gio->FileForPath(Cp1251ToUtf8(request).c_str()));
        char *fileUri = gio->FileUri(file.get());
        target = fileUri;
        gio->Free(fileUri);
    }
    if (gio->LaunchDefaultForUri(target.c_str(), nullptr, &error))
        return true;
    SetLastOSErrorText(
        Utf8ToCp1251(error != nullptr ? error->message : "The request could not be opened"));
    if (error != nullptr)
        gio->ErrorFree(error);
    return false;
}

} // namespace quillet
