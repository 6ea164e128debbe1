// quillet-cat's forms for scripts and batches, run as a user runs them: the
// PDF of one message and of many, the JSON object, one part's body, and the
// manual page beside the usage text.

#include "support/cat_run.h"
#include "support/corpus_files.h"
#include "support/file_text.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

using quillet::test::CorpusMessages;
using quillet::test::ReadAll;
using quillet::test::RunCat;
using quillet::test::RunCatOnTerminal;
using quillet::test::t_run;
using quillet::test::t_terminalrun;
namespace fs = std::filesystem;

namespace {

// The output of a shell command.
std::string CommandOutput(const std::string &command)
{
    // The command's exit status is dropped, so a command that fails or cannot start shows up only
    // as empty or short text. Callers notice it because the text they look for is missing.
    std::string out;
    if (std::FILE *pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        // fread returns 0 at the end of the output and on an error, which ends the loop. Each
        // append is given the count n, so zero bytes in the output are kept.
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            out.append(buffer, n);
        ::pclose(pipe);
    }
    return out;
}

// One field of pdfinfo's report ("Pages", "Title"...), its blanks trimmed.
std::string PdfInfo(const fs::path &pdf, const std::string &field)
{
    // The path stands between single quotes in a shell command, so it must not hold a single quote
    // itself. With the error output dropped, a PDF that is missing or unreadable gives an empty
    // report.
    std::istringstream report(CommandOutput("pdfinfo '" + pdf.string() + "' 2>/dev/null"));
    for (std::string line; std::getline(report, line);) {
        // rfind from position 0 matches only at the start of the line, and the colon keeps "Page"
        // from matching "Pages:". A line "Title:   A link" gives "A link". When nothing but blanks
        // follow the colon, find_first_not_of returns npos; std::min brings that down to the
        // line's length, so substr returns an empty string instead of throwing.
        if (line.rfind(field + ":", 0) == 0)
            return line.substr(
                std::min(line.size(), line.find_first_not_of(' ', field.size() + 1)));
    }
    // A field that is not in the report and a report that could not be made both end here, as the
    // empty string.
    return {};
}

// The words of text that start with '-' ("--png", "-o") after a blank, a '['
// or at the start; "\\-" is read as '-' (the manual's form).
std::vector<std::string> OptionWords(std::string text)
{
    // Only the backslash is erased, so "\\-\\-png" becomes "--png" after two rounds. Every round
    // removes one backslash, so the loop ends. The text is taken by value because it is edited
    // here.
    for (std::size_t at; (at = text.find("\\-")) != std::string::npos;)
        text.erase(at, 1);
    std::vector<std::string> words;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A dash inside a word, as in "command-line", does not start an option, since the
        // character before it is neither a blank nor '['.
        if (text[i] != '-' || (i > 0 && text[i - 1] != ' ' && text[i - 1] != '['))
            continue;
        std::size_t end = i;
        // A word runs on over dashes and lower-case letters alone, so "--part N [-o FILE]" gives
        // "--part" and "-o": the blank ends the first and second words, and the capitals are never
        // reached.
        while (end < text.size() && (text[end] == '-' || (text[end] >= 'a' && text[end] <= 'z')))
            ++end;
        // A lone "-", such as the name for standard input, is one character long and is not an
        // option.
        if (end > i + 1)
            words.push_back(text.substr(i, end - i));
        // The loop's ++i then also steps over the character that ended the word. Nothing is lost,
        // since that character is no dash and cannot start a word.
        i = end;
    }
    return words;
}

// "2024-03-01T12:30:00+03:00"
bool IsIsoDateTime(const std::string &text)
{
    // In the shape 'd' stands for a digit and '+' for either sign; every other character must
    // match itself. Only the form is checked, not the ranges: month 99 would pass. A time that
    // ends in "Z" instead of "+00:00" fails on its length.
    const std::string shape = "dddd-dd-ddTdd:dd:dd+dd:dd";
    if (text.size() != shape.size())
        return false;
    for (std::size_t i = 0; i < shape.size(); ++i) {
        bool ok = text[i] == shape[i];
        if (shape[i] == 'd')
            ok = std::isdigit(static_cast<unsigned char>(text[i])) != 0;
        else if (shape[i] == '+')
            ok = text[i] == '+' || text[i] == '-';
        if (!ok)
            return false;
    }
    return true;
}

