// quillet-cat run as a user runs it, on small fixture messages: its whole
// output, its exit status, and what it writes.

#include "platform/message_error.h"
#include "platform/png_picture.h"
#include "support/cat_run.h"
#include "support/file_text.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

using quillet::test::kData;
using quillet::test::kTool;
using quillet::test::ReadAll;
using quillet::test::RunCat;
using quillet::test::RunCatOnTerminal;
using quillet::test::t_run;
using quillet::test::t_terminalrun;
namespace fs = std::filesystem;

namespace {

class QuilletCatFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_root = fs::temp_directory_path() / ("quillet-cat-save-" + std::to_string(::getpid()));
        fs::remove_all(m_root);
        fs::create_directories(m_root / "out");
    }
    void TearDown() override { fs::remove_all(m_root); }
    fs::path m_root;
};

} // namespace

// Each fixture's whole output is kept beside it as <name>.txt.
TEST(QuilletCat, PrintsTheComposedViewOfEachFixture)
{
    struct Row {
        const char *name;
        int status;
    };
    const Row rows[] = {
        { "koi8r_base64_subject", 0 }, // KOI8-R subject in base64
        { "utf8_q_subject", 0 }, // UTF-8 subject in Q encoding
        { "unlabelled_koi8r_body", 0 }, // KOI8-R body without charset
        { "html_only", 0 }, // notice, converted text with link and list item
        { "alternative", 0 }, // the other notice and the plain text
        { "embedded_message", 0 }, // listed by its subject
        { "nameless_gif", 0 }, // listed as image.gif
        { "unreadable_date", 0 }, // no date
        { "no_subject_from", 0 }, // the date starts the first line
        { "damaged_icons", 0 }, // icons that fail when decoded are no pictures
        { "png_icons", 0 }, // icons whose images are PNG files
        { "terminal_controls", 0 }, // escape sequences, byte for byte into a file
        { "empty", 1 }, // zero bytes: the error line, status 1
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const t_run run = RunCat(std::string(row.name) + ".eml");
        EXPECT_EQ(run.Status, row.status);
        EXPECT_EQ(run.Out, ReadAll(kData / (std::string(row.name) + ".txt")));
        EXPECT_EQ(run.Err.empty(), row.status == 0) << run.Err;
    }
}

// A path that is no readable message file ends the view with the open error
// and its reason; a pipe or a device is turned down at once (the pipe here
// has no writer: waiting for one would hang).
TEST(QuilletCat, UnreadablePathsEndTheViewWithTheOpenErrorAndItsReason)
{
    const fs::path fifo =
        fs::temp_directory_path() / ("quillet-cat-fifo-" + std::to_string(::getpid()));
    fs::remove(fifo);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Row {
        const char *name;
        std::string path;
        const char *reason;
    };
    const Row rows[] = {
        { "missing", "no-such-file.eml", "No such file or directory" },
        { "a folder", ".", "Is a directory" },
        { "a pipe", fifo.string(), "Not a regular file" },
        { "a device", "/dev/zero", "Not a regular file" },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        for (const char *option : { "", "--parts " }) {
            const t_run run = RunCat(option + ("'" + row.path + "'"));
            const std::string error = "Cannot open file " + row.path + ": " + row.reason;
            EXPECT_EQ(run.Status, 1);
            EXPECT_EQ(run.Out, *option ? "" : "<error> " + error + "\n");
            EXPECT_EQ(run.Err, "quillet-cat: " + error + "\n");
        }
    }
    fs::remove(fifo);
}

// The usage text, made from the option table.
constexpr const char *kUsage =
    "Usage: quillet-cat [OPTION] FILE.eml\n"
    "Prints the message as the Quillet viewer shows it; FILE \"-\" reads it from\n"
    "standard input (./- names a file called \"-\").\n"
    "  --parts                 list the parts: index, type, attachment name, body bytes\n"
    "  --save-attachments DIR  save every attachment into DIR (existing files are kept)\n"
    "  --png OUT [--width PX]  paint the view into the PNG file OUT\n"
    "  --size S                with --png: the top of the view within S x S pixels\n"
    "  --json                  the message as one JSON object (see the README)\n"
    "  --part N [-o FILE]      part N's decoded body to stdout, or into the new FILE\n"
    "  --pdf OUT               print the view into the PDF file OUT\n"
    "  --pdf-dir DIR FILE...   print each FILE into DIR/<its name without .eml>.pdf\n"
    "  --paper a4|letter       the PDF's paper (default: the locale's, LC_PAPER)\n"
    "  --help                  show this help\n"
    "  --version               show the program's name and version\n";

