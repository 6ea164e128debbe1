#include "app/file_types.h"
#include "app/qt/desktop_freedesktop.h"
#include "platform/icon_handle.h"

#include <gtest/gtest.h>

#include <QGuiApplication>

using namespace quillet;

namespace {

QGuiApplication &App()
{
    static int argc = 1;
    static char name[] = "test";
    static char *argv[] = { name, nullptr };
    static QGuiApplication app(argc, argv);
    return app;
}

} // namespace

TEST(Freedesktop, FileTypesComeFromSharedMimeInfoAndIconsFromTheTheme)
{
    App();
    t_freedesktop desktop;
    t_desktop *previous = SetDesktop(&desktop);
    EXPECT_EQ(desktop.ExtensionClass(".pdf").value_or(""), "application/pdf");
    EXPECT_FALSE(desktop.ExtensionClass(".zz-no-such-type").has_value());
    EXPECT_FALSE(FileTypeDescription("*.pdf").empty());
    const auto pdf = FileTypeIcon(".pdf");
    ASSERT_NE(pdf, nullptr);
    EXPECT_EQ(pdf->Color.Height, 16);
    // An unknown extension still gets an icon: the generic document one.
    EXPECT_NE(FileTypeIcon(".zz-no-such-type"), nullptr);
    SetDesktop(previous);
}

TEST(Freedesktop, RequestsBecomeUris)
{
    EXPECT_EQ(RequestToUri("mailto:Sales Desk <desk_box>?subject=a%26b"),
        "mailto:Sales%20Desk%20%3Cdesk_box%3E?subject=a%26b");
    EXPECT_EQ(RequestToUri("http://x.ru/\xcf"), "http://x.ru/%D0%9F"); // Windows-1251 П as UTF-8
}
