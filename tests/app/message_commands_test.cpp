/*
 * Drives the commands of the message window (double click, popup menu, reply, delete) on real
 * files in a temporary folder, with fakes for the desktop, the file dialog and the error box. The
 * fixture installs the fakes in their service slots; Load then copies a message, fills a view from
 * it and builds the commands over a recording host. A test picks an item with Find, runs a command
 * and reads what the fakes recorded. Opened addresses pile up during a test, so later checks clear
 * them or read the last one. The tests at the end call the HTML rewriting functions directly.
 */
#include "app/message_commands.h"

#include "app/choose_message_file.h"
#include "app/error_box.h"
#include "app/message_file.h"
#include "app/message_view.h"
#include "app/temp_copy.h"
#include "dialogs/dialogs_ex.h"
#include "platform/message_error.h"
#include "support/answering_sink.h"
#include "support/fake_desktop.h"
#include "support/fake_file_dialog.h"
#include "support/file_text.h"
#include "view/text_control.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace quillet;
using namespace quillet::test;
using namespace std::string_literals;
namespace fs = std::filesystem;

namespace {

// Keeps the message of each error box and drops its title. Ask is not overridden here, so a test
// that depends on the answer to a question has to install another sink in the slot.
class t_recordingsink final : public t_errorsink {
public:
    void ShowError(std::string_view, std::string_view message) override
    {
        Messages.emplace_back(message);
    }
    std::vector<std::string> Messages;
};

// The main window as the commands see it: the fields of a composed message;
// its closings are counted.
class t_recordinghost final : public t_commandhost {
public:
    // This and the next three accessors read through Message, so a command may run only after Load
    // has set it. They return the message's current fields, which lets a test change a field and
    // see the next command follow it.
    const t_mimeparts *MimeParts() const override { return Message->MimeParts.get(); }
    bool BrowserKnown() const override { return Message->BrowserKnown; }
    const std::string &SenderText() const override { return Message->SenderText; }
    const std::string &SubjectText() const override { return Message->SubjectText; }
    // The file comes from File, not from Path: Path is only the tests' own note of where the
    // message lies, and the commands cannot see it.
    const t_loadedfile &MessageFile() const override { return File; }
    void CloseMainWindow() override { ++Closed; }
    // Not owned: it points at the fixture's m_message. Load replaces that object before it sets
    // this pointer again, so no command may run between the two steps.
    t_messageview *Message = nullptr;
    t_loadedfile File;
    std::string Path;
    int Closed = 0;
};

// The commands over the fixture message, with a fake desktop, a fake dialog
// service, a private folder of the test's own and errors recorded.
class MessageCommands : public ::testing::Test {
protected:
    // The environment and the fake desktop are prepared before Load, so whatever is looked up
    // while a message loads already finds the test's folder and its browser.
    void SetUp() override
    {
        // mkdtemp writes the unique letters over the six X in place, so it needs a writable string
        // and not a literal.
        std::string pattern = ::testing::TempDir() + "commands.XXXXXX";
        m_temp = ::mkdtemp(pattern.data());
        // The value is copied into a string before setenv runs, because the pointer from getenv
        // may no longer be valid once the variable changes.
        const char *runtime = std::getenv("XDG_RUNTIME_DIR");
        if (runtime != nullptr)
            m_savedRuntime = runtime;
        ::setenv("XDG_RUNTIME_DIR", (m_temp + "/run").c_str(), 1);
        fs::create_directory(m_temp + "/run");
        // Mode 0700 matters: PrivateTempFolder uses the runtime folder only while it is closed to
        // others, and create_directory alone leaves the mode to the umask.
        fs::permissions(m_temp + "/run", fs::perms::owner_all);
        // The handler and its display name are separate entries: the class leads to
        // browser.desktop, and that id leads to "Web", the name the popup menu shows.
        m_desktop.UserClients["startmenuinternet"] = "browser.desktop";
        m_desktop.ClientNames["browser.desktop"] = "Web";
        m_desktop.Classes["*.eml"] = "E-mail message";
        m_desktop.Classes["*.gif"] = "GIF image";
        Load("tests/data/commands/commands.eml");
    }
    // The variable is put back before the folder goes, so later tests in the process do not
    // inherit a path that no longer exists. A variable that was unset at the start is unset again,
    // not left empty.
    void TearDown() override
    {
        if (m_savedRuntime)
            ::setenv("XDG_RUNTIME_DIR", m_savedRuntime->c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
        fs::remove_all(m_temp);
    }
    // Builds message, view and commands anew from a fixture file. A test may call it again to
    // change the message; block pointers from an earlier Find are then invalid, since the old view
    // is destroyed. Records in the fakes stay.
    void Load(const std::string &fixture)
    {
        m_host.Path = m_temp + "/message.eml";
        // The commands work on a copy, so a test may delete or replace the message without
        // touching the source tree. Overwriting is allowed because SetUp has already put a message
        // at this path when a test calls Load itself.
        fs::copy_file(std::string(QUILLET_SOURCE_DIR) + "/" + fixture, m_host.Path,
            fs::copy_options::overwrite_existing);
        m_message = std::make_unique<t_messageview>();
        m_view = std::make_unique<t_textcontrol>();
        // Taken after the copy, so it stands for the file that is at the path now. A test that
        // puts another file there must take it again, or DeleteMessageFile refuses the file as
        // replaced.
        m_host.File = KeepLoadedFile(m_host.Path);
        m_message->LoadMessage(*m_view, m_host.Path);
        m_host.Message = m_message.get();
        m_commands = std::make_unique<t_messagecommands>(m_host);
    }
    // The first item of a kind whose text contains text.
    const t_block *Find(t_itemkind kind, std::string_view text = {})
    {
        // Blocks are tried in view order, and an empty text matches any block of the kind, since
        // an empty string is found at position 0. The result points into the view and is not owned
        // by the caller.
        t_blocks &blocks = m_view->Blocks();
        for (std::size_t i = 0; i < blocks.Count(); ++i) {
            const t_block &b = blocks.Item(i);
            if (b.ItemKind == kind && b.Text.find(text) != std::string::npos)
                return &b;
        }
        // This marks the test as failed but does not stop it. The caller goes on with a null item,
        // which DblClick takes as a click outside every item, so further failures may follow from
        // this one.
        ADD_FAILURE() << "no item of kind " << int(kind) << " with " << text;
        return nullptr;
    }
    // The path expected while the runtime folder is in use. It is put together by hand and not
    // asked of PrivateTempFolder, so it creates nothing and can be compared with that function's
    // result.
    std::string PrivateFolder() const { return m_temp + "/run/quillet"; }
    // The names of the copies in the private folder, sorted.
    std::vector<std::string> Copies() const
    {
        std::vector<std::string> names;
        // The folder does not exist until the first copy is written, and a directory_iterator on a
        // missing folder throws; such a folder counts as empty.
        if (fs::exists(PrivateFolder()))
            for (const auto &entry : fs::directory_iterator(PrivateFolder()))
                names.push_back(entry.path().filename().string());
        // A directory is listed in no particular order, so the names are sorted to give the same
        // result on each run.
        std::sort(names.begin(), names.end());
        return names;
    }
    // Whether path is a fresh copy of html_message.html in the private folder.
    bool IsCopyPath(const std::string &path) const
    {
        const std::string prefix = PrivateFolder() + "/html_message-";
        // Six characters for the unique part and five for ".html": "html_message-ab12CD.html"
        // fits, "html_message.html" does not. The size is checked before the last five characters
        // are taken, so the subtraction cannot go below zero.
        return path.rfind(prefix, 0) == 0 && path.size() == prefix.size() + 6 + 5
            && path.compare(path.size() - 5, 5, ".html") == 0;
    }

    std::string m_temp;
    // Empty when the variable was not set at all, which is different from being set to an empty
    // string; TearDown needs the difference.
    std::optional<std::string> m_savedRuntime;
    t_fakedesktop m_desktop;
    // Each scope is declared after the fake it installs. Members are destroyed in reverse order,
    // so the scope ends while its fake still exists; swapping the two lines would break that.
    t_servicescope<t_desktop> m_desktopScope { DesktopSlot, m_desktop };
    t_recordingsink m_sink;
    t_servicescope<t_errorsink> m_sinkScope { ErrorSinkSlot, m_sink };
    t_fakefiledialog m_dialog;
    t_servicescope<t_filedialogservice> m_dialogScope { FileDialogSlot, m_dialog };
    t_recordinghost m_host;
    std::unique_ptr<t_messageview> m_message;
    std::unique_ptr<t_textcontrol> m_view;
    // Declared last and so destroyed first, before the host, view and message it was built over.
    std::unique_ptr<t_messagecommands> m_commands;
};

TEST_F(MessageCommands, DoubleClickOnLinksAndMailAddresses)
{
    // A message that failed to load would leave nothing to find, so the test stops here with the
    // load error instead of failing on each item.
    ASSERT_TRUE(m_message->ErrorText.empty()) << m_message->ErrorText;
    m_commands->DblClick(Find(ikUrl, "www."));
    m_commands->DblClick(Find(ikUrl, "http://"));
    m_commands->DblClick(Find(ikMail, "desk@"));
    EXPECT_EQ(m_desktop.Opened,
        (std::vector<std::string> { "http://www.example.ru", "http://example.org/a",
            "mailto:desk@example.org?subject=Re:%20" }));
    EXPECT_EQ(m_dialog.Runs, 0);
}

TEST_F(MessageCommands, OnlyLinkSchemesOfLinkDetectionOpen)
{
    struct {
        const char *text;
        const char *opened;
    } rows[] = {
        { "www.example.ru", "http://www.example.ru" },
        { "WWW.Example.ru", "http://WWW.Example.ru" },
        { "https://example.org/", "https://example.org/" },
        { "ftp://example.org/f", "ftp://example.org/f" },
        { "FTPS://example.org/f", "FTPS://example.org/f" },
        { "file:///etc/passwd", "" },
        { "javascript:alert(1)", "" },
        { "/etc/passwd", "" },
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.text);
        // Without this a refused row would still find the address opened by the row before it.
        m_desktop.Opened.clear();
        OpenLink(row.text);
        EXPECT_EQ(m_desktop.Opened.empty() ? "" : m_desktop.Opened.front(), row.opened);
    }
}

// A click on no item and one on plain text take the same path: both write the HTML part to a new
// private file and open that.
TEST_F(MessageCommands, DoubleClickOnPlainTextOpensTheHtmlCopy)
{
    std::vector<std::string> opened;
    // The cast gives both elements of the braced list one type; with a bare nullptr the loop's
    // list type could not be deduced.
    for (const t_block *item : { static_cast<const t_block *>(nullptr), Find(ikPlain, "See") }) {
        m_desktop.Opened.clear();
        m_commands->DblClick(item);
        ASSERT_EQ(m_desktop.Opened.size(), 1u);
        EXPECT_TRUE(IsCopyPath(m_desktop.Opened[0])) << m_desktop.Opened[0];
        opened.push_back(m_desktop.Opened[0]);
    }
    // Two opens in a row: two copies, the first left for whoever reads it.
    EXPECT_NE(opened[0], opened[1]);
    EXPECT_TRUE(fs::exists(opened[0]));
    EXPECT_EQ(Copies().size(), 2u);
    // lstat looks at the entry itself, so a link in the folder's place would fail the S_ISDIR
    // check instead of being followed to a directory.
    struct stat st { };
    ASSERT_EQ(::lstat(PrivateFolder().c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::lstat(opened[1].c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const std::string copy = ReadAll(opened[1]);
    // The byte-order mark comes first, since browsers let it override the charset in a meta
    // element. The policy must follow directly, from offset 3.
    EXPECT_EQ(copy.substr(0, 3), "\xEF\xBB\xBF");
    EXPECT_EQ(copy.substr(3, kHtmlCopyPolicy.size()), kHtmlCopyPolicy);
    // The KOI8-R body arrives as UTF-8, whatever its meta element says.
    EXPECT_NE(
        copy.find("<p>\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82</p>"), std::string::npos);
    EXPECT_NE(copy.find("charset=\"koi8-r\""), std::string::npos) << "the HTML is kept as it is";
}

// Text kept in Windows-1251 would have lost these letters, so finding them in the copy shows that
// it is made from the decoded body and not from the view's text.
TEST_F(MessageCommands, TheHtmlCopyKeepsLettersWindows1251Lacks)
{
    // "中文 😀 Ελληνικά ñ" in UTF-8 and, for the same letters but ñ, in
    // ISO-8859-7; the view's own text keeps its Windows-1251 form.
    Load("tests/data/commands/html_utf8.eml");
    m_commands->OpenHtmlInBrowser();
    ASSERT_EQ(m_desktop.Opened.size(), 1u);
    EXPECT_NE(ReadAll(m_desktop.Opened[0])
                  .find("<p>\xE4\xB8\xAD\xE6\x96\x87 \xF0\x9F\x98\x80 "
                        "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC "
                        "\xC3\xB1</p>"),
        std::string::npos)
        << ReadAll(m_desktop.Opened[0]);
    Load("tests/data/commands/html_greek.eml");
    // Load replaces the message but not the fake desktop, so the first copy's address is still
    // recorded and would upset the count of one.
    m_desktop.Opened.clear();
    m_commands->OpenHtmlInBrowser();
    ASSERT_EQ(m_desktop.Opened.size(), 1u);
    EXPECT_NE(ReadAll(m_desktop.Opened[0])
                  .find("<p>\xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC</p>"),
        std::string::npos)
        << ReadAll(m_desktop.Opened[0]);
}

// Both ways to the HTML copy end quietly here: no address reaches the desktop, and no file is left
// behind either.
TEST_F(MessageCommands, WithoutAnHtmlPartNothingOpens)
{
    Load("tests/data/cat/nameless_gif.eml");
    m_commands->DblClick(nullptr);
    m_commands->OpenHtmlInBrowser();
    EXPECT_TRUE(m_desktop.Opened.empty());
    EXPECT_TRUE(Copies().empty());
}

// Each write also tidies the folder, so the test plants entries of different ages and kinds
// between two writes and then looks at which remain.
TEST_F(MessageCommands, EveryCopyTakesAFreshNameAndOldOnesGo)
{
    // This first write also creates the private folder, in which the entries below are planted.
    const std::string first = WriteAndOpenTempFile("<p>1</p>", kHtmlCopyName);
    EXPECT_TRUE(IsCopyPath(first)) << first;
    // A copy from two days ago goes with the next open; one from an hour ago
    // and anything that is not a file stay.
    const std::string old = PrivateFolder() + "/html_message-old000.html";
    const std::string recent = PrivateFolder() + "/html_message-new000.html";
    std::ofstream(old) << "old";
    std::ofstream(recent) << "recent";
    fs::create_directory(PrivateFolder() + "/a-folder");
    const auto now = fs::file_time_type::clock::now();
    // The ages stand well to either side of the limit, 48 hours against one, so a slow test run
    // cannot tip either file over it.
    fs::last_write_time(old, now - std::chrono::hours(48));
    fs::last_write_time(recent, now - std::chrono::hours(1));
    // A link planted in the folder goes as a link; what it points to stays.
    const std::string target = m_temp + "/target";
    std::ofstream(target) << "keep";
    // The link is given an age of three days, 3 * 24 * 3600 = 259200 seconds, so that it is due
    // for removal while its target is new.
    fs::create_symlink(target, PrivateFolder() + "/link");
    ::timespec times[2] = { { 0, UTIME_OMIT }, { std::time(nullptr) - 3 * 24 * 3600, 0 } };
    // AT_SYMLINK_NOFOLLOW sets the time of the link itself; last_write_time would follow it and
    // change the target. UTIME_OMIT leaves the access time alone.
    ASSERT_EQ(
        ::utimensat(AT_FDCWD, (PrivateFolder() + "/link").c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
    const std::string second = WriteAndOpenTempFile("<p>2</p>", kHtmlCopyName);
    EXPECT_NE(second, first);
    EXPECT_FALSE(fs::exists(old));
    EXPECT_FALSE(fs::is_symlink(PrivateFolder() + "/link"));
    // The content is read, not just the existence checked, so a target emptied through the link
    // would show as well.
    EXPECT_EQ(ReadAll(target), "keep");
    EXPECT_TRUE(fs::exists(recent));
    EXPECT_TRUE(fs::exists(first));
    EXPECT_TRUE(fs::is_directory(PrivateFolder() + "/a-folder"));
    EXPECT_EQ(WriteAndOpenTempFile("", kHtmlCopyName), "") << "empty data writes nothing";
}

// Walks through the states of the runtime folder in turn: closed, with a link or an open folder in
// the place of "quillet", open to others, and not set. Each step builds on the folders the
// previous one left.
TEST_F(MessageCommands, PrivateFolderIsTheRuntimeFolderOnlyWhenItIsClosed)
{
    // Ours with 0700: "quillet" in it.
    EXPECT_EQ(PrivateTempFolder(), PrivateFolder());
    // A link or an open folder of ours in the place of "quillet".
    fs::remove(PrivateFolder());
    fs::create_directory(m_temp + "/elsewhere");
    fs::create_directory_symlink(m_temp + "/elsewhere", PrivateFolder());
    // A link in this place is an error; there is no quiet move to the TMPDIR folder. The link's
    // target is an ordinary folder of ours, so it is the link itself that is refused.
    EXPECT_THROW((void)PrivateTempFolder(), t_messageerror);
    // remove takes away the link and not the folder it points to, which frees the name for a real
    // directory.
    fs::remove(PrivateFolder());
    fs::create_directory(PrivateFolder());
    // Mode 0777 goes in, and the call on the next line must bring it back to 0700 and still return
    // the same path.
    fs::permissions(PrivateFolder(), fs::perms::all);
    EXPECT_EQ(PrivateTempFolder(), PrivateFolder());
    EXPECT_EQ(fs::status(PrivateFolder()).permissions() & fs::perms::all, fs::perms::owner_all)
        << "a folder of ours open to others is closed";

    // A runtime folder open to others, or none: a fresh folder of this
    // process in TMPDIR, made with mkdtemp, the same for every copy; a
    // "quillet-UID" someone made first is not in the way.
    const std::string tmp = m_temp + "/tmp \xE4\xB8\xAD\xE6\x96\x87"; // letters 1251 lacks
    fs::create_directory(tmp);
    // The plain name without a suffix is taken beforehand. The folder made below carries a further
    // "-" and six letters, so the two cannot collide.
    fs::create_directory(tmp + "/quillet-" + std::to_string(::geteuid()));
    ::setenv("TMPDIR", tmp.c_str(), 1);
    // The first round gives the runtime folder mode 0740, where the group's read bit alone is
    // enough to rule it out; the second removes the variable.
    for (bool runtime : { true, false }) {
        if (runtime)
            fs::permissions(m_temp + "/run", fs::perms::owner_all | fs::perms::group_read);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
        const std::string made = PrivateTempFolder();
        const std::string prefix = tmp + "/quillet-" + std::to_string(::geteuid()) + "-";
        EXPECT_EQ(made.rfind(prefix, 0), 0u) << made;
        EXPECT_EQ(made.size(), prefix.size() + 6);
        EXPECT_EQ(fs::status(made).permissions() & fs::perms::all, fs::perms::owner_all);
        // A second call returns the same path, so copies written one after another share one
        // folder instead of each getting its own.
        EXPECT_EQ(PrivateTempFolder(), made);
        // The copy's bytes reach the desktop as they are.
        m_desktop.Opened.clear();
        const std::string copy = WriteAndOpenTempFile("<p>x</p>", kHtmlCopyName);
        ASSERT_EQ(m_desktop.Opened.size(), 1u);
        EXPECT_EQ(m_desktop.Opened[0], copy);
        EXPECT_EQ(copy.rfind(made + "/html_message-", 0), 0u);
    }
    ::unsetenv("TMPDIR");
}

// The copy is written before the desktop is asked, so it exists even though the open fails, and
// the message can name it. A link has nothing to leave behind and shows the bare reason.
TEST_F(MessageCommands, FailedOpenShowsTheDesktopsReason)
{
    m_desktop.OpenFails = true;
    m_commands->OpenHtmlInBrowser();
    OpenLink("www.example.ru");
    ASSERT_EQ(m_sink.Messages.size(), 2u);
    // The HTML copy says what could not be opened and where the copy is.
    const std::string copy = Copies().empty() ? "" : PrivateFolder() + "/" + Copies().front();
    EXPECT_EQ(m_sink.Messages[0],
        "The HTML version could not be opened: No application is registered for mailto. "
        "The copy is at "
            + copy);
    EXPECT_EQ(m_sink.Messages[1], "No application is registered for mailto");
}

// No Script is set, so each dialog ends as cancelled and just its request is examined. The filter
// holds pairs of description and pattern, each ended by a zero byte, with one more at the end;
// "*.txt" has no registered description, so its first string is empty.
TEST_F(MessageCommands, AttachmentsAndPicturesAreOfferedInTheSaveDialog)
{
    struct {
        t_itemkind kind;
        const char *text;
        const char *offered;
        const char *defaultExt;
        // A std::string with s-literals, because a const char pointer would end at the first zero
        // byte inside the filter.
        std::string filter;
    } rows[] = {
        { ikAttachment, "note", "note.eml", ".eml", "E-mail message\0*.eml\0*.*\0*.*\0\0"s },
        { ikAttachment, "Hello", "Hello_ world_.eml", ".eml",
            "E-mail message\0*.eml\0*.*\0*.*\0\0"s },
        { ikAttachment, "report", "report.txt", ".txt", "\0*.txt\0*.*\0*.*\0\0"s },
        { ikPicture, "", "image.gif", ".gif", "GIF image\0*.gif\0*.*\0*.*\0\0"s },
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.offered);
        m_commands->DblClick(Find(row.kind, row.text));
        const t_openfilerequest &r = m_dialog.Request;
        EXPECT_TRUE(r.Save);
        EXPECT_EQ(r.File, row.offered);
        EXPECT_EQ(r.DefExt, row.defaultExt);
        EXPECT_EQ(r.Filter, row.filter);
        EXPECT_EQ(r.FilterIndex, 1);
        // Three flags are masked and two expected, so this also proves that OFN_HIDEREADONLY is
        // not set.
        EXPECT_EQ(r.Flags & (OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY),
            OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST);
        EXPECT_EQ(r.TemplateName, "INFODLGTEMPLATE");
    }
    EXPECT_EQ(m_dialog.Runs, 4);
    EXPECT_TRUE(m_desktop.Opened.empty()) << "an attachment is never opened directly";
}

// Three endings of the same dialog: confirmed with a good path, cancelled, and confirmed with a
// path whose folder does not exist.
TEST_F(MessageCommands, ConfirmedSaveWritesTheDecodedBody)
{
    const std::string chosen = m_temp + "/saved.txt";
    m_dialog.Script = [](t_fakefiledialog &) { return true; };
    m_dialog.Confirmed.File = chosen;
    m_commands->DblClick(Find(ikAttachment, "report"));
    EXPECT_EQ(ReadAll(chosen), "Report body\n");
    // A cancelled dialog writes nothing.
    m_dialog.Script = nullptr;
    // The file saved above has to go first, or the check after the cancelled dialog would find it
    // and fail.
    fs::remove(chosen);
    m_commands->DblClick(Find(ikAttachment, "report"));
    EXPECT_FALSE(fs::exists(chosen));
    // A path that cannot be written raises the creation error with the path.
    m_dialog.Script = [](t_fakefiledialog &) { return true; };
    m_dialog.Confirmed.File = m_temp + "/no/such/folder/x.txt";
    // The error leaves DblClick as an exception and does not pass through the error sink, so it is
    // caught here, and its text is checked for the path as well.
    try {
        m_commands->DblClick(Find(ikAttachment, "report"));
        ADD_FAILURE() << "no error raised";
    } catch (const t_messageerror &e) {
        EXPECT_NE(std::string(e.what()).find("Cannot create file \"" + m_temp + "/no/such"),
            std::string::npos)
            << e.what();
    }
}

// Saves each attachment under exactly the name the dialog offers, then searches the whole
// temporary folder for files that landed elsewhere. A name with a path in it would show up either
// in the checks on the offer or in that search.
TEST_F(MessageCommands, HostileNamesLandInTheChosenFolderOnly)
{
    Load("tests/data/cat/hostile_names.eml");
    const std::string folder = m_temp + "/chosen";
    fs::create_directory(folder);
    m_dialog.Script = [](t_fakefiledialog &) { return true; };
    int saved = 0;
    t_blocks &blocks = m_view->Blocks();
    for (std::size_t i = 0; i < blocks.Count(); ++i) {
        if (blocks.Item(i).ItemKind != ikAttachment)
            continue;
        m_dialog.Confirmed.File.clear();
        // The script runs while the dialog is open, when the request already holds the offered
        // name, so it can answer with that name inside the chosen folder.
        m_dialog.Script = [&folder](t_fakefiledialog &fake) {
            // The user confirms the offered name in the chosen folder.
            fake.Confirmed.File = folder + "/" + fake.Request.File;
            return true;
        };
        m_commands->DblClick(&blocks.Item(i));
        const std::string offered = m_dialog.Request.File;
        SCOPED_TRACE(offered);
        EXPECT_EQ(offered.find('/'), std::string::npos);
        EXPECT_NE(offered, "..");
        EXPECT_TRUE(offered[0] != '.' && offered[0] != '-') << "hidden or option-like";
        // ".bash_profile" is offered as "_bash_profile", with nothing to add.
        if (offered == "_bash_profile") {
            EXPECT_EQ(m_dialog.Request.DefExt, "");
        }
        EXPECT_EQ(offered.find('\0'), std::string::npos);
        EXPECT_LE(offered.size(), 200u);
        ++saved;
    }
    // Guards against a loop that finds no attachments and so passes without checking a single
    // name.
    EXPECT_EQ(saved, 10);
    EXPECT_EQ(ReadAll(folder + "/_bash_profile"), "hidden");
    EXPECT_EQ(ReadAll(folder + "/_rf"), "option");
    std::vector<std::string> outside;
    // Expected entries are left out: the chosen folder, the message itself and the runtime folder.
    // What remains was written outside the choice.
    for (const auto &entry : fs::recursive_directory_iterator(m_temp)) {
        const std::string p = entry.path().string();
        if (p.rfind(folder, 0) != 0 && p != m_host.Path && p.rfind(m_temp + "/run", 0) != 0
            && p != folder)
            outside.push_back(p);
    }
    EXPECT_TRUE(outside.empty()) << outside.front();
    EXPECT_TRUE(fs::exists(folder + "/attachment")) << "'..' is offered as a plain name";
}

TEST_F(MessageCommands, PopupSlotsFollowTheBrowserAndTheFile)
{
    // Asks for the three slots by index, each into a fresh item, as an opening menu would. Calling
    // it again shows the effect of whatever the test changed in between.
    auto menu = [this] {
        std::vector<t_menuitem> items(3);
        for (int i = 0; i < 3; ++i)
            m_commands->AddMenu(i, items[static_cast<std::size_t>(i)]);
        return items;
    };
    ASSERT_TRUE(m_message->BrowserKnown);
    std::vector<t_menuitem> items = menu();
    EXPECT_EQ(items[0].Caption, std::string(kOpenInCaption) + "Web");
    EXPECT_EQ(items[1].Caption, kReplyCaption);
    EXPECT_EQ(items[2].Caption, kDeleteCaption);
    for (const t_menuitem &m : items)
        EXPECT_TRUE(m.Enabled) << m.Caption;
    // The browser's name is looked up again each time the menu opens.
    m_desktop.ClientNames["browser.desktop"] = "Other";
    EXPECT_EQ(menu()[0].Caption, std::string(kOpenInCaption) + "Other");
    // These items come from the first menu; their action still works after the menu has been built
    // again.
    items[0].OnClick();
    EXPECT_TRUE(IsCopyPath(m_desktop.Opened.back())) << m_desktop.Opened.back();

    // Gone from under the viewer: "Delete" is disabled.
    fs::remove(m_host.Path);
    EXPECT_FALSE(menu()[2].Enabled);

    // Without a browser the entries move up one slot: reply goes from 1 to 0 and delete from 2 to
    // 1, and slot 2 becomes a separator with no action.
    m_message->BrowserKnown = false;
    items = menu();
    EXPECT_EQ(items[0].Caption, kReplyCaption);
    EXPECT_EQ(items[1].Caption, kDeleteCaption);
    EXPECT_EQ(items[2].Caption, "-");
    EXPECT_TRUE(items[2].Enabled);
    EXPECT_FALSE(items[2].OnClick);

    // BrowserKnown is still false here, so slot 0 is the reply entry.
    m_message->SenderText.clear();
    EXPECT_FALSE(menu()[0].Enabled) << "no sender, no reply";
    m_message->MimeParts.reset();
    // With the browser known again, slot 0 is the open entry, now disabled because the message has
    // no parts.
    m_message->BrowserKnown = true;
    EXPECT_FALSE(menu()[0].Enabled) << "no message, nothing to open";
}

// The sender's name is dropped and the address kept. The "&" inside the subject goes out as %26,
// so it stays part of the subject and does not begin another field.
TEST_F(MessageCommands, ReplyGoesToTheSenderWithReByteForByte)
{
    m_commands->ReplyToSender();
    EXPECT_EQ(m_desktop.Opened.back(),
        "mailto:anna@example.ru?subject=Re:%20"
        "%D0%9E%D1%82%D1%87%D1%91%D1%82%20%26%20%D0%BF%D0%BB%D0%B0%D0%BD");
    m_message->SubjectText = "Re: x";
    m_commands->ReplyToSender();
    EXPECT_EQ(m_desktop.Opened.back(), "mailto:anna@example.ru?subject=Re:%20Re:%20x")
        << "a subject with Re: gets a second one";
}

// Runs the four outcomes of a delete. A question is asked only when the volume has no trash; a
// refusal by the trash shows its reason and leaves the file, even though that row's answer would
// have been yes.
TEST_F(MessageCommands, DeleteGoesToTheTrashOrNowhere)
{
    t_answeringsink sink;
    // Takes the place of the fixture's sink for this test. It is declared after the sink, so the
    // scope ends first.
    const t_servicescope sinkScope(ErrorSinkSlot, sink);
    const std::string trash = m_temp + "/trash";
    fs::create_directory(trash);
    const std::string quoted = "\"" + m_host.Path + "\"";
    struct {
        const char *what;
        bool hasTrash;
        // Matters in the rows without a trash; the first row has one and moves the file there.
        t_trashresult answer;
        bool yes;
        bool gone; // the file is gone and the window closes
        const char *message; // the error box after the quoted path, "" none
        bool asked;
    } rows[] = {
        { "trashed", true, t_trashresult::Trashed, false, true, "", false },
        { "refused: the file stays, the reason shows", false, t_trashresult::Refused, true, false,
            " to the trash. File name too long", false },
        { "no trash, the user says no", false, t_trashresult::NoTrash, false, false, "", true },
        { "no trash, the user says yes", false, t_trashresult::NoTrash, true, true, "", true },
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        // Earlier rows may have removed the file, so each starts by writing it. The loaded file is
        // then taken again, or the new one would count as a replacement.
        std::ofstream(m_host.Path) << "message";
        m_host.File = KeepLoadedFile(m_host.Path);
        m_host.Closed = 0;
        sink.Messages.clear();
        sink.Questions.clear();
        sink.Answer = row.yes;
        m_desktop.HasTrash = row.hasTrash;
        m_desktop.Trash = trash;
        m_desktop.TrashAnswer = row.answer;
        m_desktop.TrashReason = "File name too long.";
        m_commands->DeleteMessageFile();
        EXPECT_EQ(fs::exists(m_host.Path), !row.gone);
        EXPECT_EQ(m_host.Closed, row.gone ? 1 : 0);
        if (*row.message == '\0')
            EXPECT_TRUE(sink.Messages.empty()) << sink.Messages.front();
        else
            EXPECT_EQ(sink.Messages,
                std::vector<std::string> { "Cannot move file " + quoted + row.message });
        if (row.asked)
            EXPECT_EQ(sink.Questions,
                std::vector<std::string> {
                    "The volume of file " + quoted + " has no trash. Delete the file for good?" });
        else
            EXPECT_TRUE(sink.Questions.empty());
    }
    // Nothing was moved anywhere but into the trash.
    EXPECT_EQ(m_desktop.Trashed, std::vector<std::string> { m_host.Path });
}

// The message may change on disk after it was loaded. Each part changes the file in another way,
// and the command must act on the file that was loaded, not on whatever now has its name.
TEST_F(MessageCommands, DeleteActsOnTheLoadedFileOnly)
{
    t_answeringsink sink;
    sink.Answer = true;
    const t_servicescope sinkScope(ErrorSinkSlot, sink);
    const std::string trash = m_temp + "/trash";
    fs::create_directory(trash);
    m_desktop.HasTrash = true;
    m_desktop.Trash = trash;

    // Gone already (moved away, its inode still taken): nothing is shown and
    // the window stays.
    fs::rename(m_host.Path, m_temp + "/away.eml");
    m_commands->DeleteMessageFile();
    EXPECT_EQ(m_host.Closed, 0);
    EXPECT_TRUE(sink.Messages.empty());

    // Replaced since the load (written beside it and renamed over it, as
    // programs save): the new file stays, the box says why.
    const auto replace = [](const std::string &path, const char *text) {
        // The new file is written while the old one still exists, so the two cannot share an inode
        // number, as they might after a delete and a fresh create.
        std::ofstream(path + ".new") << text;
        fs::rename(path + ".new", path);
    };
    std::ofstream(m_host.Path) << "another";
    m_commands->DeleteMessageFile();
    EXPECT_EQ(m_host.Closed, 0);
    EXPECT_TRUE(fs::exists(m_host.Path));
    sink.Messages.clear();
    // Takes the file just written as the loaded one, so that the replacement below is the single
    // difference.
    m_host.File = KeepLoadedFile(m_host.Path);
    replace(m_host.Path, "and another");
    m_commands->DeleteMessageFile();
    EXPECT_EQ(m_host.Closed, 0);
    EXPECT_TRUE(fs::exists(m_host.Path));
    EXPECT_EQ(sink.Messages,
        std::vector<std::string> { "The file \"" + m_host.Path
            + "\" was replaced since it was opened; it is not deleted." });
    // Also when the question stood open while it was replaced.
    sink.Messages.clear();
    m_host.File = KeepLoadedFile(m_host.Path);
    m_desktop.HasTrash = false;
    m_desktop.TrashAnswer = t_trashresult::NoTrash;
    struct t_replacer final : public t_errorsink {
        void ShowError(std::string_view, std::string_view message) override
        {
            Messages.emplace_back(message);
        }
        // Swaps the file while the question is open and then answers yes. The command passes only
        // if it compares the file again after the answer and not just before asking.
        bool Ask(std::string_view, std::string_view) override
        {
            std::ofstream(Path + ".new") << "third";
            fs::rename(Path + ".new", Path);
            return true;
        }
        std::string Path;
        std::vector<std::string> Messages;
    } replacer;
    replacer.Path = m_host.Path;
    // Installed directly, without a scope, so the slot points at a local object. The other sink is
    // put back further down, before this one is destroyed.
    ErrorSinkSlot.Install(&replacer);
    m_commands->DeleteMessageFile();
    EXPECT_EQ(ReadAll(m_host.Path), "third");
    EXPECT_EQ(replacer.Messages.size(), 1u);
    EXPECT_EQ(m_host.Closed, 0);

    // Names whose bytes are not UTF-8 side by side with their U+FFFD twin:
    // the kept bytes are the file deleted.
    m_desktop.HasTrash = true;
    // FF alone is not valid UTF-8, and EF BF BD is the encoding of U+FFFD. A path passed through a
    // Unicode string would turn the first name into the second and hit the wrong file.
    const std::string raw = m_temp + "/m\xFF.eml";
    const std::string twin = m_temp + "/m\xEF\xBF\xBD.eml";
    std::ofstream(raw) << "raw";
    std::ofstream(twin) << "twin";
    // Path still names the earlier message; the command follows File, which now stands for the raw
    // name.
    m_host.File = KeepLoadedFile(raw);
    ErrorSinkSlot.Install(&sink);
    m_commands->DeleteMessageFile();
    EXPECT_EQ(m_host.Closed, 1);
    EXPECT_FALSE(fs::exists(raw));
    EXPECT_EQ(ReadAll(twin), "twin");
    // The name in the trash keeps its FF byte too, so the bytes are not converted on the way
    // there.
    EXPECT_EQ(ReadAll(trash + "/m\xFF.eml"), "raw");
}

// The counterpart of the save dialog: same filter layout, but the file must exist and there is no
// overwrite prompt. A cancelled dialog gives an empty string.
TEST_F(MessageCommands, OpenDialogForTheMessageFile)
{
    m_dialog.Script = [](t_fakefiledialog &) { return true; };
    m_dialog.Confirmed.File = "/mail/a.eml";
    EXPECT_EQ(ChooseMessageFile(), "/mail/a.eml");
    const t_openfilerequest &r = m_dialog.Request;
    EXPECT_FALSE(r.Save);
    EXPECT_EQ(r.DefExt, ".eml");
    EXPECT_EQ(r.Filter, "E-mail message\0*.eml\0*.*\0*.*\0\0"s);
    EXPECT_EQ(r.FilterIndex, 1);
    EXPECT_EQ(
        r.Flags & (OFN_FILEMUSTEXIST | OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT), OFN_FILEMUSTEXIST);
    m_dialog.Script = nullptr;
    EXPECT_EQ(ChooseMessageFile(), "") << "cancelled";
    // With the description gone the filter keeps its shape: the first string is empty and the
    // "*.eml" pattern stays in second place.
    m_desktop.Classes.erase("*.eml");
    (void)ChooseMessageFile();
    EXPECT_EQ(m_dialog.Request.Filter, "\0*.eml\0*.*\0*.*\0\0"s) << "no type description";
}

} // namespace

namespace {

// The copy's bytes after the byte-order mark, with "P" for the policy element.
std::string CopyShape(std::string_view html)
{
    std::string bytes = HtmlCopyBytes(html);
    EXPECT_EQ(bytes.rfind("\xEF\xBB\xBF", 0), 0u);
    // Just one mark is removed, so a second one carried over from the message would stay in the
    // result and fail the comparison.
    bytes.erase(0, 3);
    // Only the first policy is replaced by "P"; a second one would remain in full and show up in
    // the comparison.
    const std::size_t at = bytes.find(kHtmlCopyPolicy);
    EXPECT_NE(at, std::string::npos);
    if (at != std::string::npos)
        bytes.replace(at, kHtmlCopyPolicy.size(), "P");
    return bytes;
}

// An element ahead of the doctype would put browsers into quirks mode, so the policy goes after
// it, but only when nothing except blanks, a byte-order mark and closed comments comes before.
// "--!>" and "<!-->" count as comment ends, as in HTML parsing; an unfinished doctype does not
// count as one.
TEST(HtmlCopy, PolicyComesAfterALeadingDoctypeElseFirst)
{
    const struct {
        const char *html;
        const char *shape;
    } rows[] = {
        { "<p>x</p>", "P<p>x</p>" },
        { "<!DOCTYPE html><p>x</p>", "<!DOCTYPE html>P<p>x</p>" },
        { " \r\n<!doctype HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\">x",
            " \r\n<!doctype HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\">Px" },
        { "<!-- a --><!-- b --!> <!DOCTYPE html>x", "<!-- a --><!-- b --!> <!DOCTYPE html>Px" },
        { "<!--><!DOCTYPE html>x", "<!--><!DOCTYPE html>Px" },
        { "\xEF\xBB\xBF<!DOCTYPE html>x", "<!DOCTYPE html>Px" }, // the message's own mark goes
        // Anything else before the doctype: the policy stays first, before
        // it, whatever comments seem to say.
        { "<p><!DOCTYPE html>", "P<p><!DOCTYPE html>" },
        { "<!-- --!><script>x</script> --><!DOCTYPE html>",
            "P<!-- --!><script>x</script> --><!DOCTYPE html>" },
        { "<!-- never closed <!DOCTYPE html>", "P<!-- never closed <!DOCTYPE html>" },
        { "<!DOCTYPE html", "P<!DOCTYPE html" },
    };
    for (const auto &row : rows)
        EXPECT_EQ(CopyShape(row.html), row.shape) << row.html;
}

// The attribute gets "x-" in front of its name and the other bytes stay, so a browser no longer
// acts on it. The value need not be recognised: "&#114;efresh" is renamed although it does not
// read "refresh" as written. Case, a "/" as separator, a missing blank and a missing ">" make no
// difference.
TEST(HtmlCopy, MetaHeadersOtherThanContentTypeAreNeutralised)
{
    const struct {
        const char *html;
        const char *neutralised;
    } rows[] = {
        { "<meta http-equiv=\"refresh\" content=\"0;url=https://example.org/\">",
            "<meta x-http-equiv=\"refresh\" content=\"0;url=https://example.org/\">" },
        { "<META HTTP-EQUIV=Refresh CONTENT='0; URL=file:///etc/passwd'>",
            "<META x-HTTP-EQUIV=Refresh CONTENT='0; URL=file:///etc/passwd'>" },
        { "<meta content=\"0;url=x\"http-equiv=refresh>",
            "<meta content=\"0;url=x\"x-http-equiv=refresh>" },
        { "<meta/http-equiv = \"set-cookie\" content=\"a=b\">",
            "<meta/x-http-equiv = \"set-cookie\" content=\"a=b\">" },
        { "<meta\nhttp-equiv=&#114;efresh content=0>",
            "<meta\nx-http-equiv=&#114;efresh content=0>" },
        // A meta tag inside another's value, as after a comment a browser
        // ends early, is found all the same.
        { "<!-- <meta a=\"--> <meta http-equiv=refresh>\"> -->",
            "<!-- <meta a=\"--> <meta x-http-equiv=refresh>\"> -->" },
        // Kept: the plain Content-Type, other elements and attributes, values
        // that merely hold the word.
        { "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=koi8-r\">",
            "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=koi8-r\">" },
        { "<metal http-equiv=refresh><p http-equiv=refresh>",
            "<metal http-equiv=refresh><p http-equiv=refresh>" },
        { "<meta name=\"http-equiv\" content=\"http-equiv\">",
            "<meta name=\"http-equiv\" content=\"http-equiv\">" },
        { "<meta http-equiv", "<meta x-http-equiv" },
    };
    for (const auto &row : rows)
        EXPECT_EQ(NeutraliseMetaHeaders(row.html), row.neutralised) << row.html;
}

} // namespace
