/*
 * Checks the file dialog classes in two layers. The option, filter, path and centring helpers are
 * called directly with tables of inputs, while whole Execute runs go through a fake dialog placed
 * in FileDialogSlot. In those runs the fake's Script plays the user, and its return value decides
 * between confirming and cancelling. Request then shows what the dialog asked for, and Confirmed
 * holds what a confirmed run hands back. The fake's fields keep their values between runs within
 * one test, so a second Execute reuses the earlier Script unless it is replaced.
 */
#include "dialogs/dialogs_ex.h"

#include "support/fake_file_dialog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace quillet;
using namespace quillet::test;
using namespace std::string_literals;
using enum TOpenOption;

namespace {

// A fresh folder under the build's temporary space, removed afterwards.
class t_tempfolder {
public:
    t_tempfolder()
    {
        std::string pattern = ::testing::TempDir() + "dialogs.XXXXXX";
        // mkdtemp overwrites the X characters in place, so it needs the writable buffer of a
        // std::string. It returns a pointer into that buffer, which Path copies before pattern is
        // destroyed.
        Path = ::mkdtemp(pattern.data());
    }
    ~t_tempfolder() { std::system(("rm -rf '" + Path + "'").c_str()); }
    // Two copies would own one folder, and the first to be destroyed would delete it under the
    // other.
    t_tempfolder(const t_tempfolder &) = delete;
    t_tempfolder &operator=(const t_tempfolder &) = delete;
    std::string File(const std::string &name, const std::string &content = "x") const
    {
        // The temporary stream is flushed and closed at the end of this statement, so the file is
        // complete when its path is returned. The stream creates no folders, so a name with a
        // subfolder needs that subfolder to exist.
        std::ofstream(Path + "/" + name) << content;
        return Path + "/" + name;
    }
    std::string Path;
};

TEST(DialogOptions, SetValuesAndRequestFlags)
{
    EXPECT_EQ(TOpenOptions({ ofHideReadOnly }).Value(), 4u);
    EXPECT_EQ(TOpenOptions({ ofFileMustExist }).Value(), 512u);
    // Each option is one bit of the set, so two members add up: 256 + 2 = 258.
    EXPECT_EQ(TOpenOptions({ ofOverwritePrompt, ofPathMustExist }).Value(), 258u);
    EXPECT_EQ(TOpenInfoDialog().Options.Value(), 4u) << "the default set";
    EXPECT_EQ(OptionFlag(ofPathMustExist), OFN_PATHMUSTEXIST);
    // The mapping is inverted for this option: the default request below carries the flag without
    // the option being set.
    EXPECT_EQ(OptionFlag(ofOldStyleDialog), OFN_EXPLORER);
    EXPECT_EQ(OptionFlag(ofNoDereferenceLinks), 0x100000u);

    TOpenDialogEx dialog;
    t_openfilerequest r = dialog.BuildRequest();
    EXPECT_EQ(r.Flags, OFN_ENABLEHOOK | OFN_HIDEREADONLY | OFN_EXPLORER);
    EXPECT_EQ(r.FlagsEx, OFN_EX_NOPLACESBAR);
    EXPECT_EQ(r.MaxFile, 260u);
    dialog.Options = { ofOldStyleDialog, ofAllowMultiSelect };
    dialog.TemplateName = "INFODLGTEMPLATE";
    // The name must be set before BuildRequest, which takes both File and the dotless DefExt from
    // it.
    dialog.SetFileName("/mail/a.eml");
    r = dialog.BuildRequest();
    EXPECT_EQ(r.Flags, OFN_ENABLEHOOK | OFN_ALLOWMULTISELECT | OFN_ENABLETEMPLATE)
        << "the old-style option clears the Explorer flag";
    EXPECT_EQ(r.MaxFile, 8192u);
    EXPECT_EQ(r.DefExt, "eml") << "an old-style request takes the name's extension";
    EXPECT_EQ(r.File, "/mail/a.eml");
}

TEST(DialogFilters, BufferAndPatterns)
{
    EXPECT_EQ(BuildFilterBuffer(""), "");
    // The bar becomes a NUL, the last field gets its own, and one more ends the list. The s suffix
    // keeps the embedded NULs, where a plain literal would be cut at the first.
    EXPECT_EQ(BuildFilterBuffer("Messages|*.eml"), "Messages\0*.eml\0\0"s);
    EXPECT_EQ(BuildFilterBuffer("Messages|*.eml|*.*|*.*"), "Messages\0*.eml\0*.*\0*.*\0\0"s);
    // Entries are description and pattern pairs counted from 1, so index 2 picks the fourth field.
    // Indexes 0 and 3 fall outside the two pairs and give an empty pattern, as does a description
    // without one. An empty description still counts as an entry.
    struct {
        const char *filter;
        int n;
        const char *pattern;
    } rows[] = {
        { "Messages|*.eml|*.*|*.*", 1, "*.eml" },
        { "Messages|*.eml|*.*|*.*", 2, "*.*" },
        { "Messages|*.eml|*.*|*.*", 3, "" },
        { "Messages|*.eml|*.*|*.*", 0, "" },
        { "Pages|*.htm;*.html", 1, "*.htm;*.html" },
        { "Only a description", 1, "" },
        { "|*.eml", 1, "*.eml" },
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string(row.filter) + " #" + std::to_string(row.n));
        EXPECT_EQ(FilterPattern(row.filter, row.n), row.pattern);
    }
}