// --parts' output with the size column of an undecodable part (its error
// text) as "*".
std::string PartsWithoutErrors(const std::string &parts)
{
    std::istringstream lines(parts);
    std::string out;
    for (std::string line; std::getline(lines, line);) {
        // The size is the last column, so the last tab divides it from the rest:
        // "2\timage/gif\timage.gif\t43" stays as it is, while a text in place of 43 turns into
        // "*". In a line without a tab, npos + 1 wraps to 0 and the whole line is taken as the
        // size.
        const std::size_t tab = line.rfind('\t');
        const std::string size = line.substr(tab + 1);
        const bool number =
            !size.empty() && size.find_first_not_of("0123456789") == std::string::npos;
        out += line.substr(0, tab + 1) + (number ? size : "*") + "\n";
    }
    return out;
}

// The "-" sends the text to standard output, and -layout keeps the words where they stand on the
// page, which the checks of blanks around links depend on.
std::string PdfText(const fs::path &pdf)
{
    return CommandOutput("pdftotext -layout '" + pdf.string() + "' - 2>/dev/null");
}

// True only if both tools are found. The tests that read a PDF back ask this first, because
// without the tools PdfInfo and PdfText return empty strings and the checks would fail instead of
// being skipped.
bool HavePoppler()
{
    return std::system("command -v pdfinfo >/dev/null && command -v pdftotext >/dev/null") == 0;
}

// Gives each test an empty folder with an "out" folder in it, removed afterwards even when an
// assertion has ended the test early.
class QuilletCatOutputs : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test processes that run at the same time apart. A folder left by an
        // earlier process with the same id is cleared before use.
        m_root = fs::temp_directory_path() / ("quillet-cat-outputs-" + std::to_string(::getpid()));
        fs::remove_all(m_root);
        fs::create_directories(m_root / "out");
    }
    void TearDown() override { fs::remove_all(m_root); }
    [[nodiscard]] std::string Quoted(const fs::path &path) const
    {
        return "'" + path.string() + "'";
    }
    fs::path m_root;
};

} // namespace

TEST_F(QuilletCatOutputs, PrintsPdfsWithTitleCreatorPaperAndText)
{
    if (!HavePoppler())
        GTEST_SKIP() << "poppler-utils is not installed";
    // The file names are relative to the fixtures' folder kData, and the options are put into the
    // command line as they stand.
    struct {
        const char *file;
        const char *options;
        const char *title;
        const char *paper;
        bool manyPages;
    } const rows[] = {
        { "../print/link.eml", "", "A link", "(A4)", false },
        { "../print/link.eml", "--paper letter", "A link", "(letter)", false },
        { "../print/link.eml", "--paper a4", "A link", "(A4)", false },
        { "../print/long.eml", "", "A long letter", "(A4)", true },
        // No subject: the title is "empty"; no message: the view's own "text".
        { "no_subject_from.eml", "", "empty", "(A4)", false },
        { "empty.eml", "", "text", "(A4)", false },
        { "../print/pictures.eml", "--paper letter", "Printed subject", "(letter)", false },
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string(row.file) + " " + row.options);
        const fs::path pdf = m_root / "view.pdf";
        const t_run run =
            RunCat(std::string("--pdf ") + Quoted(pdf) + " " + row.options + " " + row.file);
        // A message that ends in an error is printed with its error line.
        EXPECT_EQ(run.Status, std::string(row.file) == "empty.eml" ? 1 : 0) << run.Err;
        EXPECT_EQ(run.Out, "");
        EXPECT_EQ(PdfInfo(pdf, "Creator"), "Quillet 0.1");
        // The view's first line: the subject, or the sender.
        const std::string subject = CommandOutput("cd '" + quillet::test::kData.string() + "' && '"
            + quillet::test::kTool.string() + "' '" + row.file + "' 2>/dev/null | head -1");
        // The job title is the subject.
        EXPECT_EQ(PdfInfo(pdf, "Title"), row.title);
        // pdfinfo gives the measures and then the paper's name in brackets, so only the name is
        // looked for.
        EXPECT_NE(PdfInfo(pdf, "Page size").find(row.paper), std::string::npos)
            << PdfInfo(pdf, "Page size");
        // If there is no PDF the field is empty and atoi gives 0, which fails both the one-page
        // and the many-page check.
        const int pages = std::atoi(PdfInfo(pdf, "Pages").c_str());
        EXPECT_TRUE(row.manyPages ? pages > 1 : pages == 1) << pages;
        // The text stays text.
        const std::string text = PdfText(pdf);
        // head -1 keeps the line end, which the PDF's text need not have at that place, so the
        // last character is cut off.
        EXPECT_NE(text.find(subject.substr(0, subject.size() - 1)), std::string::npos) << text;
        // The rows share one file name. Without the removal, a row that wrote nothing could be
        // checked against the PDF of the row before.
        fs::remove(pdf);
    }
}

