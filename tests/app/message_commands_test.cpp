#include "app/message_commands.h"

#include "app/choose_message_file.h"
#include "app/error_box.h"
#include "app/message_file.h"
#include "app/message_view.h"
#include "app/temp_copy.h"
#include "dialogs/dialogs_ex.h"
#include "platform/message_error.h"
#include "support/fake_desktop.h"
#include "support/fake_file_dialog.h"
#include "support/file_text.h"
#include "view/text_control.h"

#include <gtest/gtest.h>

#include <cstdlib>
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
    const t_mimeparts *MimeParts() const override { return Message->MimeParts.get(); }
    bool BrowserKnown() const override { return Message->BrowserKnown; }
    const std::string &SenderText() const override { return Message->SenderText; }
    const std::string &SubjectText() const override { return Message->SubjectText; }
    std::string StatusPath() const override { return Path; }
    void CloseMainWindow() override { ++Closed; }
    t_messageview *Message = nullptr;
    std::string Path;
    int Closed = 0;
};

// The commands over the fixture message, with a fake desktop, a fake dialog
// service, a private folder of the test's own and errors recorded.
class MessageCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = ::testing::TempDir() + "commands.XXXXXX";
        m_temp = ::mkdtemp(pattern.data());
        const char *runtime = std::getenv("XDG_RUNTIME_DIR");
        if (runtime != nullptr)
            m_savedRuntime = runtime;
        ::setenv("XDG_RUNTIME_DIR", (m_temp + "/run").c_str(), 1);
        fs::create_directory(m_temp + "/run");
        m_desktop.UserClients["startmenuinternet"] = "browser.desktop";
        m_desktop.ClientNames["browser.desktop"] = "Web";
        m_desktop.Classes["*.eml"] = "E-mail message";
        m_desktop.Classes["*.gif"] = "GIF image";
        Load("tests/data/commands/commands.eml");
    }
    void TearDown() override
    {
        if (m_savedRuntime)
            ::setenv("XDG_RUNTIME_DIR", m_savedRuntime->c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
        fs::remove_all(m_temp);
    }
    void Load(const std::string &fixture)
    {
        m_host.Path = m_temp + "/message.eml";
        fs::copy_file(std::string(QUILLET_SOURCE_DIR) + "/" + fixture, m_host.Path,
            fs::copy_options::overwrite_existing);
        m_message = std::make_unique<t_messageview>();
        m_view = std::make_unique<t_textcontrol>();
        m_message->LoadMessage(*m_view, m_host.Path);
        m_host.Message = m_message.get();
        m_commands = std::make_unique<t_messagecommands>(m_host);
    }
    // The first item of a kind whose text contains text.
    const t_block *Find(t_itemkind kind, std::string_view text = {})
    {
        t_blocks &blocks = m_view->Blocks();
        for (std::size_t i = 0; i < blocks.Count(); ++i) {
            const t_block &b = blocks.Item(i);
            if (b.ItemKind == kind && b.Text.find(text) != std::string::npos)
                return &b;
        }
        ADD_FAILURE() << "no item of kind " << int(kind) << " with " << text;
        return nullptr;
    }
    std::string PrivateFolder() const { return m_temp + "/run/quillet"; }

    std::string m_temp;
    std::optional<std::string> m_savedRuntime;
    t_fakedesktop m_desktop;
    t_servicescope<t_desktop> m_desktopScope { DesktopSlot, m_desktop };
    t_recordingsink m_sink;
    t_servicescope<t_errorsink> m_sinkScope { ErrorSinkSlot, m_sink };
    t_fakefiledialog m_dialog;
    t_servicescope<t_filedialogservice> m_dialogScope { FileDialogSlot, m_dialog };
    t_recordinghost m_host;
    std::unique_ptr<t_messageview> m_message;
    std::unique_ptr<t_textcontrol> m_view;
    std::unique_ptr<t_messagecommands> m_commands;
};

TEST_F(MessageCommands, DoubleClickOnLinksAndMailAddresses)
{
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
        m_desktop.Opened.clear();
        OpenLink(row.text);
        EXPECT_EQ(m_desktop.Opened.empty() ? "" : m_desktop.Opened.front(), row.opened);
    }
}