TEST(QuilletCat, UsageErrorsExitWithTwo)
{
    struct {
        const char *args;
        const char *error;
    } const rows[] = {
        { "", "no message file given" },
        { "--bogus x.eml", "unknown option --bogus" },
        { "--save-attachments", "--save-attachments needs a folder" },
        { "--png", "--png needs a file name" },
        { "a.eml b.eml", "only one message file can be given" },
        { "--width 10 a.eml", "--width goes with --png" },
        { "--width 0 --png x.png a.eml", "--width needs a number of pixels from 1 to 20000" },
        { "--width abc --bogus", "--width needs a number of pixels from 1 to 20000" },
        { "--parts --png x.png a.eml",
            "--parts, --save-attachments, --png, --json, --part, --pdf and --pdf-dir exclude each "
            "other" },
        { "--json --part 1 a.eml",
            "--parts, --save-attachments, --png, --json, --part, --pdf and --pdf-dir exclude each "
            "other" },
        { "--json a.eml b.eml", "only one message file can be given" },
        { "--pdf x.pdf a.eml b.eml", "only one message file can be given" },
        { "--part x a.eml", "--part needs a part index (see --parts)" },
        { "--part -1 a.eml", "--part needs a part index (see --parts)" },
        { "-o x a.eml", "-o goes with --part" },
        { "--paper a5 --pdf x.pdf a.eml", "--paper needs a4 or letter" },
        { "--paper a4 a.eml", "--paper goes with --pdf or --pdf-dir" },
        { "--size 0 --png x.png a.eml", "--size needs a number of pixels from 1 to 4096" },
        { "--size 64 a.eml", "--size goes with --png" },
        { "--pdf-dir", "--pdf-dir needs a folder" },
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.args);
        const t_run run = RunCat(row.args);
        EXPECT_EQ(run.Status, 2);
        EXPECT_TRUE(run.Out.empty());
        EXPECT_EQ(run.Err, "quillet-cat: " + std::string(row.error) + "\n" + kUsage);
    }
    for (const char *help : { "--help", "-h", "--parts --help" }) {
        SCOPED_TRACE(help);
        const t_run run = RunCat(help);
        EXPECT_EQ(run.Status, 0);
        EXPECT_EQ(run.Out, kUsage);
    }
    EXPECT_EQ(RunCat("--version").Out.rfind("Quillet ", 0), 0u);
}

TEST(QuilletCat, ListsPartsWithNamesAndDecodedSizes)
{
    const t_run run = RunCat("--parts nameless_gif.eml");
    EXPECT_EQ(run.Status, 0);
    // The multipart's body bytes, the text, and the nameless GIF as image.gif.
    EXPECT_EQ(
        run.Out, "0\tmultipart/mixed\t\t187\n1\ttext/plain\t\t28\n2\timage/gif\timage.gif\t43\n");
}

TEST_F(QuilletCatFiles, SavesHostileNamesOnlyInsideTheFolderAndOverwritesNothing)
{
    std::ofstream(m_root / "out" / "same.txt") << "keep";
    const t_run run =
        RunCat("--save-attachments '" + (m_root / "out").string() + "' hostile_names.eml");
    EXPECT_EQ(run.Status, 0) << run.Err;
    // Nothing beside the folder, nothing below it.
    int outside = 0;
    for (const auto &e : fs::directory_iterator(m_root))
        outside += e.path().filename() != "out";
    EXPECT_EQ(outside, 0);
    std::set<std::string> names;
    for (const auto &e : fs::directory_iterator(m_root / "out")) {
        EXPECT_TRUE(e.is_regular_file()) << e.path();
        const std::string name = e.path().filename().string();
        names.insert(name);
        EXPECT_LE(name.size(), 255u);
        for (char c : name)
            EXPECT_GE(static_cast<unsigned char>(c), 32) << name;
    }
    EXPECT_EQ(ReadAll(m_root / "out" / "same.txt"), "keep");
    EXPECT_EQ(ReadAll(m_root / "out" / "same[1].txt"), "first");
    EXPECT_EQ(ReadAll(m_root / "out" / "same[2].txt"), "second");
    EXPECT_EQ(ReadAll(m_root / "out" / "attachment"), "dotdot");
    EXPECT_EQ(ReadAll(m_root / "out" / "_etc_passwd"), "passwd");
    EXPECT_EQ(ReadAll(m_root / "out" / "_._.._escape.txt"), "escape");
    // Neither hidden nor taken for an option.
    EXPECT_EQ(ReadAll(m_root / "out" / "_bash_profile"), "hidden");
    EXPECT_EQ(ReadAll(m_root / "out" / "_rf"), "option");
    for (const std::string &name : names)
        EXPECT_TRUE(name[0] != '.' && name[0] != '-') << name;
    EXPECT_EQ(names.size(), 11u); // ten attachments and the file that was there
    // Every saved path is printed, one a line.
    EXPECT_EQ(std::count(run.Out.begin(), run.Out.end(), '\n'), 10);
}