TEST_F(QuilletCatOutputs, PdfRunsKeepTheirPlacesAroundALink)
{
    if (!HavePoppler())
        GTEST_SKIP() << "poppler-utils is not installed";
    const fs::path pdf = m_root / "link.pdf";
    ASSERT_EQ(RunCat("--pdf " + Quoted(pdf) + " ../print/link.eml").Status, 0);
    // pdftotext works out the blanks from the positions of the runs on the page, so a run printed
    // too far left or right would show here as a missing or an extra space.
    const std::string text = PdfText(pdf);
    // One space before the link and one after it, as laid out.
    EXPECT_NE(text.find("откройте https://example.org/page и"), std::string::npos) << text;
    EXPECT_NE(
        text.find("Write to desk@example.org or see www.example.org today."), std::string::npos)
        << text;
}

TEST_F(QuilletCatOutputs, PdfPaperFollowsLcPaper)
{
    if (!HavePoppler())
        GTEST_SKIP() << "poppler-utils is not installed";
    // The locales of a Letter and an A4 country, compiled into a folder of
    // the test's own (LOCPATH) from the C library's locale sources.
    const fs::path locales = m_root / "locales";
    fs::create_directories(locales);
    for (const char *name : { "en_US", "de_DE" }) {
        // The output name holds slashes, so localedef writes a folder at that path and leaves the
        // system's locale archive alone.
        const std::string command = std::string("localedef -i ") + name + " -f UTF-8 "
            + Quoted(locales / name) + " >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0 || !fs::exists(locales / name))
            GTEST_SKIP() << "localedef cannot compile " << name << " (package locales)";
    }
    // What follows the first blank in env is an option for the program, not part of the
    // environment. The last row shows that --paper wins over the locale.
    const struct {
        const char *env;
        const char *paper;
    } rows[] = {
        { "LC_PAPER=en_US", "(letter)" },
        { "LC_PAPER=de_DE", "(A4)" },
        { "LANG=en_US", "(letter)" },
        { "LC_PAPER=en_US --paper a4", "(A4)" },
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.env);
        const fs::path pdf = m_root / "link.pdf";
        std::string env = row.env;
        std::string paper;
        // "LC_PAPER=en_US --paper a4" is split into "LC_PAPER=en_US" and " --paper a4", which
        // keeps its leading blank for the command line. The tail must be copied before resize cuts
        // it off.
        if (const std::size_t blank = env.find(' '); blank != std::string::npos) {
            paper = env.substr(blank);
            env.resize(blank);
        }
        // LC_ALL is emptied because a set value would override both LC_PAPER and LANG, and the
        // rows would then have no effect.
        const t_run run = RunCat("--pdf " + Quoted(pdf) + paper + " ../print/link.eml", {},
            "LC_ALL= LOCPATH=" + Quoted(locales) + " " + env);
        ASSERT_EQ(run.Status, 0) << run.Err;
        EXPECT_NE(PdfInfo(pdf, "Page size").find(row.paper), std::string::npos)
            << PdfInfo(pdf, "Page size");
        fs::remove(pdf);
    }
}

TEST_F(QuilletCatOutputs, PdfFolderGoesOnPastABadFileAndOverwritesNothing)
{
    if (!HavePoppler())
        GTEST_SKIP() << "poppler-utils is not installed";
    const fs::path out = m_root / "out";
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the program runs.
    std::ofstream(out / "link.pdf") << "keep";
    const fs::path bad = m_root / "missing.eml";
    // link.eml is given twice while link.pdf is already taken, so its two PDFs become link[1].pdf
    // and link[2].pdf. Two good files follow the missing one, to show that the run goes on.
    const t_run run = RunCat("--pdf-dir " + Quoted(out) + " ../print/link.eml " + Quoted(bad)
        + " ../print/pictures.eml ../print/link.eml html_only.eml");
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Out, "");
    // One error line naming the file, and no progress display into a file.
    EXPECT_EQ(
        run.Err, "quillet-cat: Cannot open file " + bad.string() + ": No such file or directory\n");
    EXPECT_EQ(ReadAll(out / "link.pdf"), "keep");
    // directory_iterator has no fixed order; the set makes the comparison independent of it.
    std::set<std::string> names;
    for (const auto &e : fs::directory_iterator(out))
        names.insert(e.path().filename().string());
    EXPECT_EQ(names,
        (std::set<std::string> {
            "link.pdf", "link[1].pdf", "link[2].pdf", "pictures.pdf", "html_only.pdf" }));
    EXPECT_EQ(PdfInfo(out / "link[1].pdf", "Title"), "A link");
    EXPECT_EQ(PdfInfo(out / "pictures.pdf", "Title"), "Printed subject");
    EXPECT_EQ(PdfInfo(out / "html_only.pdf", "Pages"), "1");
}

