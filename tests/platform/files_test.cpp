/*
 * Runs the file helpers against a real folder in the system's temporary directory. The fixture
 * makes that folder empty before each test and removes it afterwards, so tests share no files.
 * Write goes through the standard library, while Read goes through ReadWholeFile, so a fault there
 * shows up in other tests too. The tests pin down error codes, size limits, permissions and the
 * treatment of links as well as the bytes.
 */
#include "platform/files.h"

#include "platform/message_error.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace quillet {
namespace {

    namespace fs = std::filesystem;
    using ::testing::HasSubstr;

    class Files : public ::testing::Test {
    protected:
        void SetUp() override
        {
            // The process id keeps test programs running at the same time apart; within one
            // process the tests take turns with the same folder.
            m_dir = fs::temp_directory_path() / ("quillet_files_" + std::to_string(::getpid()));
            // Clears what a run that died before TearDown may have left under the same id; a
            // missing folder is no error.
            fs::remove_all(m_dir);
            fs::create_directories(m_dir);
        }
        void TearDown() override { fs::remove_all(m_dir); }

        std::string Path(const std::string &name) const { return (m_dir / name).string(); }
        void Write(const std::string &name, const std::string &bytes) const
        {
            // The stream is a temporary, so it is flushed and closed at the end of this statement
            // and the bytes can be read back at once.
            std::ofstream(Path(name), std::ios::binary) << bytes;
        }
        std::string Read(const std::string &name) const
        {
            std::string bytes;
            // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
            // returns a value.
            EXPECT_EQ(ReadWholeFile(Path(name), bytes), 0);
            return bytes;
        }
        // Sorted because a directory is listed in no fixed order. Hidden names are included, so a
        // forgotten temporary file would show.
        std::vector<std::string> Names() const
        {
            std::vector<std::string> names;
            for (const auto &entry : fs::directory_iterator(m_dir))
                names.push_back(entry.path().filename().string());
            std::sort(names.begin(), names.end());
            return names;
        }

        fs::path m_dir;
    };

    TEST_F(Files, ReadWholeFileTellsWhatWentWrong)
    {
        // The explicit length keeps the zero byte and what follows; without it the string would
        // end after "one".
        Write("a.eml", std::string("one\0two", 7));
        EXPECT_EQ(Read("a.eml"), std::string("one\0two", 7));
        Write("empty.eml", "");
        EXPECT_EQ(Read("empty.eml"), "");
        // Starts with old text to show that a failed read empties the result.
        std::string bytes = "stale";
        EXPECT_EQ(ReadWholeFile(Path("missing.eml"), bytes), ENOENT);
        EXPECT_EQ(bytes, "");
        fs::create_directory(m_dir / "folder");
        EXPECT_EQ(ReadWholeFile(Path("folder"), bytes), EISDIR);
        // The limit is inclusive: the seven bytes are refused at 6 and read at 7.
        EXPECT_EQ(ReadWholeFile(Path("a.eml"), bytes, 6), EFBIG);
        EXPECT_EQ(ReadWholeFile(Path("a.eml"), bytes, 7), 0);
    }

    // A descriptor is read from where it stands, within the limit, and left
    // open; a pipe's bytes count against the limit as they arrive.
    TEST_F(Files, ReadToEndReadsFromWhereTheDescriptorStands)
    {
        Write("a.eml", "skip:body");
        const t_filedescriptor file = OpenForReading(Path("a.eml"));
        ASSERT_EQ(::lseek(file.Get(), 5, SEEK_SET), 5);
        std::string bytes;
        EXPECT_EQ(ReadToEnd(file.Get(), bytes, 3), EFBIG);
        // Reading "body" here works only if the refused call before it left the descriptor at 5.
        EXPECT_EQ(ReadToEnd(file.Get(), bytes, 4), 0);
        EXPECT_EQ(bytes, "body");
        EXPECT_EQ(ReadToEnd(file.Get(), bytes), 0);
        EXPECT_EQ(bytes, "");

        for (const std::size_t limit : { std::size_t(4), std::size_t(5) }) {
            int fds[2];
            ASSERT_EQ(::pipe(fds), 0);
            // Five bytes fit in the pipe's buffer, so the write does not wait for a reader.
            // Closing the write end then lets the reader see the end of the data.
            ASSERT_EQ(::write(fds[1], "piped", 5), 5);
            ::close(fds[1]);
            EXPECT_EQ(ReadToEnd(fds[0], bytes, limit), limit < 5 ? EFBIG : 0);
            ::close(fds[0]);
        }
        EXPECT_EQ(bytes, "piped");
    }

    TEST_F(Files, ReadFileAtReadsOnlyWhatIsThere)
    {
        Write("f", "0123456789");
        const t_filedescriptor file = OpenForReading(Path("f"));
        ASSERT_TRUE(file.Valid());
        char four[4] = {};
        EXPECT_TRUE(ReadFileAt(file, 6, four, 4));
        EXPECT_EQ(std::string(four, 4), "6789");
        // Only two bytes remain from 8 on, and a part of what was asked for counts as failure.
        EXPECT_FALSE(ReadFileAt(file, 8, four, 4));
        EXPECT_FALSE(ReadFileAt(file, 1000, four, 1));
    }