TEST(DialogFilters, TypedNameTakesTheFilterExtension)
{
    // A name whose extension matches one of the patterns, ignoring case, is kept. Otherwise the
    // extension is replaced: a.txt under *.htm;*.html becomes a.html, not a.htm. Patterns such as
    // *.* and * name no extension, so they change nothing, and a dot in a folder name is not taken
    // for one.
    struct {
        const char *name;
        const char *pattern;
        const char *result;
    } rows[] = {
        { "letter.txt", "*.eml", "letter.eml" },
        { "letter.EML", "*.eml", "letter.EML" },
        { "letter", "*.eml", "letter" }, // the default extension is added later
        { "a.htm", "*.htm;*.html", "a.htm" },
        { "a.html", "*.htm;*.html", "a.html" },
        { "a.txt", "*.htm;*.html", "a.html" },
        { "letter.txt", "*.*", "letter.txt" },
        { "letter.txt", "*", "letter.txt" },
        { "sub.d/letter.txt", "*.pdf", "sub.d/letter.pdf" },
        { "\xD0\xBF\xD0\xB8\xD1\x81\xD1\x8C\xD0\xBC\xD0\xBE.txt", "*.eml",
            "\xD0\xBF\xD0\xB8\xD1\x81\xD1\x8C\xD0\xBC\xD0\xBE.eml" },
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string(row.name) + " under " + row.pattern);
        EXPECT_EQ(NameForFilter(row.name, row.pattern), row.result);
    }
}

TEST(DialogPaths, InitialDirDropsOneTrailingSeparator)
{
    // The root is the exception: without its separator it would become an empty path.
    struct {
        const char *given;
        const char *stored;
    } rows[] = { { "/mail/", "/mail" }, { "/", "/" }, { "/mail", "/mail" }, { "", "" },
        { "mail/", "mail" } };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.given);
        TOpenDialogEx dialog;
        dialog.SetInitialDir(row.given);
        EXPECT_EQ(dialog.InitialDir(), row.stored);
    }
}