TEST_F(QuilletCatOutputs, PdfFolderShowsItsProgressOnATerminalOnly)
{
    const fs::path out = m_root / "out";
    // These arguments are passed as a list, so the folder is given without shell quotes.
    const t_terminalrun run = RunCatOnTerminal(STDERR_FILENO,
        { "--pdf-dir", out.string(), "../print/link.eml", "html_only.eml", "nowhere.eml" });
    EXPECT_EQ(run.Status, 1);
    // The sequence returns to the line's start and erases it. The count is of files already done:
    // 0 while the first is printed, 2 while the third is.
    EXPECT_NE(run.Terminal.find("\r\033[K[0/3] ../print/link.eml"), std::string::npos)
        << run.Terminal;
    EXPECT_NE(run.Terminal.find("[2/3] nowhere.eml"), std::string::npos) << run.Terminal;
    // The error line stands on a cleared line, and the display is cleared at
    // the end.
    EXPECT_NE(
        run.Terminal.find("\r\033[Kquillet-cat: Cannot open file nowhere.eml"), std::string::npos)
        << run.Terminal;
    EXPECT_EQ(run.Terminal.substr(run.Terminal.size() - 4), "\r\033[K");
    EXPECT_TRUE(fs::exists(out / "link.pdf"));
    EXPECT_TRUE(fs::exists(out / "html_only.pdf"));
}

// The JSON object agrees with the text form and the part list on every
// message of the corpus, and is valid UTF-8 (the parser rejects anything else).
TEST(QuilletCatJson, AgreesWithTheTextFormAndThePartListOnTheCorpus)
{
    const std::vector<fs::path> messages = CorpusMessages();
    if (messages.empty())
        GTEST_SKIP() << "corpus not found";
    for (const fs::path &message : messages) {
        SCOPED_TRACE(message.filename().string());
        const std::string file = "'" + message.string() + "'";
        const t_run json = RunCat("--json " + file);
        const t_run text = RunCat(file);
        const t_run parts = RunCat("--parts " + file);
        EXPECT_EQ(json.Status, text.Status);
        EXPECT_EQ(json.Err, text.Err);
        nlohmann::json object;
        try {
            object = nlohmann::json::parse(json.Out);
        } catch (const nlohmann::json::exception &e) {
            // A message whose JSON does not parse is noted as a failure, and the rest of the
            // corpus is still checked.
            ADD_FAILURE() << e.what();
            continue;
        }
        // On a non-const object, operator[] adds a null for a key that is absent. The is_null()
        // checks below therefore accept an absent key too, while reading one as a string throws
        // and fails the test.
        ASSERT_TRUE(object.is_object());
        EXPECT_EQ(object["text"].get<std::string>(), text.Out);
        const std::string subject = object["subject"];
        const std::string sender = object["sender"]["shown"];
        // The text's first lines are the subject and the sender (those not
        // empty) with the date.
        std::string expected = subject;
        // The line break stands only between two non-empty values. With both and a date the result
        // is "Subject\nSender\t(date)"; with no subject it starts at the sender.
        expected += !subject.empty() && !sender.empty() ? "\n" : "";
        expected += sender;
        if (!object["date"]["shown"].is_null()) {
            expected += "\t(" + object["date"]["shown"].get<std::string>() + ")";
            const std::string iso = object["date"]["iso8601"];
            EXPECT_TRUE(IsIsoDateTime(iso)) << iso;
            // The view's date is the ISO date in local time (UTC here).
            const std::string shown = object["date"]["shown"];
            // "2026-12-21T10:15:00+00:00" gives "2026-12-21" and "10:15:00". A shown date of ten
            // characters has no time, which stands for midnight, so " 00:00:00" is added before
            // comparing.
            EXPECT_EQ(iso.substr(0, 10) + " " + iso.substr(11, 8),
                shown.size() == 10 ? shown + " 00:00:00" : shown);
        } else {
            EXPECT_TRUE(object["date"]["iso8601"].is_null());
        }
        if (!subject.empty() || !sender.empty()) {
            EXPECT_EQ(text.Out.rfind(expected, 0), 0u) << text.Out.substr(0, 200);
        }
        const std::string address = object["sender"]["address"];
        if (!address.empty()) {
            EXPECT_NE(sender.find(address), std::string::npos);
        }
        // Each part as --parts lists it.
        std::ostringstream listed;
        for (const auto &part : object["parts"]) {
            std::string name =
                part["attachment_name"].is_null() ? "" : part["attachment_name"].get<std::string>();
            // A tab or line end in a name would break the list's columns, so the expected line has
            // blanks in their place.
            std::replace_if(
                name.begin(), name.end(),
                [](char c) { return c == '\t' || c == '\r' || c == '\n'; }, ' ');
            listed << part["index"].get<int>() << '\t'
                   << (part["content_type"].is_null() ? ""
                                                      : part["content_type"].get<std::string>())
                   << '\t' << name << '\t';
            // The "*" matches what PartsWithoutErrors puts in place of the error text.
            if (part["size"].is_null())
                listed << "*";
            else
                listed << part["size"].get<std::size_t>();
            listed << '\n';
        }
        // An undecodable part's size column is the error text.
        EXPECT_EQ(listed.str(), PartsWithoutErrors(parts.Out));
    }
}

