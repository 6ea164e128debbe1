// GIO comes before any Qt header: Qt's "signals" keyword would clash with it.
// Only its declarations: the library is opened at run time (Gio below).
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include "app/qt/desktop_freedesktop.h"

#include "app/error_box.h"
#include "platform/cp1251.h"
#include "platform/desktop_values.h"
#include "platform/icon_handle.h"
#include "platform/qt/qt_text.h"
#include "platform/qt/theme_icons.h"
#include "text/text_helpers.h"

#include <QDir>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QMimeDatabase>
#include <QPixmap>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <algorithm>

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
        decltype(&g_file_trash) Trash;
        decltype(&g_error_matches) ErrorMatches;
        decltype(&g_io_error_quark) IoErrorQuark;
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
                    && Bind(library, "g_error_free", g.ErrorFree) && Bind(library, "g_free", g.Free)
                    && Bind(library, "g_file_trash", g.Trash)
                    && Bind(library, "g_error_matches", g.ErrorMatches)
                    && Bind(library, "g_io_error_quark", g.IoErrorQuark)))
                return std::nullopt;
            return g;
        }();
        return gio ? &*gio : nullptr;
    }

    // Whether error is GIO's "not supported" (no program, no trash).
    bool NotSupported(const t_gio &gio, const GError *error)
    {
        return error != nullptr
            && gio.ErrorMatches(error, gio.IoErrorQuark(), G_IO_ERROR_NOT_SUPPORTED);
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
        const QList<QMimeType> text = QMimeDatabase().mimeTypesForFileName(QStringLiteral("x.txt"));
        m_icons =
            text.isEmpty() || !IconNamesHaveComma(text.first()) ? t_icons::LeftOut : t_icons::Theme;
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
        const QString home = qEnvironmentVariable(
            "XDG_DATA_HOME", QDir::homePath() + QStringLiteral("/.local/share"));
        QStringList dirs =
            qEnvironmentVariable("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share"))
                .split(u':');
        dirs.prepend(home);
        for (const QString &d : dirs) {
            const QString icons = d + QStringLiteral("/icons");
            if (!d.isEmpty() && !paths.contains(icons) && QDir(icons).exists())
                paths.append(icons);
        }
        QIcon::setThemeSearchPaths(paths);
        QIcon::setThemeName(QStringLiteral("Adwaita"));
        QIcon::setFallbackThemeName(QStringLiteral("hicolor"));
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
        QMimeDatabase().mimeTypesForFileName(u'x' + Cp1251ToQString(extension));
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
    if (ThemeHasIcon(QStringToCp1251(type.iconName())))
        return QStringToCp1251(type.iconName());
    return QStringToCp1251(type.genericIconName());
}

void t_freedesktop::Prepare()
{
    // A lookup by name reads the glob tables, the type's icon name the icon
    // tables, and asking the theme for that icon loads its cache.
    const QList<QMimeType> text = QMimeDatabase().mimeTypesForFileName(QStringLiteral("x.txt"));
    if (text.isEmpty() || IconsLeftOut())
        return;
    UseIconTheme();
    (void)ThemeHasIcon(QStringToCp1251(text.first().iconName()));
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

t_trashresult t_freedesktop::MoveToTrash(const std::string &path)
{
    // GIO's trash makes the home trash when it is missing, takes the volume's
    // own trash folder for other volumes, and gives up on the first error
    // other than a taken name; the file stays where it was unless it moved.
    const t_gio *gio = Gio();
    if (gio == nullptr) {
        SetLastOSErrorText("The trash cannot be reached: GIO is not installed");
        return t_trashresult::Refused;
    }
    t_gptr<GFile> file(gio->FileForPath(path.c_str()));
    GError *error = nullptr;
    if (gio->Trash(file.get(), nullptr, &error))
        return t_trashresult::Trashed;
    const bool noTrash = NotSupported(*gio, error);
    SetLastOSErrorText(
        Utf8ToCp1251(error != nullptr ? error->message : "The trash refused the file"));
    if (error != nullptr)
        gio->ErrorFree(error);
    return noTrash ? t_trashresult::NoTrash : t_trashresult::Refused;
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

namespace {

    // Hands uri to the program set for it; on failure the reason is set, and
    // where GIO knows no program at all, missing says what kind is missing.
    bool LaunchDefault(const std::string &uri, const std::function<std::string()> &missing)
    {
        const t_gio *gio = Gio();
        if (gio == nullptr) {
            SetLastOSErrorText("The request could not be opened: GIO is not installed");
            return false;
        }
        GError *error = nullptr;
        if (gio->LaunchDefaultForUri(uri.c_str(), nullptr, &error))
            return true;
        if (NotSupported(*gio, error))
            SetLastOSErrorText(missing());
        else
            SetLastOSErrorText(Utf8ToCp1251(
                error != nullptr ? error->message : "The request could not be opened"));
        if (error != nullptr)
            gio->ErrorFree(error);
        return false;
    }

    // The scheme of a URI, lower-cased ("https"); empty when it names none.
    std::string UriScheme(std::string_view uri)
    {
        const std::size_t colon = uri.find(':');
        if (colon == std::string_view::npos || colon == 0)
            return {};
        std::string scheme = AsciiLower(uri.substr(0, colon));
        for (char c : scheme)
            if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '-'
                    || c == '.'))
                return {};
        return scheme;
    }

} // namespace

std::string NoProgramForLinksText(std::string_view scheme)
{
    // "Не задана программа для ссылок "
    return RussianUI ? "\xCD\xE5 \xE7\xE0\xE4\xE0\xED\xE0 \xEF\xF0\xEE\xE3\xF0\xE0\xEC\xEC\xE0 "
                       "\xE4\xEB\xFF \xF1\xF1\xFB\xEB\xEE\xEA "
            + std::string(scheme)
                     : "No application is set to open " + std::string(scheme) + " links";
}

bool t_freedesktop::OpenRequest(std::string_view request)
{
    const std::string uri = RequestToUri(request);
    return LaunchDefault(uri, [&uri] { return NoProgramForLinksText(UriScheme(uri)); });
}

bool t_freedesktop::OpenFile(const std::string &path)
{
    // The path's own bytes make the URI: names that are not UTF-8 (or hold
    // letters Windows-1251 lacks) still name the file.
    const t_gio *gio = Gio();
    if (gio == nullptr) {
        SetLastOSErrorText("The file could not be opened: GIO is not installed");
        return false;
    }
    t_gptr<GFile> file(gio->FileForPath(path.c_str()));
    char *fileUri = gio->FileUri(file.get());
    const std::string uri = fileUri;
    gio->Free(fileUri);
    return LaunchDefault(uri, [] {
        // "Не задана программа для файлов этого типа"
        return std::string(RussianUI
                ? "\xCD\xE5 \xE7\xE0\xE4\xE0\xED\xE0 \xEF\xF0\xEE\xE3\xF0\xE0\xEC\xEC\xE0 "
                  "\xE4\xEB\xFF \xF4\xE0\xE9\xEB\xEE\xE2 \xFD\xF2\xEE\xE3\xEE \xF2\xE8\xEF\xE0"
                : "No application is set to open files of this type");
    });
}

} // namespace quillet