TEST_F(QuilletCatFiles, PaintsTheViewIntoAPng)
{
    const fs::path png = m_root / "view.png";
    const t_run run = RunCat("--png '" + png.string() + "' --width 640 html_only.eml");
    EXPECT_EQ(run.Status, 0) << run.Err;
    const std::string bytes = ReadAll(png);
    ASSERT_GT(bytes.size(), 24u);
    EXPECT_EQ(bytes.substr(0, 8), "\x89PNG\r\n\x1a\n");
    auto be32 = [&](std::size_t at) {
        return (static_cast<unsigned char>(bytes[at]) << 24)
            | (static_cast<unsigned char>(bytes[at + 1]) << 16)
            | (static_cast<unsigned char>(bytes[at + 2]) << 8)
            | static_cast<unsigned char>(bytes[at + 3]);
    };
    EXPECT_EQ(be32(16), 640u);
    EXPECT_GT(be32(20), 100u);
}

// "-" reads the message from standard input: piped in, every fixture prints
// and lists as the same file does; a message with LF line ends alone is
// taken as its CR LF form, as a file is.
// Without --png, quillet-cat composes without the icon theme and without a
// window system; what it prints must be what the painting form prints. A type
// whose icon name holds a comma (read as an icon index) is one of the cases.
TEST(QuilletCat, TextWithoutTheIconThemeIsTheTextWithIt)
{
    const fs::path data =
        fs::temp_directory_path() / ("quillet-cat-mime-" + std::to_string(::getpid()));
    fs::create_directories(data / "mime" / "packages");
    {
        std::ofstream(data / "mime" / "packages" / "comma.xml")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
               "  <mime-type type=\"application/x-quillet-comma\">\n"
               "    <comment>Comma test</comment>\n"
               "    <icon name=\"zz,abc\"/>\n"
               "    <glob pattern=\"*.qcomma\"/>\n"
               "  </mime-type>\n"
               "</mime-info>\n";
        std::ofstream(data / "comma.eml", std::ios::binary)
            << "From: a@b.c\r\nSubject: comma\r\nMIME-Version: 1.0\r\n"
               "Content-Type: multipart/mixed; boundary=XX\r\n\r\n"
               "--XX\r\nContent-Type: text/plain\r\n\r\nbody\r\n"
               "--XX\r\nContent-Type: application/octet-stream\r\n"
               "Content-Disposition: attachment; filename=\"a.qcomma\"\r\n\r\nabc\r\n--XX--\r\n";
    }
    const std::string update =
        "update-mime-database '" + (data / "mime").string() + "' 2>/dev/null";
    if (std::system(update.c_str()) != 0)
        GTEST_SKIP() << "update-mime-database is not installed";
    const std::string dataHome = "XDG_DATA_HOME='" + data.string() + "' ";
    const std::string comma = "'" + (data / "comma.eml").string() + "'";
    for (const std::string &args :
        { std::string("alternative.eml"), std::string("nameless_gif.eml"),
            std::string("damaged_icons.eml"), std::string("png_icons.eml"), comma }) {
        SCOPED_TRACE(args);
        const t_run text = RunCat(args, {}, dataHome + "QT_QPA_PLATFORM=offscreen");
        const t_run painting = RunCat(args, {}, dataHome + "QT_QPA_PLATFORM=minimal");
        EXPECT_EQ(text.Status, 0) << text.Err;
        EXPECT_EQ(text.Out, painting.Out);
        EXPECT_EQ(text.Err, painting.Err);
    }
    fs::remove_all(data);
}

// The text forms leave Qt out only where the text is the same without it: in
// the C locale's language, whichever of LC_ALL, LC_MESSAGES and LANG names
// it, the date has the C form; in another the locale's form, which takes Qt.
TEST(QuilletCat, TextWithoutQtIsTheTextWithItInEachLanguage)
{
    for (const char *locale : { "LC_ALL=POSIX", "LC_ALL=C", "LC_ALL= LANG=", "LC_ALL=en_US.UTF-8",
             "LC_ALL= LANG=ru_RU.UTF-8", "LC_ALL= LC_MESSAGES=C LANG=de_DE.UTF-8",
             "LC_ALL= LC_MESSAGES=fr_FR.UTF-8 LANG=C", "LC_ALL=C LANGUAGE=ru_RU",
             "LC_ALL= LANG=C LC_TIME=ru_RU.UTF-8" }) {
        SCOPED_TRACE(locale);
        const std::string env = std::string(locale) + " ";
        const t_run text = RunCat("alternative.eml", {}, env + "QT_QPA_PLATFORM=offscreen");
        const t_run painting = RunCat("alternative.eml", {}, env + "QT_QPA_PLATFORM=minimal");
        EXPECT_EQ(text.Status, 0) << text.Err;
        EXPECT_EQ(text.Out, painting.Out);
    }
}

