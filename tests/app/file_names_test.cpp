/*
 * Checks how file names are cleaned, shortened, matched by mask and made unique. The first tests
 * pass strings through the name functions, some from Windows-1251 input to UTF-8 output; the later
 * ones work on real files in a temporary folder that the fixture empties before each test and
 * removes afterwards. Those tests add files step by step, so the order of their Touch calls and
 * checks matters.
 */
#include "app/file_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace quillet;

TEST(FileNames, SafeFileNameAndExtension)
{
    EXPECT_EQ(SafeFileName("a/b:c?.txt"), "a_b_c_.txt");
    // Eight characters are replaced one for one, CR and LF included, so the result keeps its
    // length of ten.
    EXPECT_EQ(SafeFileName("x\r\n\"*<>\\|y"), "x________y");
    EXPECT_EQ(FileExtension("archive.tar.gz"), ".gz");
    // A dot before the last slash or backslash belongs to a folder, so it starts no extension.
    EXPECT_EQ(FileExtension("dir.d/name"), "");
    EXPECT_EQ(FileExtension("C:\\dir.d\\name"), "");
    EXPECT_EQ(FileExtension("noext"), "");
    EXPECT_EQ(FileExtension(".eml"), ".eml");
}

class FileNamesOnDisk : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = std::filesystem::temp_directory_path()
            / ("quillet-shell-" + std::to_string(::getpid()));
        std::filesystem::remove_all(m_dir);
        // A folder whose name fits *.pdf, so that a match on the name alone would be caught.
        std::filesystem::create_directories(m_dir / "sub.pdf");
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }
    void Touch(const std::string &name) { std::ofstream(m_dir / name) << "x"; }
    [[nodiscard]] std::string Dir() const { return m_dir.string(); }
    std::filesystem::path m_dir;
};

TEST(FileNames, AttachmentsAreSavedUnderPlainNames)
{
    struct Row {
        const char *name;
        std::string shown; // Windows-1251
        const char *type;
        std::string expected; // UTF-8
    };
    const Row rows[] = {
        { "an ordinary name", "report.pdf", "application/pdf", "report.pdf" },
        { "an embedded message gets .eml", "Re: hello", "message/rfc822", "Re_ hello.eml" },
        { "separators and control bytes", "a/b\\c\tq\x1b.txt", "text/plain", "a_b_c_q_.txt" },
        { "dots alone", "..", "text/plain", "attachment" },
        { "a hidden name shows", ".bash_profile", "text/plain", "_bash_profile" },
        { "an option-like name is none", "-rf", "application/octet-stream", "_rf" },
        { "only the first byte changes", "--help.txt", "text/plain", "_-help.txt" },
        { "dot-dot with more", "..x", "text/plain", "_.x" },
        { "Cyrillic in UTF-8", "\xCE\xF2\xF7\xB8\xF2.doc", "application/msword",
            "\xD0\x9E\xD1\x82\xD1\x87\xD1\x91\xD1\x82.doc" },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // The type can add an extension while the name is still Windows-1251; PlainFileName then
        // converts it, so the five Cyrillic bytes come out as ten.
        EXPECT_EQ(PlainFileName(AttachmentFileName(row.shown, row.type)), row.expected);
    }
}

TEST(FileNames, LongNamesAreCutKeepingTheExtensionAndWholeCharacters)
{
    // 150 Cyrillic letters are 300 bytes of UTF-8.
    const std::string name = PlainFileName(std::string(150, '\xE0') + ".txt");
    EXPECT_LE(name.size(), 200u);
    EXPECT_EQ(name.substr(name.size() - 4), ".txt");
    // Each of these letters takes two bytes, so an odd count before the four bytes of .txt would
    // mean half a letter; at the limit 98 letters fit, 196 + 4 = 200.
    EXPECT_EQ((name.size() - 4) % 2, 0u) << "a UTF-8 sequence was cut";
    // An extension longer than 32 bytes is not kept.
    EXPECT_EQ(
        PlainFileName(std::string(300, 'a') + "." + std::string(40, 'e')), std::string(200, 'a'));
}

TEST_F(FileNamesOnDisk, MasksSkipFoldersAndHiddenFiles)
{
    Touch(".hidden.pdf");
    EXPECT_FALSE(FileExistsByMask(Dir() + "/*.pdf")); // only a folder and a hidden file
    Touch("a.pdf");
    Touch("b.txt");
    EXPECT_TRUE(FileExistsByMask(Dir() + "/*.pdf"));
    EXPECT_TRUE(FileExistsByMask(Dir() + "/?.txt"));
    // The old entry must vanish: ListFiles replaces the contents of the list.
    std::vector<std::string> list { "stale" };
    ListFiles(Dir(), "*", list);
    std::sort(list.begin(), list.end());
    EXPECT_EQ(list, (std::vector<std::string> { "a.pdf", "b.txt" }));
    EXPECT_FALSE(DeleteFiles("", "*"));
    EXPECT_TRUE(DeleteFiles(Dir(), "*.txt"));
    EXPECT_FALSE(FileExistsByMask(Dir() + "/b.txt"));
}

TEST_F(FileNamesOnDisk, UniqueNamesCountFromTheFirstName)
{
    EXPECT_EQ(UniqueFileName(Dir(), "report.pdf", false), Dir() + "/report.pdf");
    Touch("report.pdf");
    EXPECT_EQ(UniqueFileName(Dir(), "report.pdf", false), Dir() + "/report[1].pdf");
    Touch("report[1].pdf");
    // The trailing slash is not doubled, and with the plain name and [1] taken the count goes on
    // to 2.
    EXPECT_EQ(UniqueFileName(Dir() + "/", "report.pdf", false), Dir() + "/report[2].pdf");
    // A slash in the name cannot leave the folder.
    EXPECT_EQ(UniqueFileName(Dir(), "../x/y.pdf", false), Dir() + "/...x.y.pdf");
    // Replacing deletes the old file and takes its name.
    EXPECT_EQ(UniqueFileName(Dir(), "report.pdf", true), Dir() + "/report.pdf");
    EXPECT_FALSE(std::filesystem::exists(m_dir / "report.pdf"));
}
