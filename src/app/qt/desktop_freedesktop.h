#pragma once

// The freedesktop answers to the viewer's desktop questions: file types from
// shared-mime-info (QMimeDatabase), icons from the icon theme, the default web
// browser and "open" requests through GIO. Needs a QGuiApplication.

#include "app/desktop.h"

#include <functional>

namespace quillet {

class t_freedesktop final : public t_desktop {
public:
    // Where the platform names no icon theme (offscreen, minimal desktops),
    // looks in the icons folders of $XDG_DATA_HOME and $XDG_DATA_DIRS, theme
    // Adwaita, then hicolor.
    t_freedesktop();
    // For compositions whose pictures are never painted (quillet-cat's text,
    // part list and saving), without a QGuiApplication: ExtractIcon hands out
    // a blank 16-pixel icon and ClassDefaultIcon names the type's icon, both
    // without reading the icon theme. Where the view's text can tell (an
    // icon name with a comma, read as an icon index that may be invalid), the
    // theme is asked as before, after startGui has made the QGuiApplication.
    explicit t_freedesktop(std::function<void()> startGui);

    std::optional<std::string> DefaultClientKey(std::string_view kind, bool user) override;
    std::optional<std::string> ClientDisplayName(
        std::string_view kind, std::string_view key) override;
    std::optional<std::string> ExtensionClass(std::string_view extension) override;
    std::optional<std::string> ClassDefaultIcon(std::string_view className) override;
    std::unique_ptr<t_iconhandle> ExtractIcon(std::string_view source, int index) override;
    std::string TypeDescription(std::string_view name) override;
    // Where GIO knows no program for the request's scheme, the reason says
    // so (NoProgramForLinksText).
    bool OpenRequest(std::string_view request) override;
    bool OpenFile(const std::string &path) override;
    // The freedesktop trash through GIO: the home trash for files on the home
    // volume (made when missing), the volume's own trash folder for others;
    // NoTrash where GIO finds no trash for the volume ("not supported").
    t_trashresult MoveToTrash(const std::string &path) override;
    // Loads shared-mime-info's tables and, where icons are shown, the icon
    // theme's cache (t_themeiconcache).
    void Prepare() override;

private:
    // Whether the icons are left out; the first call settles it.
    bool IconsLeftOut();
    // Makes the QGuiApplication if needed and points Qt at the icon theme.
    void UseIconTheme();

    enum class t_icons { Theme, LeftOut, Unsettled };
    t_icons m_icons = t_icons::Theme;
    bool m_themeReady = false;
    std::function<void()> m_startGui;
};

// The reason shown when no program is set for links of a scheme ("https"):
// "No application is set to open https links", in Russian under RussianUI.
[[nodiscard]] std::string NoProgramForLinksText(std::string_view scheme);

// The web address or "mailto:" request as a URI the desktop accepts: UTF-8,
// with blanks, angle brackets and non-ASCII bytes percent-encoded.
[[nodiscard]] std::string RequestToUri(std::string_view request);

} // namespace quillet