namespace {

// The libraries the dynamic linker loaded for a run under LD_DEBUG=files
// (those opened at run time too), named in its lines "file=NAME [0];".
std::set<std::string> LoadedLibraries(const std::string &debugOutput)
{
    std::set<std::string> names;
    std::istringstream lines(debugOutput);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t at = line.find("file=");
        if (at == std::string::npos)
            continue;
        const std::size_t end = line.find_first_of(" \t", at);
        names.insert(line.substr(at + 5, end == std::string::npos ? end : end - at - 5));
    }
    return names;
}

// The toolkit libraries among names: Qt, ICU, GIO, fontconfig.
std::vector<std::string> ToolkitLibraries(const std::set<std::string> &names)
{
    std::vector<std::string> found;
    for (const std::string &name : names) {
        const std::string base = name.substr(name.rfind('/') + 1);
        for (const char *prefix : { "libQt", "libicu", "libgio-", "libfontconfig" }) {
            if (base.rfind(prefix, 0) == 0)
                found.push_back(base);
        }
    }
    return found;
}

} // namespace

// The text, the part list, the saving and standard input map no toolkit
// library; the program file needs none; painting still loads Qt and paints.
TEST_F(QuilletCatFiles, OnlyPaintingLoadsTheToolkit)
{
    const std::string save = "--save-attachments '" + (m_root / "out").string() + "' ";
    struct t_case {
        std::string Args;
        std::string Input;
    };
    // The C locale, and languages whose dates Qt writes in the locale's form.
    for (const char *locale : { "", "LC_ALL= LANG=en_US.UTF-8 ", "LC_ALL= LANG=ru_RU.UTF-8 " }) {
        for (const t_case &c :
            { t_case { "alternative.eml", {} }, t_case { "--parts nameless_gif.eml", {} },
                t_case { save + "hostile_names.eml", {} }, t_case { "-", "cat png_icons.eml" },
                t_case { "--version", {} } }) {
            SCOPED_TRACE(locale + c.Args);
            const t_run run = RunCat(c.Args, c.Input, locale + std::string("LD_DEBUG=files"));
            EXPECT_EQ(run.Status, 0);
            const std::set<std::string> loaded = LoadedLibraries(run.Err);
            EXPECT_TRUE(loaded.count("libstdc++.so.6")) << run.Err; // the listing is there
            EXPECT_EQ(ToolkitLibraries(loaded), std::vector<std::string>());
        }
    }

    const fs::path png = m_root / "view.png";
    const t_run painted =
        RunCat("--png '" + png.string() + "' png_icons.eml", {}, "LD_DEBUG=files");
    EXPECT_EQ(painted.Status, 0);
    const std::vector<std::string> toolkit = ToolkitLibraries(LoadedLibraries(painted.Err));
    EXPECT_NE(std::find(toolkit.begin(), toolkit.end(), "libQt6Gui.so.6"), toolkit.end());
    EXPECT_GT(quillet::DecodePng(ReadAll(png)).Width, 100);

    std::array<char, 4096> buffer {};
    std::string ldd;
    if (std::FILE *pipe = ::popen(("ldd '" + kTool.string() + "'").c_str(), "r")) {
        for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;)
            ldd.append(buffer.data(), n);
        EXPECT_EQ(::pclose(pipe), 0);
    }
    EXPECT_NE(ldd.find("libc.so.6"), std::string::npos) << ldd;
    EXPECT_EQ(ldd.find("Qt"), std::string::npos) << ldd;
}

