#include "app/message_file.h"

#include "platform/message_error.h"
#include "support/child_process.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace quillet;

namespace {

class MessageFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = std::filesystem::temp_directory_path()
            / ("quillet-msgfile-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    std::string Write(const std::string &name, const std::string &bytes)
    {
        const auto path = m_dir / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }

    std::filesystem::path m_dir;
};

template <class F> std::string ErrorOfRead(F &&read)
{
    try {
        (void)read();
    } catch (const t_messageerror &e) {
        return e.what();
    }
    return "<no error>";
}

std::string ErrorOf(const std::string &path)
{
    return ErrorOfRead([&] { return ReadMessageFile(path); });
}

} // namespace

TEST_F(MessageFile, LineEndsBecomeCanonicalOnlyWithoutAnyCrLf)
{
    struct Row {
        const char *name;
        std::string file;
        std::string block;
    };
    const Row rows[] = {
        { "LF only", "A: 1\n\nbody\n", "A: 1\r\n\r\nbody\r\n" },
        { "CR LF kept", "A: 1\r\n\r\nbody\r\n", "A: 1\r\n\r\nbody\r\n" },
        { "mixed taken byte for byte", "A: 1\r\n\nbody\n", "A: 1\r\n\nbody\n" },
        { "no line end", "abc", "abc" },
        { "binary bytes kept", std::string("a\0\xff\n", 4), std::string("a\0\xff\r\n", 5) },
        { "empty", "", "" },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ReadMessageFile(Write("m.eml", row.file)), row.block);
    }
}

// The limit holds for the block as the rule leaves it: LF-only blocks
// after their conversion.
TEST(LineEndRule, TheLimitIsForTheConvertedBlock)
{
    struct Row {
        const char *name;
        std::string block;
        std::size_t limit;
        bool within;
        std::string result;
    };
    const Row rows[] = {
        { "LF only, converted within", "a\nb\n", 6, true, "a\r\nb\r\n" },
        { "LF only, over once converted", "a\nb\n", 5, false, "a\nb\n" },
        { "CR LF at the limit", "a\r\nb", 4, true, "a\r\nb" },
        { "CR LF over it", "a\r\nb", 3, false, "a\r\nb" },
        { "no line end", "abc", 3, true, "abc" },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        std::string block = row.block;
        EXPECT_EQ(ApplyLineEndRule(block, row.limit), row.within);
        EXPECT_EQ(block, row.result);
    }
}

TEST_F(MessageFile, LargeFileIsReadWhole)
{
    std::string big(3 << 20, 'x');
    big += "\r\nend";
    EXPECT_EQ(ReadMessageFile(Write("big.eml", big)), big);
}

namespace {

// The process's resident memory and its peak since the last reset, in bytes.
std::uint64_t StatusBytes(const char *field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::stoull(line.substr(std::strlen(field))) * 1024;
    return 0;
}

bool ResetPeak()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    return static_cast<bool>(clear.flush());
}

} // namespace

// An LF-only file is converted inside the block it was read into: the peak
// grows by the converted block, not by it and the file's bytes beside it.
TEST_F(MessageFile, LineEndsAreConvertedInOneBlock)
{
    constexpr std::size_t kLines = std::size_t(16) << 20;
    std::string file;
    for (std::size_t i = 0; i < kLines; ++i)
        file += "a\n";
    const std::string path = Write("lf.eml", file);
    std::string().swap(file);
    if (!ResetPeak())
        GTEST_SKIP() << "the peak cannot be reset here";
    const std::uint64_t before = StatusBytes("VmRSS:");
    const std::string block = ReadMessageFile(path);
    const std::uint64_t peak = StatusBytes("VmHWM:") - before;
    ASSERT_EQ(block.size(), 3 * kLines);
    EXPECT_EQ(block.substr(0, 6), "a\r\na\r\n");
    EXPECT_EQ(block.substr(block.size() - 3), "a\r\n");
    // One block is 48 MiB; two (the file's bytes and the converted ones)
    // would be 80 MiB.
    EXPECT_LT(peak, block.size() + (std::size_t(12) << 20));
}

