#include "app/message_file.h"

#include "platform/message_error.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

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

std::string ErrorOf(const std::string &path)
{
    try {
        (void)ReadMessageFile(path);
    } catch (const t_messageerror &e) {
        return e.what();
    }
    return "<no error>";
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

TEST_F(MessageFile, LargeFileIsReadWhole)
{
    std::string big(3 << 20, 'x');
    big += "\r\nend";
    EXPECT_EQ(ReadMessageFile(Write("big.eml", big)), big);
}

TEST_F(MessageFile, UnreadablePathsRaiseCannotOpen)
{
    const std::string missing = (m_dir / "missing.eml").string();
    EXPECT_EQ(ErrorOf(missing), "Cannot open file " + missing);
    EXPECT_EQ(ErrorOf(m_dir.string()), "Cannot open file " + m_dir.string());
}