// The text form without Qt is byte for byte the one with Qt, in every
// locale and zone: the same messages under the same time and number locales,
// once with a messages locale the program tells without Qt and once with one
// it leaves to Qt (a name with a script), which decides only whether the C
// form is written.
TEST_F(QuilletCatFiles, TextWithoutQtIsQtsInEveryLocale)
{
    // Dates before 1970, far ahead, on both sides of the zones' clock
    // changes, at midnight and around noon.
    const std::array dates = { "Tue, 31 Dec 1968 23:59:59 +0000", "Thu, 1 Jan 1970 00:00:00 +0000",
        "Sun, 26 Mar 2000 01:59:59 +0300", "Sun, 26 Mar 2000 02:00:00 +0300",
        "Sun, 10 Mar 2024 02:30:00 -0500", "Sun, 3 Nov 2024 01:30:00 -0400",
        "Sun, 26 Oct 2014 01:00:00 +0400", "Fri, 31 Dec 2999 12:00:00 +0000",
        "Mon, 21 Dec 2026 11:59:59 +0000", "1 Jan 1000 00:00:00 +0000" };
    std::string files;
    for (std::size_t i = 0; i < dates.size(); ++i) {
        const fs::path file = m_root / ("date" + std::to_string(i) + ".eml");
        std::ofstream(file) << "From: Sender <s@example.org>\r\nSubject: Dated\r\nDate: "
                            << dates[i] << "\r\n\r\nBody.\r\n";
        files += " '" + file.string() + "'";
    }
    files += " alternative.eml koi8r_base64_subject.eml unreadable_date.eml";
    // Each file in turn, then the libraries the last run mapped.
    auto runAll = [&](const std::string &environment) {
        const std::string command = "cd '" + kData.string() + "' && for f in" + files
            + "; do env -i " + environment + " '" + kTool.string()
            + "' \"$f\" || echo failed; done >'" + (m_root / "text").string()
            + "' && env -i LD_DEBUG=files " + environment + " '" + kTool.string()
            + "' alternative.eml 2>'" + (m_root / "err").string() + "' >/dev/null";
        EXPECT_EQ(std::system(command.c_str()), 0);
        return std::pair { ReadAll(m_root / "text"),
            ToolkitLibraries(LoadedLibraries(ReadAll(m_root / "err"))) };
    };
    for (const char *zone : { "Europe/Moscow", "America/New_York" }) {
        for (const char *locale : { "en_US.UTF-8", "ru_RU.UTF-8", "de_DE.UTF-8", "ar_EG.UTF-8",
                 "ja_JP.UTF-8", "ko_KR.UTF-8", "sq_AL.UTF-8", "C.UTF-8" }) {
            const std::string environment = std::string("TZ=") + zone + " LANG=" + locale;
            SCOPED_TRACE(environment);
            const auto [free, freeToolkit] = runAll(environment + " LC_MESSAGES=en_US.UTF-8");
            const auto [qt, qtToolkit] = runAll(environment + " LC_MESSAGES=en_Latn_US.UTF-8");
            EXPECT_EQ(freeToolkit, std::vector<std::string>());
            EXPECT_FALSE(qtToolkit.empty());
            EXPECT_EQ(free.find("failed"), std::string::npos);
            EXPECT_NE(free.find("Dated"), std::string::npos);
            EXPECT_EQ(free, qt);
        }
    }
}

// The painting module is opened only for painting: a program file without it
// beside it still prints the text, and says what is missing for --png.
TEST_F(QuilletCatFiles, WithoutThePaintingModuleOnlyPaintingFails)
{
    const fs::path alone = m_root / "quillet-cat";
    fs::copy_file(kTool, alone);
    const std::string run =
        "cd '" + kData.string() + "' && LC_ALL=C.UTF-8 TZ=UTC '" + alone.string();
    EXPECT_EQ(
        std::system((run + "' alternative.eml >'" + (m_root / "text").string() + "'").c_str()), 0);
    EXPECT_EQ(ReadAll(m_root / "text"), ReadAll(kData / "alternative.txt"));
    const int raw = std::system((run + "' --png '" + (m_root / "v.png").string()
        + "' alternative.eml 2>'" + (m_root / "err").string() + "'")
                                    .c_str());
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 1);
    EXPECT_EQ(
        ReadAll(m_root / "err").rfind("quillet-cat: cannot load the painting module: ", 0), 0u);
    EXPECT_FALSE(fs::exists(m_root / "v.png"));
}

TEST(QuilletCat, StandardInputPrintsAsTheFileDoes)
{
    for (const char *name : { "koi8r_base64_subject", "utf8_q_subject", "unlabelled_koi8r_body",
             "html_only", "alternative", "embedded_message", "nameless_gif", "hostile_names" }) {
        SCOPED_TRACE(name);
        const std::string file = std::string(name) + ".eml";
        for (const char *option : { "", "--parts " }) {
            const t_run fromFile = RunCat(option + file);
            const t_run piped = RunCat(std::string(option) + "-", "cat " + file);
            EXPECT_EQ(piped.Status, fromFile.Status);
            EXPECT_EQ(piped.Out, fromFile.Out);
            EXPECT_EQ(piped.Err, fromFile.Err);
        }
    }
    const t_run lfOnly = RunCat("-", "tr -d '\\r' <alternative.eml");
    EXPECT_EQ(lfOnly.Status, 0) << lfOnly.Err;
    EXPECT_EQ(lfOnly.Out, ReadAll(kData / "alternative.txt"));
    // The file redirected to standard input.
    EXPECT_EQ(RunCat("- <html_only.eml").Out, ReadAll(kData / "html_only.txt"));
}

