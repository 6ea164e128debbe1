#include "app/file_names.h"
#include "app/mail_request.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace quillet;

TEST(ShellX, SplitMailAddress)
{
    struct Row {
        const char *name;
        const char *text;
        t_mailaddress expected;
    };
    const Row rows[] = {
        { "name and address", "Sales Desk <desk_box>", { "Sales Desk", "desk_box" } },
        { "short address not split", "Desk <abc>", { "Desk <abc>", "Desk <abc>" } },
        { "no brackets", "desk@example.org", { "desk@example.org", "desk@example.org" } },
        { "nothing before the bracket", "<desk_box>", { "desk_box", "desk_box" } },
        { "only quotes and blanks before", "\" \" <desk_box>", { "desk_box", "desk_box" } },
        { "quoted name", "\"Petr\" <p@x.ru>", { "Petr", "p@x.ru" } },
        { "last brackets count", "a <b> c <dd@e.f>", { "a <b> c", "dd@e.f" } },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(SplitMailAddress(row.text), row.expected);
    }
}

TEST(ShellX, MailRequestEscapesWhatCouldAddFields)
{
    EXPECT_EQ(MailRequestText("Sales Desk <desk_box>", "Re: a & b"),
        "mailto:Sales Desk <desk_box>?subject=Re: a %26 b");
    EXPECT_EQ(MailRequestText("Who? <w@x.org>", "100%?#\r\n"),
        "mailto:Who <w@x.org>?subject=100%25%3F%23%0D%0A");
    // Windows-1251 letters pass unchanged.
    EXPECT_EQ(
        MailRequestText("a@b.cd", "\xcf\xf0\xe8"), "mailto:a@b.cd <a@b.cd>?subject=\xcf\xf0\xe8");
}

TEST(ShellX, SafeFileNameAndExtension)
{
    EXPECT_EQ(SafeFileName("a/b:c?.txt"), "a_b_c_.txt");
    EXPECT_EQ(SafeFileName("x\r\n\"*<>\\|y"), "x________y");
    EXPECT_EQ(FileExtension("archive.tar.gz"), ".gz");
    EXPECT_EQ(FileExtension("dir.d/name"), "");
    EXPECT_EQ(FileExtension("C:\\dir.d\\name"), "");
    EXPECT_EQ(FileExtension("noext"), "");
    EXPECT_EQ(FileExtension(".eml"), ".eml");
}

class ShellFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = std::filesystem::temp_directory_path()
            / ("quillet-shell-" + std::to_string(::getpid()));
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir / "sub.pdf");
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }
    void Touch(const std::string &name) { std::ofstream(m_dir / name) << "x"; }
    [[nodiscard]] std::string Dir() const { return m_dir.string(); }
    std::filesystem::path m_dir;
};

TEST_F(ShellFiles, MasksSkipFoldersAndHiddenFiles)
{
    Touch(".hidden.pdf");
    EXPECT_FALSE(FileExistsByMask(Dir() + "/*.pdf")); // only a folder and a hidden file
    Touch("a.pdf");
    Touch("b.txt");
    EXPECT_TRUE(FileExistsByMask(Dir() + "/*.pdf"));
    EXPECT_TRUE(FileExistsByMask(Dir() + "/?.txt"));
    std::vector<std::string> list { "stale" };
    ListFiles(Dir(), "*", list);
    std::sort(list.begin(), list.end());
    EXPECT_EQ(list, (std::vector<std::string> { "a.pdf", "b.txt" }));
    EXPECT_FALSE(DeleteFiles("", "*"));
    EXPECT_TRUE(DeleteFiles(Dir(), "*.txt"));
    EXPECT_FALSE(FileExistsByMask(Dir() + "/b.txt"));
}

TEST_F(ShellFiles, UniqueNamesCountFromTheFirstName)
{
    EXPECT_EQ(UniqueFileName(Dir(), "report.pdf", false), Dir() + "/report.pdf");
    Touch("report.pdf");
    EXPECT_EQ(UniqueFileName(Dir(), "report.pdf", false), Dir() + "/report[1].pdf");
    Touch("report[1].pdf");
    EXPECT_EQ(UniqueFileName(Dir() + "/", "report.pdf", false), Dir() + "/report[2].pdf");
    // A slash in the name cannot leave the folder.
    EXPECT_EQ(UniqueFileName(Dir(), "../x/y.pdf", false), Dir() + "/...x.y.pdf");
    // Replacing deletes the old file and takes its name.
    EXPECT_EQ(UniqueFileName(Dir(), "report.pdf", true), Dir() + "/report.pdf");
    EXPECT_FALSE(std::filesystem::exists(m_dir / "report.pdf"));
}
