// The real desktop path without a browser: GIO finds a recording script as
// the default program for HTML files, http and mailto in a temporary
// XDG_DATA_HOME / XDG_CONFIG_HOME; the trash is a temporary one too. GLib
// reads those folders once a process, so each case runs in a child process of
// this program with its own environment.

#include "app/error_box.h"
#include "app/gui/main_form.h"
#include "app/message_commands.h"
#include "app/startup_values.h"
#include "app/temp_copy.h"
#include "platform/cp1251.h"
#include "support/file_text.h"
#include "support/view_items.h"
#include "view/gui/text_edit.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace quillet;
using namespace quillet::test;
namespace fs = std::filesystem;

namespace {

std::vector<std::string> Lines(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

class t_recordingsink final : public t_errorsink {
public:
    void ShowError(std::string_view, std::string_view message) override
    {
        Messages.emplace_back(message);
    }
    std::vector<std::string> Messages;
};

// The root folder of a child run, empty in the parent.
std::string ChildRoot()
{
    const char *root = std::getenv("QUILLET_E2E_ROOT");
    return root != nullptr ? std::string(root) : std::string();
}

// Lays out a desktop under root: the recording script, its desktop entry
// and, when registered, the defaults naming it.
void MakeDesktop(const std::string &root, bool registered)
{
    for (const char *dir : { "data/applications", "config", "run", "empty", "home" })
        fs::create_directories(root + "/" + dir);
    fs::permissions(root + "/run", fs::perms::owner_all);
    const std::string script = root + "/record.sh";
    std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" << root << "/record.txt'\n";
    fs::permissions(script, fs::perms::owner_all);
    if (!registered)
        return;
    std::ofstream(root + "/data/applications/recorder.desktop")
        << "[Desktop Entry]\nType=Application\nName=Recorder Browser\nExec=" << script
        << " %u\nMimeType=text/html;x-scheme-handler/http;x-scheme-handler/https;"
           "x-scheme-handler/mailto;\n";
    std::ofstream(root + "/config/mimeapps.list")
        << "[Default Applications]\ntext/html=recorder.desktop\n"
           "x-scheme-handler/http=recorder.desktop\nx-scheme-handler/https=recorder.desktop\n"
           "x-scheme-handler/mailto=recorder.desktop\n";
}

// Runs the test called name of this program in a child with the desktop
// under a fresh root; returns the child's report.
void RunChild(const std::string &name, bool registered)
{
    std::string pattern = ::testing::TempDir() + "e2e.XXXXXX";
    const std::string root = ::mkdtemp(pattern.data());
    MakeDesktop(root, registered);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const auto q = [](const std::string &s) { return QString::fromStdString(s); };
    env.insert("QUILLET_E2E_ROOT", q(root));
    env.insert("HOME", q(root + "/home"));
    env.insert("XDG_DATA_HOME", q(root + "/data"));
    env.insert("XDG_CONFIG_HOME", q(root + "/config"));
    env.insert("XDG_RUNTIME_DIR", q(root + "/run"));
    env.insert("XDG_CACHE_HOME", q(root + "/cache"));
    // The system's folders only for shared-mime-info, which says an .html
    // file is text/html; without the registration there is nothing at all.
    env.insert("XDG_DATA_DIRS", registered ? QStringLiteral("/usr/share") : q(root + "/empty"));
    env.insert("XDG_CONFIG_DIRS", q(root + "/empty"));
    env.insert("GIO_USE_VFS", "local");
    env.remove("DBUS_SESSION_BUS_ADDRESS");
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
        { QStringLiteral("--gtest_filter=GioEndToEndChild.") + q(name) });
    ASSERT_TRUE(child.waitForFinished(60000));
    const QByteArray output = child.readAll();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
    fs::remove_all(root);
}

void DoubleClick(TTextEdit &view, t_itemkind kind, std::string_view text = {})
{
    const std::optional<QPoint> at = ItemCentre(view, kind, text);
    ASSERT_TRUE(at.has_value()) << "no item of kind " << int(kind);
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, *at);
}

// What the script has recorded, once it holds n lines (GIO starts it and
// does not wait for it).
std::vector<std::string> Recorded(const std::string &root, std::size_t n)
{
    std::vector<std::string> lines;
    (void)QTest::qWaitFor(
        [&] {
            lines = Lines(ReadAll(root + "/record.txt"));
            return lines.size() >= n;
        },
        10000);
    return lines;
}

// GIO hands a local file to a "%u" program as its path or as its file URI.
bool NamesFile(const std::string &line, const std::string &path, const std::string &uri)
{
    return line == path || line == uri;
}