TEST(QuilletCat, EmptyOrUnreadableStandardInputNamesDash)
{
    for (const char *input : { "printf ''", "true" }) {
        SCOPED_TRACE(input);
        const t_run run = RunCat("-", input);
        EXPECT_EQ(run.Status, 1);
        EXPECT_EQ(run.Out, "<error> Not found mime parts in file -\n");
        EXPECT_EQ(run.Err, "quillet-cat: Not found mime parts in file -\n");
    }
    const t_run empty = RunCat("- </dev/null");
    EXPECT_EQ(empty.Status, 1);
    EXPECT_EQ(empty.Out, "<error> Not found mime parts in file -\n");
    // A folder on standard input cannot be read.
    const t_run folder = RunCat("- <.");
    EXPECT_EQ(folder.Status, 1);
    EXPECT_EQ(folder.Out, "<error> Cannot open file -: Is a directory\n");
    EXPECT_EQ(folder.Err, "quillet-cat: Cannot open file -: Is a directory\n");
    // A file named "-" is reached by a path.
    EXPECT_EQ(RunCat("./-").Out, "<error> Cannot open file ./-: No such file or directory\n");
}

TEST_F(QuilletCatFiles, SavesAndPaintsFromStandardInputAsFromTheFile)
{
    fs::create_directories(m_root / "piped");
    const t_run fromFile =
        RunCat("--save-attachments '" + (m_root / "out").string() + "' hostile_names.eml");
    const t_run piped = RunCat(
        "--save-attachments '" + (m_root / "piped").string() + "' -", "cat hostile_names.eml");
    EXPECT_EQ(piped.Status, 0) << piped.Err;
    EXPECT_EQ(piped.Status, fromFile.Status);
    std::set<std::string> saved;
    std::set<std::string> savedPiped;
    for (const auto &e : fs::directory_iterator(m_root / "out"))
        saved.insert(e.path().filename().string() + "=" + ReadAll(e.path()));
    for (const auto &e : fs::directory_iterator(m_root / "piped"))
        savedPiped.insert(e.path().filename().string() + "=" + ReadAll(e.path()));
    EXPECT_EQ(savedPiped, saved);
    EXPECT_EQ(saved.size(), 10u);

    const fs::path png = m_root / "file.png";
    const fs::path pngPiped = m_root / "piped.png";
    EXPECT_EQ(RunCat("--png '" + png.string() + "' --width 320 html_only.eml").Status, 0);
    const t_run paint =
        RunCat("--png '" + pngPiped.string() + "' --width 320 -", "cat html_only.eml");
    EXPECT_EQ(paint.Status, 0) << paint.Err;
    EXPECT_EQ(ReadAll(pngPiped), ReadAll(png));
    EXPECT_GT(ReadAll(png).size(), 100u);
}

namespace {

// The smallest rectangle of the pixels of exactly color (x0, y0, x1, y1,
// exclusive ends), or all -1 when there are none.
std::array<int, 4> Box(const quillet::t_raster &image, quillet::t_pixel color)
{
    std::array<int, 4> box { -1, -1, -1, -1 };
    for (int y = 0; y < image.Height; ++y)
        for (int x = 0; x < image.Width; ++x) {
            if (image.At(x, y) != color)
                continue;
            if (box[0] < 0) {
                box = { x, y, x + 1, y + 1 };
                continue;
            }
            box = { std::min(box[0], x), std::min(box[1], y), std::max(box[2], x + 1),
                std::max(box[3], y + 1) };
        }
    return box;
}

} // namespace

TEST_F(QuilletCatFiles, PaintsIconsWhosePngImagesHaveTransparency)
{
    const fs::path png = m_root / "icons.png";
    const t_run run = RunCat("--png '" + png.string() + "' png_icons.eml");
    ASSERT_EQ(run.Status, 0) << run.Err;
    const quillet::t_raster view = quillet::DecodePng(ReadAll(png));
    // Each icon has four quadrants: an opaque colour, a transparent one (the
    // white view shows through), a second opaque colour and that colour at
    // half alpha over white.
    struct t_row {
        const char *Name;
        quillet::t_pixel TopLeft;
        quillet::t_pixel BottomLeft;
        int Quadrant; // half the shown side
    };
    const t_row rows[] = {
        { "16 x 16 shown at 16", 0xFFFF00FF, 0xFF00FFFF, 8 },
        { "256 x 256 (entry 0) shown at the large-icon size 32", 0xFFFF8000, 0xFF008080, 16 },
    };
    for (const t_row &row : rows) {
        SCOPED_TRACE(row.Name);
        const std::array<int, 4> box = Box(view, row.TopLeft);
        ASSERT_GE(box[0], 0);
        const int q = row.Quadrant;
        EXPECT_EQ(box[2] - box[0], q);
        EXPECT_EQ(box[3] - box[1], q);
        EXPECT_EQ(view.At(box[0] + q, box[1]), 0xFFFFFFFFu) << "transparent";
        EXPECT_EQ(view.At(box[0] + q + q - 1, box[1] + q - 1), 0xFFFFFFFFu);
        EXPECT_EQ(view.At(box[0], box[1] + q), row.BottomLeft);
        EXPECT_EQ(view.At(box[0] + q - 1, box[1] + 2 * q - 1), row.BottomLeft);
        const quillet::t_pixel half = view.At(box[0] + q, box[1] + q);
        for (int shift : { 0, 8, 16 }) {
            const int expected =
                255 - (255 - static_cast<int>((row.BottomLeft >> shift) & 0xFF)) / 2;
            EXPECT_NEAR(static_cast<int>((half >> shift) & 0xFF), expected, 2) << shift;
        }
    }
    // The icon with a PNG, a DIB and a PNG image shows the 32 x 32 DIB, the
    // large-icon size.
    const std::array<int, 4> both = Box(view, 0xFF804000);
    EXPECT_EQ(both[2] - both[0], 32);
    EXPECT_EQ(both[3] - both[1], 32);
}