TEST(DialogPaths, SplitSelectedFiles)
{
    // With several entries the first is the folder and the rest are names joined to it. A single
    // entry, as in the next case, is already a full path.
    EXPECT_EQ(SplitSelectedFiles("/mail\0a.eml\0b.eml\0\0"s, '\0'),
        (std::vector<std::string> { "/mail/a.eml", "/mail/b.eml" }));
    EXPECT_EQ(
        SplitSelectedFiles("/mail/a.eml\0\0"s, '\0'), (std::vector<std::string> { "/mail/a.eml" }));
    EXPECT_EQ(SplitSelectedFiles("/mail\0a.eml\0/x.eml\0\0"s, '\0'),
        (std::vector<std::string> { "/mail/a.eml", "/x.eml" }))
        << "an absolute name is taken unchanged";
    // The root already ends in a separator, so joining must not add a second one.
    EXPECT_EQ(SplitSelectedFiles("/\0a.eml\0\0"s, '\0'), (std::vector<std::string> { "/a.eml" }));
    EXPECT_EQ(SplitSelectedFiles("/mail a.eml b.eml  ", ' '),
        (std::vector<std::string> { "/mail/a.eml", "/mail/b.eml" }))
        << "old-style entries end with blanks";
    EXPECT_TRUE(SplitSelectedFiles(""s, '\0').empty());
}

TEST(DialogPaths, PartsAndDisplayName)
{
    EXPECT_EQ(PathNamePart("/mail/a.eml"), "a.eml");
    EXPECT_EQ(PathNamePart("a.eml"), "a.eml");
    EXPECT_EQ(PathFolderWithSeparator("/mail/a.eml"), "/mail/");
    EXPECT_EQ(PathFolderPart("/mail/a.eml"), "/mail");
    EXPECT_EQ(PathFolderPart("/a.eml"), "/") << "the root keeps its separator";
    // A doubled separator is left whole, unlike the single one that is dropped after /mail.
    EXPECT_EQ(PathFolderPart("/mail//a.eml"), "/mail//");
    EXPECT_EQ(PathExtension("/mail.d/archive.tar.gz"), ".gz");
    EXPECT_EQ(PathExtension("/mail.d/README"), "");

    // DisplayName, FileExists and FolderExists depend on what is on disk, so these checks need
    // real entries. The folder's name is random, hence the computed folderName.
    const t_tempfolder temp;
    const std::string file = temp.File("a.eml");
    const std::string folderName = PathNamePart(temp.Path);
    EXPECT_EQ(DisplayName(file), "a.eml");
    EXPECT_EQ(DisplayName(temp.Path + "/"), folderName) << "a folder given with its separator";
    EXPECT_EQ(DisplayName("/"), "/");
    EXPECT_EQ(DisplayName(temp.Path + "/gone/"), temp.Path + "/gone/") << "no such folder";
    EXPECT_TRUE(FileExists(file));
    EXPECT_FALSE(FileExists(temp.Path));
    EXPECT_TRUE(FolderExists(temp.Path + "/"));
}

TEST(DialogPaths, CenterOnScreen)
{
    // Horizontally the spare space is halved, (1024 - 400) / 2 = 312, but vertically a third goes
    // above the dialog: (768 - 300) / 3 = 156.
    EXPECT_EQ(CenterOnScreen({ 0, 0, 400, 300 }, { 0, 0, 1024, 768 }), (t_point { 312, 156 }));
    EXPECT_EQ(CenterOnScreen({ 50, 50, 451, 351 }, { 0, 0, 1024, 768 }), (t_point { 311, 155 }))
        << "divisions truncate";
    // The screen's left edge is added to the offset: 1920 + 312 = 2232.
    EXPECT_EQ(CenterOnScreen({ 0, 0, 400, 300 }, { 1920, 0, 2944, 768 }), (t_point { 2232, 156 }))
        << "on a second screen";
    // Negative offsets are kept, not clamped to the screen edge: (1024 - 1200) / 2 = -88 and (768
    // - 900) / 3 = -44.
    EXPECT_EQ(CenterOnScreen({ 0, 0, 1200, 900 }, { 0, 0, 1024, 768 }), (t_point { -88, -44 }))
        << "a dialog larger than the screen; division truncates toward zero";
}

class DialogRun : public ::testing::Test {
protected:
    t_fakefiledialog m_fake;
    // Declared after m_fake so that it is destroyed first, and the scope never outlives the fake
    // it refers to.
    t_servicescope<t_filedialogservice> m_scope { FileDialogSlot, m_fake };
};