TEST(QuilletCatJson, SplitsTheSenderAndMarksHowEachPartIsShown)
{
    const t_run run = RunCat("--json png_icons.eml");
    ASSERT_EQ(run.Status, 0) << run.Err;
    const nlohmann::json object = nlohmann::json::parse(run.Out);
    EXPECT_EQ(object["sender"]["name"], "Tester");
    EXPECT_EQ(object["sender"]["address"], "t@example.org");
    EXPECT_EQ(object["date"]["iso8601"], "2026-12-21T10:15:00+00:00");
    EXPECT_TRUE(object["error"].is_null());
    const auto &parts = object["parts"];
    // This must be fatal: the array is const, and indexing it past its end is undefined.
    ASSERT_EQ(parts.size(), 5u);
    EXPECT_TRUE(parts[1]["body"].get<bool>());
    EXPECT_FALSE(parts[1]["attachment_line"].get<bool>());
    // The icons have their lines and their pictures.
    EXPECT_TRUE(parts[2]["attachment_line"].get<bool>());
    EXPECT_TRUE(parts[2]["picture"].get<bool>());
    EXPECT_EQ(parts[2]["attachment_name"], "small.ico");
    EXPECT_EQ(parts[2]["size"], 142);

    const t_run unreadable = RunCat("--json unreadable_date.eml");
    EXPECT_TRUE(nlohmann::json::parse(unreadable.Out)["date"]["iso8601"].is_null());
    // The same moment as above, 10:15 in UTC, is 13:15 in Moscow, and the offset follows the zone.
    const t_run local = RunCat("--json png_icons.eml", {}, "TZ=Europe/Moscow");
    EXPECT_EQ(nlohmann::json::parse(local.Out)["date"]["iso8601"], "2026-12-21T13:15:00+03:00");
}

// --part gives the bytes --save-attachments saves, for every attachment of
// the corpus.
TEST(QuilletCatPart, IsWhatSaveAttachmentsSavesOnTheCorpus)
{
    const std::vector<fs::path> messages = CorpusMessages();
    if (messages.empty())
        GTEST_SKIP() << "corpus not found";
    const fs::path root =
        fs::temp_directory_path() / ("quillet-cat-part-" + std::to_string(::getpid()));
    int compared = 0;
    for (const fs::path &message : messages) {
        SCOPED_TRACE(message.filename().string());
        // Every message starts with an empty folder, so files saved from the one before cannot
        // affect the names.
        fs::remove_all(root);
        fs::create_directories(root);
        const std::string file = "'" + message.string() + "'";
        const nlohmann::json object = nlohmann::json::parse(RunCat("--json " + file).Out);
        const t_run saved = RunCat("--save-attachments '" + root.string() + "' " + file);
        std::istringstream paths(saved.Out);
        for (const auto &part : object["parts"]) {
            // Parts without a name, undecodable parts and empty parts have no line in the saved
            // list, so they must not take one. If this condition and the program's rule differed,
            // each later part would be compared with the wrong file.
            if (part["attachment_name"].is_null() || part["size"].is_null() || part["size"] == 0)
                continue;
            std::string path;
            ASSERT_TRUE(std::getline(paths, path));
            const t_run body =
                RunCat("--part " + std::to_string(part["index"].get<int>()) + " " + file);
            EXPECT_EQ(body.Status, 0) << body.Err;
            // EXPECT_TRUE on the comparison keeps a mismatch from printing both binary bodies; the
            // path is shown instead.
            EXPECT_TRUE(body.Out == ReadAll(path)) << path;
            ++compared;
        }
    }
    fs::remove_all(root);
    // Without this, a corpus with no attachments would pass with nothing compared.
    EXPECT_GT(compared, 0);
}

