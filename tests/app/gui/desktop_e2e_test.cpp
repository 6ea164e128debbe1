// The real desktop path without a browser: GIO finds a recording script as
// the default program for HTML files, http and mailto in a temporary
// XDG_DATA_HOME / XDG_CONFIG_HOME; the trash is GIO's own in a temporary
// home. GLib
// reads those folders once a process, so each case runs in a child process of
// this program with its own environment.

#include "app/error_box.h"
#include "app/gui/main_form.h"
#include "app/loaded_file.h"
#include "app/message_commands.h"
#include "app/startup_values.h"
#include "app/temp_copy.h"
#include "platform/cp1251.h"
#include "support/answering_sink.h"
#include "support/file_text.h"
#include "support/view_items.h"
#include "view/gui/text_edit.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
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

// How a child runs: its desktop registered or not; for the trash cases, a
// fresh HOME without ~/.local/share and no XDG_DATA_HOME, so that GIO finds
// the home trash where a new user's would be; prepare lays out more under
// root; wrapper is the command the child runs under.
struct t_childrun {
    bool Registered = false;
    bool FreshHome = false;
    std::function<void(const std::string &root)> Prepare;
    std::function<QStringList(const std::string &root)> Wrapper;
};

// Runs the test called name of this program in a child with the desktop
// under a fresh root, in an empty working folder root/cwd that must stay
// empty.
void RunChild(const std::string &name, const t_childrun &run)
{
    std::string pattern = ::testing::TempDir() + "e2e.XXXXXX";
    const std::string root = ::mkdtemp(pattern.data());
    MakeDesktop(root, run.Registered);
    fs::create_directory(root + "/cwd");
    if (run.Prepare)
        run.Prepare(root);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const auto q = [](const std::string &s) { return QString::fromStdString(s); };
    env.insert("QUILLET_E2E_ROOT", q(root));
    env.insert("HOME", q(root + "/home"));
    if (run.FreshHome)
        env.remove("XDG_DATA_HOME");
    else
        env.insert("XDG_DATA_HOME", q(root + "/data"));
    env.insert("XDG_CONFIG_HOME", q(root + "/config"));
    env.insert("XDG_RUNTIME_DIR", q(root + "/run"));
    env.insert("XDG_CACHE_HOME", q(root + "/cache"));
    // The system's folders only for shared-mime-info, which says an .html
    // file is text/html; without the registration there is nothing at all.
    env.insert("XDG_DATA_DIRS", run.Registered ? QStringLiteral("/usr/share") : q(root + "/empty"));
    env.insert("XDG_CONFIG_DIRS", q(root + "/empty"));
    env.insert("GIO_USE_VFS", "local");
    env.remove("DBUS_SESSION_BUS_ADDRESS");
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.setWorkingDirectory(q(root + "/cwd"));
    QStringList command { QCoreApplication::applicationFilePath(),
        QStringLiteral("--gtest_filter=GioEndToEndChild.") + q(name) };
    if (run.Wrapper)
        command = run.Wrapper(root) + command;
    child.start(command.takeFirst(), command);
    ASSERT_TRUE(child.waitForFinished(60000)) << "the child hangs";
    const QByteArray output = child.readAll();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test") || output.contains("[  SKIPPED ] 1 test"))
        << output.toStdString();
    if (output.contains("[  SKIPPED ] 1 test"))
        std::cout << output.toStdString();
    EXPECT_TRUE(fs::is_empty(root + "/cwd")) << "the working folder was written";
    // A read-only bind leaves nothing behind; what the child made is ours.
    fs::permissions(root, fs::perms::owner_all, fs::perm_options::add);
    std::error_code ignored;
    for (const auto &entry : fs::recursive_directory_iterator(root, ignored))
        if (entry.is_directory(ignored))
            fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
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

// The files in folder, as paths.
std::vector<std::string> CopiesIn(const std::string &folder)
{
    std::vector<std::string> paths;
    std::error_code ignored;
    for (const auto &entry : fs::directory_iterator(folder, ignored))
        paths.push_back(entry.path().string());
    std::sort(paths.begin(), paths.end());
    return paths;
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
    t_childrun run;
    run.Registered = true;
    RunChild("WithHandlers", run);
}

TEST(GioEndToEnd, WithoutAHandlerTheErrorBoxSaysWhichProgramIsMissing)
{
    RunChild("WithoutHandlers", {});
}

TEST(GioTrash, AFreshHomeGetsItsTrashAndRefusalsKeepTheFile)
{
    t_childrun run;
    run.FreshHome = true;
    RunChild("Trash", run);
}

TEST(GioTrash, DeleteFromThePopupFillsANewUsersTrashAndNothingElse)
{
    t_childrun run;
    run.FreshHome = true;
    RunChild("PopupDelete", run);
}

// The trash's info folder cannot be written: for a user without write
// access by its mode; for root, who passes any mode, by a read-only bind
// mount in a mount namespace of the child's own (unshare -rm).
TEST(GioTrash, AnInfoFolderThatCannotBeWrittenRefusesAtOnce)
{
    t_childrun run;
    run.FreshHome = true;
    run.Prepare = [](const std::string &root) {
        const std::string info = root + "/home/.local/share/Trash/info";
        fs::create_directories(info);
        fs::create_directories(root + "/home/.local/share/Trash/files");
        if (::geteuid() != 0)
            fs::permissions(info, fs::perms::owner_read | fs::perms::owner_exec);
    };
    if (::geteuid() == 0) {
        if (QProcess::execute(QStringLiteral("unshare"), { "-rm", "true" }) != 0)
            GTEST_SKIP() << "root, and no mount namespace to make the info folder read-only";
        run.Wrapper = [](const std::string &root) {
            const QString info = QString::fromStdString(root + "/home/.local/share/Trash/info");
            return QStringList { "unshare", "-rm", "sh", "-c",
                "mount --bind \"$0\" \"$0\" && mount -o remount,bind,ro \"$0\" && exec \"$@\"",
                info };
        };
    }
    RunChild("ReadOnlyInfo", run);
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
    std::vector<std::string> lines = Recorded(root, 3);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "http://www.example.ru");
    EXPECT_EQ(lines[1], "mailto:desk@example.org?subject=Re:%20");
    const std::vector<std::string> copies = CopiesIn(root + "/run/quillet");
    ASSERT_EQ(copies.size(), 1u);
    const std::string copy = copies[0];
    EXPECT_TRUE(NamesFile(lines[2], copy, "file://" + copy)) << lines[2];
    const std::string bytes = ReadAll(copy);
    EXPECT_EQ(bytes.rfind("\xEF\xBB\xBF" + std::string(kHtmlCopyPolicy), 0), 0u);
    struct stat st { };
    ASSERT_EQ(::stat((root + "/run/quillet").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // The second open takes a fresh name; the first copy stays for whoever
    // reads it.
    items = view.PreparePopupMenu().actions();
    items[0]->trigger();
    lines = Recorded(root, 4);
    ASSERT_EQ(lines.size(), 4u);
    const std::vector<std::string> both = CopiesIn(root + "/run/quillet");
    ASSERT_EQ(both.size(), 2u);
    const std::string second = both[0] == copy ? both[1] : both[0];
    EXPECT_TRUE(NamesFile(lines[3], second, "file://" + second)) << lines[3];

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
    DoubleClick(*form->TextEdit1, ikMail);
    DoubleClick(*form->TextEdit1, ikPlain); // the HTML copy
    ASSERT_EQ(sink.Messages.size(), 3u);
    EXPECT_EQ(sink.Messages[0], "No application is set to open http links");
    EXPECT_EQ(sink.Messages[1], "No application is set to open mailto links");
    const std::vector<std::string> copies = CopiesIn(root + "/run/quillet");
    ASSERT_EQ(copies.size(), 1u);
    std::cout << "The HTML copy's box: " << Cp1251ToUtf8(sink.Messages[2]) << "\n";
    EXPECT_EQ(sink.Messages[2].rfind("The HTML version could not be opened: ", 0), 0u)
        << sink.Messages[2];
    EXPECT_TRUE(sink.Messages[2].ends_with(". The copy is at " + copies[0])) << sink.Messages[2];
    EXPECT_FALSE(fs::exists(root + "/record.txt"));
}

// A message file at path, kept as loaded.
t_loadedfile MessageAt(const std::string &path, const char *text = "message")
{
    std::ofstream(path) << text;
    return KeepLoadedFile(path);
}

void ChildTrash()
{
    const std::string root = ChildRoot();
    const std::string trash = root + "/home/.local/share/Trash";
    ASSERT_FALSE(fs::exists(root + "/home/.local")) << "a new user's home";
    t_answeringsink sink;
    const t_servicescope sinkScope(ErrorSinkSlot, sink);
    const std::string work = root + "/work";
    fs::create_directory(work);

    // No ~/.local/share: the home trash is made, the file moves there.
    const t_loadedfile plain = MessageAt(work + "/plain.eml");
    EXPECT_TRUE(DeleteLoadedFile(plain));
    EXPECT_FALSE(fs::exists(plain.Path));
    EXPECT_TRUE(fs::exists(trash + "/files/plain.eml"));
    EXPECT_TRUE(fs::exists(trash + "/info/plain.eml.trashinfo"));

    // A name whose bytes are not UTF-8 beside its U+FFFD twin.
    const t_loadedfile raw = MessageAt(work + "/m\xFF.eml", "raw");
    MessageAt(work + "/m\xEF\xBF\xBD.eml", "twin");
    EXPECT_TRUE(DeleteLoadedFile(raw));
    EXPECT_EQ(ReadAll(trash + "/files/m\xFF.eml"), "raw");
    EXPECT_EQ(ReadAll(work + "/m\xEF\xBF\xBD.eml"), "twin");

    // 246 bytes: no room for the info file's name. The trash refuses at once,
    // the file stays, the box gives GIO's reason.
    const t_loadedfile longName = MessageAt(work + "/" + std::string(242, 'a') + ".eml");
    EXPECT_FALSE(DeleteLoadedFile(longName));
    EXPECT_TRUE(fs::exists(longName.Path));
    ASSERT_EQ(sink.Messages.size(), 1u);
    std::cout << "A long name: " << sink.Messages[0] << "\n";
    EXPECT_EQ(
        sink.Messages[0].rfind("Cannot move file \"" + longName.Path + "\" to the trash. ", 0), 0u);
    EXPECT_NE(sink.Messages[0].find("too long"), std::string::npos);

    // Replaced since it was loaded: nothing moves.
    sink.Messages.clear();
    const t_loadedfile replaced = MessageAt(work + "/replaced.eml");
    std::ofstream(work + "/new.eml") << "new";
    fs::rename(work + "/new.eml", replaced.Path);
    EXPECT_FALSE(DeleteLoadedFile(replaced));
    EXPECT_EQ(ReadAll(replaced.Path), "new");
    EXPECT_EQ(sink.Messages.size(), 1u);
    EXPECT_FALSE(fs::exists(trash + "/files/replaced.eml"));

    // A volume GIO keeps no trash on (/dev/shm): asked; "No" keeps it.
    sink.Messages.clear();
    const std::string shm = "/dev/shm/quillet-trash-test-" + std::to_string(::getpid()) + ".eml";
    std::ofstream probe(shm);
    if (probe) {
        probe.close();
        const t_loadedfile other = KeepLoadedFile(shm);
        sink.Answer = false;
        EXPECT_FALSE(DeleteLoadedFile(other));
        EXPECT_TRUE(fs::exists(shm));
        EXPECT_EQ(sink.Questions.size(), 1u) << (sink.Messages.empty() ? "" : sink.Messages[0]);
        sink.Answer = true;
        EXPECT_TRUE(DeleteLoadedFile(other));
        EXPECT_FALSE(fs::exists(shm));
        EXPECT_FALSE(fs::exists("/dev/shm/.Trash-" + std::to_string(::geteuid())));
        fs::remove(shm);
    }
    EXPECT_TRUE(sink.Messages.empty());
    std::vector<std::string> inTrash;
    for (const auto &entry : fs::directory_iterator(trash + "/files"))
        inTrash.push_back(entry.path().filename().string());
    std::sort(inTrash.begin(), inTrash.end());
    EXPECT_EQ(inTrash, (std::vector<std::string> { "m\xFF.eml", "plain.eml" }));
}

void ChildReadOnlyInfo()
{
    const std::string root = ChildRoot();
    const std::string trash = root + "/home/.local/share/Trash";
    // As root, only a read-only mount stops the write; see that it does.
    if (::access((trash + "/info").c_str(), W_OK) == 0 && ::geteuid() == 0)
        GTEST_SKIP() << "the info folder can be written";
    t_answeringsink sink;
    const t_servicescope sinkScope(ErrorSinkSlot, sink);
    const t_loadedfile file = MessageAt(root + "/message.eml");
    EXPECT_FALSE(DeleteLoadedFile(file));
    EXPECT_TRUE(fs::exists(file.Path));
    ASSERT_EQ(sink.Messages.size(), 1u);
    std::cout << "An info folder that cannot be written: " << sink.Messages[0] << "\n";
    EXPECT_TRUE(sink.Messages[0].find("Read-only file system") != std::string::npos
        || sink.Messages[0].find("Permission denied") != std::string::npos)
        << sink.Messages[0];
    EXPECT_TRUE(fs::is_empty(trash + "/files"));
    EXPECT_TRUE(sink.Questions.empty());
}

// "Удалить" from the window's popup, as a new user meets it: a plain name and
// one whose bytes are not UTF-8 go into ~/.local/share/Trash/files.
void ChildPopupDelete()
{
    const std::string root = ChildRoot();
    t_answeringsink sink;
    const t_servicescope sinkScope(ErrorSinkSlot, sink);
    for (const std::string name : { "plain.eml", "m\xFF\xFE.eml" }) {
        SCOPED_TRACE(name);
        MessageFileName = root + "/" + name;
        fs::copy_file(std::string(QUILLET_TEST_DATA) + "/commands/commands.eml", MessageFileName);
        auto form = std::make_unique<TForm1>();
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        QAction *remove = nullptr;
        for (QAction *item : form->TextEdit1->PreparePopupMenu().actions())
            if (item->text() == QString::fromUtf8("Удалить"))
                remove = item;
        ASSERT_NE(remove, nullptr);
        ASSERT_TRUE(remove->isEnabled());
        remove->trigger();
        EXPECT_FALSE(fs::exists(MessageFileName));
        EXPECT_TRUE(fs::exists(root + "/home/.local/share/Trash/files/" + name));
        EXPECT_FALSE(form->isVisible());
    }
    EXPECT_TRUE(sink.Messages.empty()) << sink.Messages.front();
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
             std::pair { "WithoutHandlers", &ChildWithoutHandlers },
             std::pair { "Trash", &ChildTrash }, std::pair { "ReadOnlyInfo", &ChildReadOnlyInfo },
             std::pair { "PopupDelete", &ChildPopupDelete } }) {
        ::testing::RegisterTest("GioEndToEndChild", name, nullptr, nullptr, __FILE__, __LINE__,
            [body = body]() -> ::testing::Test * { return new t_childcase(body); });
    }
    return true;
}();

} // namespace