TEST_F(MessageCommands, DoubleClickOnPlainTextOpensTheHtmlCopy)
{
    for (const t_block *item : { static_cast<const t_block *>(nullptr), Find(ikPlain, "See") }) {
        m_desktop.Opened.clear();
        m_commands->DblClick(item);
        ASSERT_EQ(m_desktop.Opened.size(), 1u);
        EXPECT_EQ(m_desktop.Opened[0], PrivateFolder() + "/html_message.html")
            << "the earlier copy is replaced";
    }
    struct stat st { };
    ASSERT_EQ(::lstat(PrivateFolder().c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    const std::string copy = ReadAll(PrivateFolder() + "/html_message.html");
    EXPECT_EQ(copy.substr(0, 3), "\xEF\xBB\xBF");
    EXPECT_EQ(copy.substr(3, kHtmlCopyPolicy.size()), kHtmlCopyPolicy);
    // The KOI8-R body arrives as UTF-8, whatever its meta element says.
    EXPECT_NE(
        copy.find("<p>\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82</p>"), std::string::npos);
    EXPECT_NE(copy.find("charset=\"koi8-r\""), std::string::npos) << "the HTML is kept as it is";
}

TEST_F(MessageCommands, WithoutAnHtmlPartNothingOpens)
{
    Load("tests/data/cat/nameless_gif.eml");
    m_commands->DblClick(nullptr);
    m_commands->OpenHtmlInBrowser();
    EXPECT_TRUE(m_desktop.Opened.empty());
    EXPECT_FALSE(fs::exists(PrivateFolder() + "/html_message.html"));
}

TEST_F(MessageCommands, TemporaryCopyTakesAFreeNameBesideWhatCannotBeReplaced)
{
    const std::string first = WriteAndOpenTempFile("<p>1</p>", kHtmlCopyName);
    EXPECT_EQ(first, PrivateFolder() + "/html_message.html");
    // A folder in the way cannot be replaced: the copy goes beside it.
    fs::remove(first);
    fs::create_directory(first);
    const std::string second = WriteAndOpenTempFile("<p>2</p>", kHtmlCopyName);
    EXPECT_EQ(second, PrivateFolder() + "/html_message[1].html");
    EXPECT_EQ(WriteAndOpenTempFile("<p>3</p>", kHtmlCopyName), second) << "[1] is replaced";
    // A link planted at the name is replaced, never followed.
    fs::remove(second);
    const std::string target = m_temp + "/target";
    std::ofstream(target) << "keep";
    fs::create_symlink(target, second);
    EXPECT_EQ(WriteAndOpenTempFile("<p>4</p>", kHtmlCopyName), second);
    EXPECT_EQ(ReadAll(target), "keep");
    EXPECT_FALSE(fs::is_symlink(second));
    EXPECT_EQ(WriteAndOpenTempFile("", kHtmlCopyName), "") << "empty data writes nothing";
}

TEST_F(MessageCommands, PrivateFolderRefusesWhatIsNotOurs)
{
    fs::create_directory(m_temp + "/elsewhere");
    fs::create_directory_symlink(m_temp + "/elsewhere", PrivateFolder());
    EXPECT_THROW((void)PrivateTempFolder(), t_messageerror);
    fs::remove(PrivateFolder());
    fs::create_directory(PrivateFolder());
    fs::permissions(PrivateFolder(), fs::perms::all);
    EXPECT_EQ(PrivateTempFolder(), PrivateFolder());
    EXPECT_EQ(fs::status(PrivateFolder()).permissions() & fs::perms::all, fs::perms::owner_all)
        << "a folder of ours open to others is closed";
    ::unsetenv("XDG_RUNTIME_DIR");
    ::setenv("TMPDIR", m_temp.c_str(), 1);
    EXPECT_EQ(PrivateTempFolder(), m_temp + "/quillet-" + std::to_string(::geteuid()));
    ::unsetenv("TMPDIR");
}

TEST_F(MessageCommands, FailedOpenShowsTheDesktopsReason)
{
    m_desktop.OpenFails = true;
    m_commands->OpenHtmlInBrowser();
    OpenLink("www.example.ru");
    EXPECT_EQ(m_sink.Messages.size(), 2u);
    EXPECT_EQ(m_sink.Messages.front(), "No application is registered for mailto");
}

TEST_F(MessageCommands, AttachmentsAndPicturesAreOfferedInTheSaveDialog)
{
    struct {
        t_itemkind kind;
        const char *text;
        const char *offered;
        const char *defaultExt;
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
        EXPECT_EQ(r.Flags & (OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY),
            OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST);
        EXPECT_EQ(r.TemplateName, "INFODLGTEMPLATE");
    }
    EXPECT_EQ(m_dialog.Runs, 4);
    EXPECT_TRUE(m_desktop.Opened.empty()) << "an attachment is never opened directly";
}

TEST_F(MessageCommands, ConfirmedSaveWritesTheDecodedBody)
{
    const std::string chosen = m_temp + "/saved.txt";
    m_dialog.Script = [](t_fakefiledialog &) { return true; };
    m_dialog.Confirmed.File = chosen;
    m_commands->DblClick(Find(ikAttachment, "report"));
    EXPECT_EQ(ReadAll(chosen), "Report body\n");
    // A cancelled dialog writes nothing.
    m_dialog.Script = nullptr;
    fs::remove(chosen);
    m_commands->DblClick(Find(ikAttachment, "report"));
    EXPECT_FALSE(fs::exists(chosen));
    // A path that cannot be written raises the creation error with the path.
    m_dialog.Script = [](t_fakefiledialog &) { return true; };
    m_dialog.Confirmed.File = m_temp + "/no/such/folder/x.txt";
    try {
        m_commands->DblClick(Find(ikAttachment, "report"));
        ADD_FAILURE() << "no error raised";
    } catch (const t_messageerror &e) {
        EXPECT_NE(std::string(e.what()).find("Cannot create file \"" + m_temp + "/no/such"),
            std::string::npos)
            << e.what();
    }
}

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
        EXPECT_EQ(offered.find('\0'), std::string::npos);
        EXPECT_LE(offered.size(), 200u);
        ++saved;
    }
    EXPECT_EQ(saved, 8);
    std::vector<std::string> outside;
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
    items[0].OnClick();
    EXPECT_EQ(m_desktop.Opened.back(), PrivateFolder() + "/html_message.html");

    // Gone from under the viewer: "Delete" is disabled.
    fs::remove(m_host.Path);
    EXPECT_FALSE(menu()[2].Enabled);

    m_message->BrowserKnown = false;
    items = menu();
    EXPECT_EQ(items[0].Caption, kReplyCaption);
    EXPECT_EQ(items[1].Caption, kDeleteCaption);
    EXPECT_EQ(items[2].Caption, "-");
    EXPECT_TRUE(items[2].Enabled);
    EXPECT_FALSE(items[2].OnClick);

    m_message->SenderText.clear();
    EXPECT_FALSE(menu()[0].Enabled) << "no sender, no reply";
    m_message->MimeParts.reset();
    m_message->BrowserKnown = true;
    EXPECT_FALSE(menu()[0].Enabled) << "no message, nothing to open";
}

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

TEST_F(MessageCommands, DeleteMovesTheFileToTheTrashAndCloses)
{
    const std::string trash = m_temp + "/trash";
    fs::create_directory(trash);
    m_desktop.HasTrash = true;
    m_desktop.Trash = trash;
    m_commands->DeleteMessageFile();
    EXPECT_EQ(m_host.Closed, 1);
    EXPECT_FALSE(fs::exists(m_host.Path));
    EXPECT_TRUE(fs::exists(trash + "/message.eml"));

    // Gone already: nothing is shown and the window stays.
    m_commands->DeleteMessageFile();
    EXPECT_EQ(m_host.Closed, 1);
    EXPECT_TRUE(m_sink.Messages.empty());

    // A volume without a trash: the file is deleted.
    m_desktop.HasTrash = false;
    std::ofstream(m_host.Path) << "x";
    m_commands->DeleteMessageFile();
    EXPECT_EQ(m_host.Closed, 2);
    EXPECT_FALSE(fs::exists(m_host.Path));
}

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
    m_desktop.Classes.erase("*.eml");
    (void)ChooseMessageFile();
    EXPECT_EQ(m_dialog.Request.Filter, "\0*.eml\0*.*\0*.*\0\0"s) << "no type description";
}

} // namespace
