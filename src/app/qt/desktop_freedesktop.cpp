// GIO comes before any Qt header: Qt's "signals" keyword would clash with it.
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include "app/qt/desktop_freedesktop.h"

#include "app/error_box.h"
#include "platform/cp1251.h"
#include "platform/icon_handle.h"
#include "platform/qt/qt_text.h"
#include "platform/qt/theme_icons.h"
#include "text/text_helpers.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QMimeDatabase>
#include <QPixmap>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <algorithm>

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

    template <typename T> struct t_gunref {
        void operator()(T *p) const { g_object_unref(p); }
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
    if (scheme == nullptr)
        return std::nullopt;
    t_gptr<GAppInfo> app(g_app_info_get_default_for_uri_scheme(scheme));
    if (!app)
        return std::nullopt;
    const char *id = g_app_info_get_id(app.get());
    return id != nullptr ? std::optional<std::string>(Utf8ToCp1251(id)) : std::nullopt;
}

std::optional<std::string> t_freedesktop::ClientDisplayName(std::string_view, std::string_view key)
{
    t_gptr<GDesktopAppInfo> app(g_desktop_app_info_new(Cp1251ToUtf8(key).c_str()));
    if (!app)
        return std::nullopt;
    const char *name = g_app_info_get_name(G_APP_INFO(app.get()));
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
    // Icon themes hold one icon a name; the index has no meaning there. The
    // icon is drawn for the screen's device pixels (32 for a 16-pixel icon
    // at a scale of 2); the view shows it 16 pixels high all the same.
    const double ratio = qGuiApp != nullptr ? std::max(1.0, qGuiApp->devicePixelRatio()) : 1.0;
    return ThemeIcon(source, 16, ratio);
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
    GError *error = nullptr;
    const std::string uri = RequestToUri(request);
    // A path (the temporary HTML copy) opens as a file URI.
    t_gptr<GFile> file;
    std::string target = uri;
    if (!request.empty() && request[0] == '/') {
        file.reset(g_file_new_for_path(Cp1251ToUtf8(request).c_str()));
        char *fileUri = g_file_get_uri(file.get());
        target = fileUri;
        g_free(fileUri);
    }
    if (g_app_info_launch_default_for_uri(target.c_str(), nullptr, &error))
        return true;
    SetLastOSErrorText(
        Utf8ToCp1251(error != nullptr ? error->message : "The request could not be opened"));
    if (error != nullptr)
        g_error_free(error);
    return false;
}

} // namespace quillet
