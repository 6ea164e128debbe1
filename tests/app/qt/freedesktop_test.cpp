/*
 * Checks what the freedesktop desktop service answers about file types, icons and link texts. Many
 * expected answers come from the MIME database and the icon theme installed on the machine, so the
 * tests need both. The first two tests hold a t_servicescope on DesktopSlot while they call free
 * functions such as FileTypeIcon; others ask a t_freedesktop object directly.
 */
#include "app/file_types.h"
#include "app/qt/desktop_freedesktop.h"
#include "platform/cp1251.h"
#include "platform/desktop_values.h"
#include "platform/icon_handle.h"
#include "platform/qt/theme_icons.h"

#include <QLocale>

#include <gtest/gtest.h>

using namespace quillet;

TEST(Freedesktop, FileTypesComeFromSharedMimeInfoAndIconsFromTheTheme)
{
    // Declared before the scope: locals are destroyed in reverse order, so the slot is released
    // while the desktop still exists.
    t_freedesktop desktop;
    const t_servicescope desktopScope(DesktopSlot, desktop);
    // Read ahead as the viewer does at its start: the answers are the same.
    desktop.Prepare();
    EXPECT_EQ(desktop.ExtensionClass(".pdf").value_or(""), "application/pdf");
    EXPECT_FALSE(desktop.ExtensionClass(".zz-no-such-type").has_value());
    EXPECT_FALSE(FileTypeDescription("*.pdf").empty());
    const auto pdf = FileTypeIcon(".pdf");
    ASSERT_NE(pdf, nullptr);
    EXPECT_EQ(pdf->Color.Height, 16);
    // An unknown extension still gets an icon: the generic document one.
    EXPECT_NE(FileTypeIcon(".zz-no-such-type"), nullptr);
}

TEST(Freedesktop, LeftOutIconsAreBlankAndTheTypesStayTheSame)
{
    // The callback holds a reference to this flag, so the flag must be declared before the desktop
    // and outlive it.
    bool guiStarted = false;
    t_freedesktop desktop([&guiStarted] { guiStarted = true; });
    const t_servicescope desktopScope(DesktopSlot, desktop);
    desktop.Prepare();
    EXPECT_EQ(desktop.ExtensionClass(".pdf").value_or(""), "application/pdf");
    EXPECT_EQ(desktop.ClassDefaultIcon("application/pdf").value_or(""), "application-pdf");
    for (const char *extension : { ".pdf", ".zz-no-such-type" }) {
        const auto icon = FileTypeIcon(extension);
        ASSERT_NE(icon, nullptr) << extension;
        EXPECT_EQ(icon->Color.Width, 16) << extension;
        EXPECT_EQ(icon->Color.Height, 16) << extension;
        EXPECT_EQ(icon->Composite().Pixels, std::vector<t_pixel>(16 * 16, 0)) << extension;
    }
    EXPECT_FALSE(guiStarted) << "no icon theme was needed";
}

TEST(Freedesktop, RequestsBecomeUris)
{
    // The spaces and angle brackets are escaped, but the %26 already there stays as it is;
    // escaping it again would give %2526 and change the subject.
    EXPECT_EQ(RequestToUri("mailto:Sales Desk <desk_box>?subject=a%26b"),
        "mailto:Sales%20Desk%20%3Cdesk_box%3E?subject=a%26b");
    EXPECT_EQ(RequestToUri("http://x.ru/\xcf"), "http://x.ru/%D0%9F"); // Windows-1251 П as UTF-8
}

TEST(Freedesktop, AMissingProgramIsNamedByItsKind)
{
    EXPECT_EQ(NoProgramForLinksText("https"), "No application is set to open https links");
    RussianUI = true;
    EXPECT_EQ(
        Cp1251ToUtf8(NoProgramForLinksText("mailto")), "Не задана программа для ссылок mailto");
    RussianUI = false;
}

TEST(Freedesktop, TypeDescriptionsFollowTheUsersLanguage)
{
    t_freedesktop desktop;
    // A default-constructed QLocale copies the current default, which is put back before the
    // checks run.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    const std::string russian = desktop.TypeDescription("*.eml");
    // The same object is asked again, so an answer kept from the Russian call would fail the
    // English check.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const std::string english = desktop.TypeDescription("*.eml");
    QLocale::setDefault(saved);
    EXPECT_EQ(Cp1251ToUtf8(russian), "Почтовое сообщение");
    EXPECT_EQ(english, "email message");
}

TEST(Freedesktop, ItemsOfTheInfoPanelHaveTypeNamesAndLargeIcons)
{
    t_freedesktop desktop;
    const std::string folder = ::testing::TempDir();
    EXPECT_FALSE(FileItemTypeName(folder).empty());
    const auto icon = FileItemIcon(folder, 32);
    ASSERT_NE(icon, nullptr) << "a folder icon from the theme";
    EXPECT_EQ(icon->Color.Height, 32);
}