// What cannot be read says why; a pipe or a device is turned down at once,
// neither waited on (no writer here) nor read without end.
TEST_F(MessageFile, UnreadablePathsRaiseCannotOpenWithTheReason)
{
    const std::string fifo = (m_dir / "fifo.eml").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Row {
        const char *name;
        std::string path;
        const char *reason;
    };
    const Row rows[] = {
        { "missing", (m_dir / "missing.eml").string(), "No such file or directory" },
        { "a folder", m_dir.string(), "Is a directory" },
        { "a pipe", fifo, "Not a regular file" },
        { "a device that never ends", "/dev/zero", "Not a regular file" },
        { "below a file", Write("plain", "x") + "/m.eml", "Not a directory" },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ErrorOf(row.path), "Cannot open file " + row.path + ": " + row.reason);
    }
}

// A file the user may not read, tried as a user without the right (tests may
// run as root, whom no mode stops).
TEST_F(MessageFile, AFileWithoutReadPermissionSaysSo)
{
    const std::string path = Write("secret.eml", "A: 1\r\n\r\nx");
    ASSERT_EQ(::chmod(path.c_str(), 0), 0);
    ASSERT_EQ(::chmod(m_dir.c_str(), 0755), 0);
    const test::t_childresult child = test::RunInChild([&path]() -> std::string {
        if (::getuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            return "<still root>";
        return ErrorOf(path);
    });
    ASSERT_TRUE(child.Exited && child.Status == 0) << child.Status;
    EXPECT_EQ(child.Text, "Cannot open file " + path + ": Permission denied");
}

// Standard input: a pipe is read to its end (a writer that sends more than
// the pipe holds included) with the same line-end rule; a redirected file is
// read from where it stands.
TEST_F(MessageFile, InputIsReadToItsEndFromWhereItStands)
{
    struct Row {
        const char *name;
        std::string sent;
        std::string block;
    };
    std::string big(1 << 20, 'y');
    big += "\nend\n";
    std::string bigCanonical(1 << 20, 'y');
    bigCanonical += "\r\nend\r\n";
    const Row rows[] = {
        { "LF only", "A: 1\n\nbody\n", "A: 1\r\n\r\nbody\r\n" },
        { "CR LF kept", "A: 1\r\n\nbody\n", "A: 1\r\n\nbody\n" },
        { "empty", "", "" },
        { "more than a pipe holds", big, bigCanonical },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        std::thread writer([&] {
            std::size_t done = 0;
            while (done < row.sent.size()) {
                const ssize_t n = ::write(fds[1], row.sent.data() + done, row.sent.size() - done);
                if (n <= 0)
                    break;
                done += static_cast<std::size_t>(n);
            }
            ::close(fds[1]);
        });
        EXPECT_EQ(ReadMessageInput(fds[0], "-"), row.block);
        writer.join();
        ::close(fds[0]);
    }

    const int fd = ::open(Write("at.eml", "Skip: 1\r\nA: 1\r\n\r\nbody").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::lseek(fd, 9, SEEK_SET), 9);
    EXPECT_EQ(ReadMessageInput(fd, "-"), "A: 1\r\n\r\nbody");
    ::close(fd);

    const int folder = ::open(m_dir.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(folder, 0);
    EXPECT_EQ(ErrorOfRead([&] { return ReadMessageInput(folder, "-"); }),
        "Cannot open file -: Is a directory");
    ::close(folder);
}

// A message larger than 2 GiB is refused before anything is read or
// allocated, from a path and from standard input alike (a sparse file costs
// no disk).
TEST_F(MessageFile, MessagesBeyondTwoGibibytesAreRefused)
{
    const std::string path = Write("huge.eml", "");
    ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(kMaxMessageBytes) + 1), 0);
    EXPECT_EQ(ErrorOf(path), "File too large to load: " + path);
    const int fd = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(ErrorOfRead([&] { return ReadMessageInput(fd, "-"); }), "File too large to load: -");
    // Read from its last byte, what is left is within the limit.
    ASSERT_EQ(::lseek(fd, static_cast<off_t>(kMaxMessageBytes), SEEK_SET),
        static_cast<off_t>(kMaxMessageBytes));
    EXPECT_EQ(ReadMessageInput(fd, "-"), std::string(1, '\0'));
    ::close(fd);
}