TEST_F(QuilletCatOutputs, PartWritesANewFileOrFailsClearly)
{
    const fs::path out = m_root / "out" / "small.ico";
    // The rows run from m_root, so the message needs its full path, while "out/small.ico" there
    // means the file written just below.
    const std::string icons = Quoted(quillet::test::kData / "png_icons.eml");
    EXPECT_EQ(RunCat("--part 2 -o " + Quoted(out) + " png_icons.eml").Status, 0);
    EXPECT_EQ(ReadAll(out), RunCat("--part 2 png_icons.eml").Out);
    EXPECT_EQ(ReadAll(out).size(), 142u);
    struct {
        // Indexes start at 0, so with five parts 5 is the first that does not exist. The "File
        // exists" row relies on the file written above.
        std::string args;
        const char *error;
    } const rows[] = {
        { "--part 5 " + icons, "no part 5 (the message has 5 parts)" },
        { "--part 1000000 " + icons, "no part 1000000 (the message has 5 parts)" },
        { "--part 2 " + Quoted(quillet::test::kData / "empty_part.eml"), "part 2 has no body" },
        { "--part 2 -o out/small.ico " + icons, "cannot create out/small.ico: File exists" },
        { "--part 2 -o nowhere/x " + icons, "cannot create nowhere/x: No such file or directory" },
        { "--part 2 -o out/ " + icons, "cannot create out/: Is a directory" },
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.args);
        const t_run run = RunCat(row.args, {}, {}, "cd '" + m_root.string() + "' && ");
        EXPECT_EQ(run.Status, 1);
        EXPECT_EQ(run.Out, "");
        EXPECT_EQ(run.Err, "quillet-cat: " + std::string(row.error) + "\n");
    }
    // The file that was there is kept.
    EXPECT_EQ(ReadAll(out).size(), 142u);
    // To a terminal the bytes are refused.
    const t_terminalrun tty = RunCatOnTerminal(STDOUT_FILENO, { "--part", "2", "png_icons.eml" });
    EXPECT_EQ(tty.Status, 1);
    EXPECT_EQ(tty.Terminal, "");
}

// The manual page lists exactly the options of the usage text.
TEST(QuilletCatManual, ListsTheOptionsOfTheUsageText)
{
    std::set<std::string> usage;
    const std::string help = RunCat("--help").Out;
    std::istringstream lines(help);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("  -", 0) != 0)
            continue;
        // The descriptions start at column 26, so the cut keeps options mentioned there, such as
        // --png in the line of --size, from being counted.
        for (const std::string &word : OptionWords(line.substr(0, 26)))
            usage.insert(word);
    }
    usage.insert("-h"); // the alias of --help, which the usage text does not show
    std::set<std::string> manual;
    std::istringstream page(ReadAll(fs::path(QUILLET_SOURCE_DIR) / "data" / "quillet-cat.1"));
    bool tagged = false;
    for (std::string line; std::getline(page, line);) {
        // Only a bold line directly after .TP is an entry's heading; options in bold within
        // running text are passed over. The prefix also matches macros such as .BR.
        if (tagged && line.rfind(".B", 0) == 0) {
            for (const std::string &word : OptionWords(line))
                manual.insert(word);
        }
        // Set after the check, so that in the next round it tells whether the line before was .TP.
        tagged = line == ".TP";
    }
    EXPECT_EQ(manual, usage);
    // Two sets that were both nearly empty would also be equal; this makes sure that options were
    // read at all.
    EXPECT_GT(usage.size(), 10u);
}
