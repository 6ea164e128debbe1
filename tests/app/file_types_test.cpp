/*
 * Checks icon lookup, default program names, mail composing and type descriptions against a fake
 * desktop instead of the real one. The tests fill the fake's tables, call a function and compare
 * the result, or read back what the fake recorded in Asked and Opened. The fixture puts the fake
 * into DesktopSlot for the length of a test, which is how the functions reach it.
 */
#include "app/file_types.h"

#include "app/error_box.h"
#include "app/mail_request.h"
#include "platform/message_error.h"
#include "support/fake_desktop.h"

#include <gtest/gtest.h>

using namespace quillet;
using quillet::test::t_fakedesktop;

namespace {

class FileTypes : public ::testing::Test {
protected:
    t_fakedesktop m_desktop;
    // Declared after m_desktop, so the scope ends before the desktop it refers to is destroyed.
    t_servicescope<t_desktop> m_desktopScope { DesktopSlot, m_desktop };
};

class t_capturesink final : public t_errorsink {
public:
    void ShowError(std::string_view, std::string_view message) override
    {
        Messages.emplace_back(message);
    }
    std::vector<std::string> Messages;
};

} // namespace

TEST_F(FileTypes, IconChoiceFallsBackToGenericAndTxtIcons)
{
    // SourceOf gives a position in this list, so below 0 is the generic icon, 1 text-plain and 2
    // application-pdf.
    m_desktop.IconSources = { std::string(kGenericDocumentIcon), "text-plain", "application-pdf" };
    m_desktop.Classes = { { ".txt", "text/plain" }, { ".pdf", "application/pdf" },
        { ".bad", "x/bad" }, { ".odd", "x/odd" }, { ".neg", "x/neg" } };
    m_desktop.DefaultIcons = { { "text/plain", "text-plain" },
        { "application/pdf", " \"application-pdf\" ,,3" }, { "x/bad", "missing-icon" },
        { "x/odd", "src,abc" }, { "x/neg", "src, -7" } };

    EXPECT_EQ(t_fakedesktop::SourceOf(FileTypeIcon(".PDF")), 2)
        << "extension lowered, source trimmed";
    EXPECT_EQ(m_desktop.Asked.back(), "application-pdf#3");
    EXPECT_EQ(t_fakedesktop::SourceOf(FileTypeIcon(".unknown")), 0)
        << "no key: generic document icon";
    EXPECT_EQ(t_fakedesktop::SourceOf(FileTypeIcon(".bad")), 1)
        << "icon not loadable: the .txt icon";
    m_desktop.DefaultIcons.erase("x/bad");
    EXPECT_EQ(t_fakedesktop::SourceOf(FileTypeIcon(".bad")), 1) << "no DefaultIcon: the .txt icon";
    (void)FileTypeIcon(".neg");
    // src is not among the sources, so the .txt icon was asked for afterwards and the wanted
    // request is the last but one.
    EXPECT_EQ(m_desktop.Asked[m_desktop.Asked.size() - 2], "src#-7")
        << "blanks before the index allowed";
    try {
        (void)FileTypeIcon(".odd");
        FAIL() << "a non-numeric index must raise";
    } catch (const t_messageerror &e) {
        EXPECT_STREQ(e.what(), "'abc' is not a valid integer value");
    }
    // When .txt itself gives nothing there is no icon.
    m_desktop.IconSources = {};
    EXPECT_EQ(FileTypeIcon(".bad"), nullptr);
    EXPECT_EQ(FileTypeIcon(".txt"), nullptr);
}

TEST_F(FileTypes, ExtractSmallIconTreatsDesktopErrorsAsNoIcon)
{
    EXPECT_EQ(ExtractSmallIcon("throws", 0), nullptr);
}

TEST_F(FileTypes, DefaultClientNamePrefersTheUserThenTheSystem)
{
    EXPECT_EQ(GetDefaultBrowserName(), "");
    m_desktop.SystemClients["startmenuinternet"] = "firefox.desktop";
    EXPECT_EQ(GetDefaultBrowserName(), "firefox.desktop") << "unknown client keeps its key";
    m_desktop.ClientNames["firefox.desktop"] = "Firefox";
    EXPECT_EQ(GetDefaultBrowserName(), "Firefox");
    // The user's choice wins over the system's, and its empty name is returned as it is, with no
    // fallback to the key or to Firefox.
    m_desktop.UserClients["startmenuinternet"] = "chromium.desktop";
    m_desktop.ClientNames["chromium.desktop"] = "";
    EXPECT_EQ(GetDefaultBrowserName(), "") << "a known client may have an empty name";
}

TEST_F(FileTypes, ComposeMailHandsTheRequestAndReportsFailure)
{
    t_capturesink sink;
    const t_servicescope sinkScope(ErrorSinkSlot, sink);
    // Only the address in angle brackets goes into the link, and & becomes %26 so that it does not
    // end the subject.
    EXPECT_TRUE(ComposeMail("Sales Desk <desk_box>", "a&b"));
    EXPECT_EQ(m_desktop.Opened.back(), "mailto:desk_box?subject=a%26b");
    m_desktop.OpenFails = true;
    EXPECT_FALSE(ComposeMail("x@y.zz", "s"));
    EXPECT_EQ(
        sink.Messages, (std::vector<std::string> { "No application is registered for mailto" }));
}

TEST_F(FileTypes, DescriptionIsCutTo80Characters)
{
    m_desktop.Classes["*.long"] = std::string(100, 'd');
    EXPECT_EQ(FileTypeDescription("*.long"), std::string(80, 'd'));
}