TEST_F(DialogRun, CancelledRunKeepsTheProperties)
{
    TOpenInfoDialog dialog;
    dialog.SetFileName("/mail/a.eml");
    dialog.SetFilterIndex(2);
    // A leftover entry shows that Execute empties Files even when cancelled, while the name and
    // filter index stay.
    dialog.Files = { "stale" };
    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ(dialog.FileName(), "/mail/a.eml");
    EXPECT_EQ(dialog.FilterIndex(), 2);
    EXPECT_TRUE(dialog.Files.empty());
    EXPECT_EQ(dialog.DialogWindow(), nullptr);
    EXPECT_EQ(m_fake.Request.TemplateName, "INFODLGTEMPLATE");
    EXPECT_NE(m_fake.Request.Flags & OFN_ENABLETEMPLATE, 0u);
    EXPECT_FALSE(m_fake.Request.Save);
}

TEST_F(DialogRun, ConfirmedRunGivesNameFilesFlagsAndFilterIndex)
{
    TSaveInfoDialog dialog;
    dialog.Options = { ofOverwritePrompt, ofExtensionDifferent };
    // The three values are the returned name buffer, the result flags and the chosen filter index.
    // The flags lack the extension-different bit, so that option is dropped, ofReadOnly is added,
    // and ofOverwritePrompt survives.
    m_fake.Confirmed = { "/mail/a.txt\0"s, OFN_READONLY, 2 };
    m_fake.Script = [](t_fakefiledialog &) { return true; };
    ASSERT_TRUE(dialog.Execute());
    EXPECT_TRUE(m_fake.Request.Save);
    EXPECT_EQ(dialog.FileName(), "/mail/a.txt");
    EXPECT_EQ(dialog.Files, (std::vector<std::string> { "/mail/a.txt" }));
    EXPECT_EQ(dialog.FilterIndex(), 2);
    EXPECT_EQ(dialog.Options, TOpenOptions({ ofOverwritePrompt, ofReadOnly }))
        << "the result flags set and clear their options";

    TOpenInfoDialog multi;
    multi.Options = { ofAllowMultiSelect };
    // Only the result is replaced, as the confirming Script is still in place. FileName becomes
    // the first of the joined paths.
    m_fake.Confirmed = { "/mail\0a.eml\0b.eml\0\0"s, 0, 1 };
    ASSERT_TRUE(multi.Execute());
    EXPECT_EQ(multi.Files, (std::vector<std::string> { "/mail/a.eml", "/mail/b.eml" }));
    EXPECT_EQ(multi.FileName(), "/mail/a.eml");
}

TEST_F(DialogRun, EventsArriveInOrderAndTheDialogIsCentred)
{
    TOpenInfoDialog dialog;
    dialog.DisableFileName = true;
    std::vector<std::string> log;
    dialog.OnShow = [&](TCommonDialogEx &) { log.push_back("show"); };
    dialog.OnSelectionChange = [&](TCommonDialogEx &) { log.push_back("selection"); };
    dialog.OnFolderChange = [&](TCommonDialogEx &) { log.push_back("folder"); };
    dialog.OnTypeChange = [&](TCommonDialogEx &) { log.push_back("type"); };
    dialog.OnClose = [&](TCommonDialogEx &) { log.push_back("close"); };
    dialog.Filter = "Messages|*.eml|*.*|*.*";
    // Each user action should log one event, with show before the script and close after it, even
    // though the run is cancelled.
    m_fake.Script = [&](t_fakefiledialog &fake) {
        EXPECT_EQ(fake.MovedTo, (t_point { 312, 156 })) << "centred after OnShow";
        EXPECT_TRUE(fake.NameBoxDisabled);
        fake.Select("/nowhere/at/all");
        fake.EnterFolder();
        fake.PickType(1); // the current index again: nothing
        fake.PickType(2);
        EXPECT_EQ(dialog.FilterIndex(), 2) << "the running dialog's index";
        // Assigned directly, without an event, so FileName must ask the running dialog instead of
        // returning a stored value.
        fake.Path = "/typed/now";
        EXPECT_EQ(dialog.FileName(), "/typed/now") << "the running dialog's path";
        return false;
    };
    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ(log, (std::vector<std::string> { "show", "selection", "folder", "type", "close" }));
    EXPECT_EQ(dialog.FilterIndex(), 1) << "a cancelled run keeps the stored index";
}