    TEST_F(Files, AtomicWritesReplaceKeepingPermissionsAndLeaveNoTemporaryFile)
    {
        WriteFileAtomically(Path("new.bin"), "fresh");
        EXPECT_EQ(Read("new.bin"), "fresh");
        // The mask can be read only by setting it, so it is set to 0 and put back at once.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        struct stat st { };
        ASSERT_EQ(::stat(Path("new.bin").c_str(), &st), 0);
        // The mask 07777 drops the file type bits. Under a umask of 022 the new file must have
        // 0644, as an ordinarily created one would.
        EXPECT_EQ(st.st_mode & 07777, 0666 & ~mask);

        Write("old.bin", "old contents");
        ::chmod(Path("old.bin").c_str(), 0640);
        WriteFileAtomically(Path("old.bin"), "replaced");
        EXPECT_EQ(Read("old.bin"), "replaced");
        ASSERT_EQ(::stat(Path("old.bin").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0640u);
        // Both writes are done, so any third name would be a leftover of the replacing.
        EXPECT_EQ(Names(), (std::vector<std::string> { "new.bin", "old.bin" }));
    }

    TEST_F(Files, AtomicWriteIntoAMissingFolderRaisesTheCreateError)
    {
        try {
            WriteFileAtomically(Path("no/such/file"), "x");
            FAIL() << "no error";
        } catch (const t_messageerror &e) {
            // The message must name the path the caller gave, not that of a temporary file.
            EXPECT_THAT(
                e.what(), HasSubstr("Cannot create file \"" + Path("no/such/file") + "\"."));
        }
    }

    TEST_F(Files, ExclusiveCreationNeverOpensAnExistingFileOrLink)
    {
        const t_filedescriptor folder = OpenFolder(m_dir.string());
        ASSERT_TRUE(folder.Valid());
        {
            const t_filedescriptor file = CreateFileExclusive(folder, "a.txt");
            ASSERT_TRUE(file.Valid());
            EXPECT_TRUE(WriteAll(file, "written"));
        }
        EXPECT_EQ(Read("a.txt"), "written");
        EXPECT_FALSE(CreateFileExclusive(folder, "a.txt").Valid());
        // Read after the invalid descriptor has been destroyed, so its destruction must leave
        // errno alone.
        EXPECT_EQ(errno, EEXIST);

        Write("target", "kept");
        fs::create_symlink(m_dir / "target", m_dir / "link");
        EXPECT_FALSE(CreateFileExclusive(folder, "link").Valid());
        EXPECT_EQ(Read("target"), "kept");
        // Plain creation would follow a link to nowhere and make its target; exclusive creation
        // must refuse the link itself.
        fs::create_symlink(m_dir / "nowhere", m_dir / "dangling");
        EXPECT_FALSE(CreateFileExclusive(folder, "dangling").Valid());
        EXPECT_FALSE(fs::exists(m_dir / "nowhere"));

        RemoveFileAt(folder, "a.txt");
        EXPECT_FALSE(fs::exists(m_dir / "a.txt"));
    }

    TEST_F(Files, ListFolderMatchesTheMaskAndMarksFolders)
    {
        Write("a.txt", "");
        Write("b.TXT", "");
        Write(".hidden.txt", "");
        fs::create_directory(m_dir / "c.txt");
        fs::create_symlink(m_dir / "c.txt", m_dir / "d.txt");
        std::vector<std::string> files;
        std::vector<std::string> folders;
        for (const t_folderentry &entry : ListFolder(m_dir.string(), "*.txt"))
            (entry.IsFolder ? folders : files).push_back(entry.Name);
        std::sort(files.begin(), files.end());
        // The mask respects case, so b.TXT is left out, and its star also matches a leading dot.
        // The link d.txt counts as a file although it points to a folder, because links are not
        // followed.
        EXPECT_EQ(files, (std::vector<std::string> { ".hidden.txt", "a.txt", "d.txt" }));
        EXPECT_EQ(folders, std::vector<std::string> { "c.txt" });
        EXPECT_TRUE(ListFolder(Path("missing"), "*").empty());
        EXPECT_EQ(ListFolder(m_dir.string(), "a\\*").size(), 0u); // an escaped wildcard is itself
        EXPECT_EQ(ListFolder(m_dir.string(), "a.txt").size(), 1u);
    }

    TEST_F(Files, DeleteFileIsTrueWhenNothingIsLeft)
    {
        Write("x", "");
        EXPECT_TRUE(DeleteFile(Path("x")));
        EXPECT_FALSE(fs::exists(m_dir / "x"));
        // The file is already gone, and that counts as success.
        EXPECT_TRUE(DeleteFile(Path("x")));
        fs::create_directory(m_dir / "folder");
        // A folder is not removed, even an empty one, so something is left and the answer is
        // false.
        EXPECT_FALSE(DeleteFile(Path("folder")));
    }

} // namespace
} // namespace quillet