TEST_F(QuilletCatFiles, PaintsThePicturesAfterDamagedIcons)
{
    const fs::path png = m_root / "damaged.png";
    const t_run run = RunCat("--png '" + png.string() + "' damaged_icons.eml");
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Err, "");
    // The JPEG is 24 x 16 pixels of red.
    const quillet::t_raster view = quillet::DecodePng(ReadAll(png));
    int red = 0;
    for (quillet::t_pixel p : view.Pixels)
        red += ((p >> 16) & 0xFF) > 240 && ((p >> 8) & 0xFF) < 16 && (p & 0xFF) < 16;
    EXPECT_EQ(red, 24 * 16);
}

// A long text goes to the terminal in pieces: the output is the same as the
// whole text converted at once, whether the lines are short (pieces end after
// a line end) or one line is longer than a piece.
TEST_F(QuilletCatFiles, PrintsLongBodiesWhole)
{
    std::string body;
    std::string expected;
    for (int i = 0; i < 12000; ++i) {
        body += "\xF1\xF2\xF0\xEE\xEA\xE0-" + std::to_string(i) + "\r\n"; // "строка-N"
        expected += "строка-" + std::to_string(i) + "\n";
    }
    body += std::string(150000, '\xE6') + "\r\nend\r\n";
    for (int i = 0; i < 150000; ++i)
        expected += "ж";
    expected += "\nend\n";
    const fs::path message = m_root / "long.eml";
    std::ofstream(message, std::ios::binary)
        << "Content-Type: text/plain; charset=windows-1251\r\n\r\n" + body;
    const t_run run = RunCat("'" + message.string() + "'");
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_TRUE(run.Out == expected) << run.Out.size() << " bytes, expected " << expected.size();
}

// On a terminal the message cannot drive it: escape sequences in the subject
// (a title, the clipboard through OSC 52) and the body (clearing the screen)
// show as placeholders. Into a file the same bytes are exact (the fixture's
// row above).
TEST(QuilletCat, ControlCharactersShowAsPlaceholdersOnlyOnATerminal)
{
    const std::string raw = ReadAll(kData / "terminal_controls.txt");
    const t_terminalrun view = RunCatOnTerminal(STDOUT_FILENO, { "terminal_controls.eml" });
    EXPECT_EQ(view.Status, 0) << view.File;
    EXPECT_EQ(view.Terminal,
        "Hi ^[]0;owned^G and ^[]52;c;ZXZpbA==^G there\na@example.org\n[31mred.txt\n\n"
        "clear^[[2J^[[H bell^G del^? back^H cr\ntab\tПривет\n");
    EXPECT_EQ(view.File, "");
    EXPECT_NE(raw.find("\x1b]52;c;"), std::string::npos) << "the fixture lost its escapes";
}

// Error texts on a terminal are shown the same way, also those of painting;
// the view's own error line in the file beside them keeps its bytes.
TEST(QuilletCat, ErrorTextsShowControlCharactersOnATerminal)
{
    const std::string name = "\x1b]0;title\x07.eml";
    const std::string png = (fs::temp_directory_path() / "quillet-cat-tty.png").string();
    const struct {
        const char *name;
        std::vector<std::string> args;
        std::string file;
    } rows[] = {
        { "the text", { name },
            "<error> Cannot open file " + name + ": No such file or directory\n" },
        { "the picture", { "--png", png, name }, "" },
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const t_terminalrun run = RunCatOnTerminal(STDERR_FILENO, row.args);
        EXPECT_EQ(run.Status, 1);
        EXPECT_EQ(run.Terminal,
            "quillet-cat: Cannot open file ^[]0;title^G.eml: No such file or directory\n");
        EXPECT_EQ(run.File, row.file);
    }
    fs::remove(png);
}

// The C1 range reaches the terminal only through the names a user gives: a
// folder's name among the saved paths.
TEST_F(QuilletCatFiles, C1ControlsInSavedPathsShowAsCodePointsOnATerminal)
{
    const fs::path folder = m_root
        / "c1\xc2\x9b"
          "x";
    fs::create_directories(folder);
    const t_terminalrun run = RunCatOnTerminal(
        STDOUT_FILENO, { "--save-attachments", folder.string(), "terminal_controls.eml" });
    EXPECT_EQ(run.Status, 0) << run.File;
    EXPECT_EQ(run.Terminal, (m_root / "c1<U+009B>x").string() + "/[31mred.txt\n");
    EXPECT_EQ(ReadAll(folder / "[31mred.txt"), "red");
}