TEST_F(DialogRun, TypeChangeRenamesTheTypedNameInSaveDialogsOnly)
{
    TSaveInfoDialog save;
    save.Filter = "Report|*.pdf|*.*|*.*";
    save.SetFileName("report.txt");
    std::vector<std::string> names;
    m_fake.Script = [&](t_fakefiledialog &fake) {
        // Index 1 is current at the start and picking it again does nothing, so the script moves
        // to *.* first. That leaves report.txt alone, and going back to *.pdf makes it report.pdf.
        fake.PickType(2);
        names.push_back(fake.NameBox);
        fake.PickType(1);
        names.push_back(fake.NameBox);
        fake.NameBox = "report";
        fake.PickType(2);
        fake.PickType(1);
        names.push_back(fake.NameBox);
        return false;
    };
    save.Execute();
    EXPECT_EQ(names, (std::vector<std::string> { "report.txt", "report.pdf", "report" }));

    TOpenInfoDialog open;
    open.Filter = save.Filter;
    open.SetFileName("report.txt");
    // The same Script runs again for the open dialog and appends to this vector by reference, so
    // the earlier names must go first.
    names.clear();
    open.Execute();
    EXPECT_EQ(names, (std::vector<std::string> { "report.txt", "report.txt", "report" }))
        << "an open dialog never renames";

    m_fake.HasNameBox = false;
    save.SetFileName("report.txt");
    m_fake.Script = [&](t_fakefiledialog &fake) {
        fake.PickType(2);
        fake.PickType(1);
        EXPECT_EQ(fake.NameBox, "report.txt") << "no file-name box, nothing to rename";
        return false;
    };
    save.Execute();
}

TEST_F(DialogRun, SelectionTrackingAndTheInfoPanel)
{
    const t_tempfolder temp;
    const std::string file = temp.File("a.eml");
    const std::string folderName = PathNamePart(temp.Path);
    m_fake.TypeNames[file] = "E-mail message";
    m_fake.TypeNames[temp.Path] = "Folder";
    // The folder is registered with and without its separator because the rows below select it in
    // both forms.
    m_fake.TypeNames[temp.Path + "/"] = "Folder";
    // An existing path is selected as it is. A pattern falls back to its folder without the
    // separator, a new name to its folder with it, and a path whose folder is missing stays
    // unchanged with no info. Info is the type name, a carriage return and the display name; the
    // root has no registered type, so only its name appears, without an icon.
    struct {
        const char *name;
        std::string current;
        std::string selected;
        std::string info;
        bool icon;
    } rows[] = {
        { "existing file", file, file,
            "E-mail message\r"
            "a.eml",
            true },
        { "pattern typed in a folder", temp.Path + "/*.txt", temp.Path, "Folder\r" + folderName,
            true },
        { "new name in an existing folder", temp.Path + "/new.eml", temp.Path + "/",
            "Folder\r" + folderName, true },
        { "nothing existing", temp.Path + "/gone/x.eml", temp.Path + "/gone/x.eml", "", false },
        { "root", "/", "/", "/", false },
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        TOpenInfoDialog dialog;
        int infos = 0;
        dialog.OnInfo = [&](TCommonDialogEx &) { ++infos; };
        m_fake.Script = [&](t_fakefiledialog &fake) {
            fake.Select(row.current);
            return false;
        };
        dialog.Execute();
        EXPECT_EQ(dialog.SelectedPath(), row.selected);
        // The fake is shared by all rows, so the row with nothing existing also proves that the
        // previous row's text is cleared.
        EXPECT_EQ(m_fake.Info, row.info);
        EXPECT_EQ(dialog.InfoText(), row.info);
        EXPECT_EQ(m_fake.InfoIcon, row.icon);
        EXPECT_EQ(dialog.SelectedIcon() != nullptr, row.icon);
        EXPECT_EQ(infos, row.info.empty() ? 0 : 1) << "OnInfo only for an existing item";
    }
}

} // namespace