std::unique_ptr<TForm1> ShowMessage(const std::string &root)
{
    MessageFileName = root + "/message.eml";
    fs::copy_file(std::string(QUILLET_TEST_DATA) + "/commands/commands.eml", MessageFileName);
    auto form = std::make_unique<TForm1>();
    form->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    return form;
}

TEST(GioEndToEnd, LinksMailAndTheHtmlCopyReachTheDefaultPrograms)
{
    RunChild("WithHandlers", true);
}

TEST(GioEndToEnd, WithoutAHandlerTheErrorBoxShowsGiosReason)
{
    RunChild("WithoutHandlers", false);
}

void ChildWithHandlers()
{
    const std::string root = ChildRoot();
    t_recordingsink sink;
    const t_servicescope sinkScope(ErrorSinkSlot, sink);
    auto form = ShowMessage(root);
    TTextEdit &view = *form->TextEdit1;
    ASSERT_TRUE(form->BrowserKnown);
    // The popup's open command carries the entry's name.
    QList<QAction *> items = view.PreparePopupMenu().actions();
    ASSERT_GE(items.size(), 3);
    EXPECT_EQ(items[0]->text(), QString::fromUtf8("Открыть в Recorder Browser"));

    DoubleClick(view, ikUrl, "www.");
    DoubleClick(view, ikMail);
    DoubleClick(view, ikPlain); // the subject line
    const std::string copy = root + "/run/quillet/html_message.html";
    std::vector<std::string> lines = Recorded(root, 3);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "http://www.example.ru");
    EXPECT_EQ(lines[1], "mailto:desk@example.org?subject=Re:%20");
    EXPECT_TRUE(NamesFile(lines[2], copy, "file://" + copy)) << lines[2];
    const std::string bytes = ReadAll(copy);
    EXPECT_EQ(bytes.rfind("\xEF\xBB\xBF" + std::string(kHtmlCopyPolicy), 0), 0u);
    struct stat st { };
    ASSERT_EQ(::stat((root + "/run/quillet").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // The first copy cannot be replaced: the second is '[1]'.
    fs::remove(copy);
    fs::create_directory(copy);
    items = view.PreparePopupMenu().actions();
    items[0]->trigger();
    lines = Recorded(root, 4);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_TRUE(NamesFile(lines[3], root + "/run/quillet/html_message[1].html",
        "file://" + root + "/run/quillet/html_message%5B1%5D.html"))
        << lines[3];

    // The reply: the sender and the Cyrillic subject, byte for byte.
    items[1]->trigger();
    lines = Recorded(root, 5);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[4],
        "mailto:anna@example.ru?subject=Re:%20"
        "%D0%9E%D1%82%D1%87%D1%91%D1%82%20%26%20%D0%BF%D0%BB%D0%B0%D0%BD");

    // "Delete" moves the file into the trash of XDG_DATA_HOME and closes.
    items[2]->trigger();
    EXPECT_FALSE(fs::exists(MessageFileName));
    EXPECT_TRUE(fs::exists(root + "/data/Trash/files/message.eml"));
    EXPECT_TRUE(fs::exists(root + "/data/Trash/info/message.eml.trashinfo"));
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(sink.Messages.empty()) << sink.Messages.front();
}

void ChildWithoutHandlers()
{
    const std::string root = ChildRoot();
    t_recordingsink sink;
    const t_servicescope sinkScope(ErrorSinkSlot, sink);
    auto form = ShowMessage(root);
    EXPECT_FALSE(form->BrowserKnown) << "no browser, no open command";
    DoubleClick(*form->TextEdit1, ikUrl, "http://");
    ASSERT_EQ(sink.Messages.size(), 1u);
    std::cout << "GIO's reason: " << Cp1251ToUtf8(sink.Messages[0]) << "\n";
    EXPECT_FALSE(sink.Messages[0].empty());
    EXPECT_EQ(sink.Messages[0].find("could not be opened"), std::string::npos)
        << "GIO's own reason: " << sink.Messages[0];
    EXPECT_FALSE(fs::exists(root + "/record.txt"));
}

// The children's cases exist only in a child, so that the test list of the
// program holds the two cases above alone.
class t_childcase final : public ::testing::Test {
public:
    explicit t_childcase(void (*body)())
        : m_body(body)
    {
    }
    void TestBody() override { m_body(); }

private:
    void (*m_body)();
};

const bool g_childCases = [] {
    if (ChildRoot().empty())
        return false;
    for (const auto &[name, body] : { std::pair { "WithHandlers", &ChildWithHandlers },
             std::pair { "WithoutHandlers", &ChildWithoutHandlers } }) {
        ::testing::RegisterTest("GioEndToEndChild", name, nullptr, nullptr, __FILE__, __LINE__,
            [body = body]() -> ::testing::Test * { return new t_childcase(body); });
    }
    return true;
}();

} // namespace