namespace {

// A message of one text part and the attachments given as name and size
// (bytes of 'a', a multiple of three), base64-encoded.
std::string MessageWithAttachments(
    const std::vector<std::pair<std::string, std::size_t>> &attachments)
{
    std::string message = "From: a@example.org\r\nSubject: sizes\r\nMIME-Version: 1.0\r\n"
                          "Content-Type: multipart/mixed; boundary=mix\r\n\r\n"
                          "--mix\r\nContent-Type: text/plain\r\n\r\ntext\r\n";
    for (const auto &[name, size] : attachments) {
        message += "--mix\r\nContent-Type: application/octet-stream\r\n"
                   "Content-Transfer-Encoding: base64\r\n"
                   "Content-Disposition: attachment; filename=\""
            + name + "\"\r\n\r\n";
        // Three 'a' are "YWFh" in base64, 76 characters a line.
        std::string line;
        for (std::size_t done = 0; done < size; done += 3) {
            line += "YWFh";
            if (line.size() == 76 || done + 3 >= size) {
                message += line + "\r\n";
                line.clear();
            }
        }
    }
    return message + "--mix--\r\n";
}

} // namespace

// Past the file-size limit (ulimit -f) the write fails instead of killing the
// program: the partial file is removed, the error names it, and the next part
// is still saved; the exit status is 1.
TEST_F(QuilletCatFiles, AFileSizeLimitFailsOnePartAndTheOthersAreSaved)
{
    std::ofstream(m_root / "sizes.eml", std::ios::binary)
        << MessageWithAttachments({ { "big.bin", 3 << 16 }, { "small.txt", 3 } });
    const std::string out = (m_root / "out").string();
    // 64 blocks are 32 KiB (dash counts 512 bytes a block) or 64 KiB.
    const t_run run =
        RunCat("--save-attachments '" + out + "' '" + (m_root / "sizes.eml").string() + "'", {}, {},
            "ulimit -f 64 && ");
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Err, "quillet-cat: cannot write " + out + "/big.bin: File too large\n");
    EXPECT_EQ(run.Out, out + "/small.txt\n");
    EXPECT_FALSE(fs::exists(m_root / "out" / "big.bin"));
    EXPECT_EQ(ReadAll(m_root / "out" / "small.txt"), "aaa");

    // The view itself into a file past the limit: an error, not a cut file
    // reported as written.
    std::ofstream(m_root / "long.eml", std::ios::binary)
        << "Content-Type: text/plain\r\n\r\n" + std::string(3 << 16, 'w') + "\r\n";
    const t_run view =
        RunCat("'" + (m_root / "long.eml").string() + "'", {}, {}, "ulimit -f 64 && ");
    EXPECT_EQ(view.Status, 1);
    EXPECT_EQ(view.Err, "quillet-cat: cannot write standard output: File too large\n");
}

// A full disk, on a small file system of its own (a tmpfs in a mount
// namespace of the test's own): the same as the file-size limit.
TEST_F(QuilletCatFiles, AFullDiskFailsOnePartAndTheOthersAreSaved)
{
    if (std::system("unshare -rm true 2>/dev/null") != 0)
        GTEST_SKIP() << "no mount namespace for a small file system";
    std::ofstream(m_root / "sizes.eml", std::ios::binary)
        << MessageWithAttachments({ { "big.bin", 3 << 16 }, { "small.txt", 3 } });
    const std::string out = (m_root / "out").string();
    const std::string inside = "mount -t tmpfs -o size=32k none '" + out + "' && '" + kTool.string()
        + "' --save-attachments '" + out + "' '" + (m_root / "sizes.eml").string() + "' >'"
        + (m_root / "stdout").string() + "' 2>'" + (m_root / "stderr").string() + "'; echo \\$? >'"
        + (m_root / "status").string() + "'; ls '" + out + "' >'" + (m_root / "list").string()
        + "'; cat '" + out + "/small.txt' >'" + (m_root / "small").string() + "'";
    const std::string command = "env LC_ALL=C.UTF-8 unshare -rm sh -c \"" + inside + "\"";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    EXPECT_EQ(ReadAll(m_root / "status"), "1\n");
    EXPECT_EQ(ReadAll(m_root / "stderr"),
        "quillet-cat: cannot write " + out + "/big.bin: No space left on device\n");
    EXPECT_EQ(ReadAll(m_root / "stdout"), out + "/small.txt\n");
    EXPECT_EQ(ReadAll(m_root / "list"), "small.txt\n");
    EXPECT_EQ(ReadAll(m_root / "small"), "aaa");
}
