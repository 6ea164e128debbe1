// The message source's lines: LF and CR LF line ends alike, a lone CR and
// other control bytes shown visibly, TABs expanded, UTF-8 shown as its
// characters and other high bytes as their values, in blocks of lines.

#include "app/message_source.h"
#include "platform/cp1251.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillet {
namespace {

    TEST(MessageSource, BytesThatDoNotPrintShowVisibly)
    {
        struct Row {
            const char *name;
            std::string stored;
            const char *shown; // UTF-8
        };
        const Row rows[] = {
            { "plain ASCII", "Content-Type: text/plain", "Content-Type: text/plain" },
            { "a NUL", std::string("a\0b", 3), "a^@b" },
            { "a lone CR", "a\rb", "a^Mb" },
            { "ESC and DEL", "\x1b[1m\x7f", "^[[1m^?" },
            { "TAB to the next column of 8", "ab\tc\td", "ab      c       d" },
            { "UTF-8 Cyrillic", "Привет", "Привет" },
            { "UTF-8 outside the code page", "日本", "<E6><97><A5><E6><9C><AC>" },
            { "KOI8-R bytes", "\xf0\xd2", "<F0><D2>" },
            { "a C1 control in UTF-8", "\xc2\x85", "<C2><85>" },
            { "a cut sequence", "\xd0", "<D0>" },
        };
        for (const Row &row : rows) {
            SCOPED_TRACE(row.name);
            EXPECT_EQ(Cp1251ToUtf8(SourceLineText(row.stored)), row.shown);
        }
    }

    TEST(MessageSource, LinesEndAtLfWithOrWithoutCrAndComeInBlocks)
    {
        static constexpr char kStored[] = "From: a\r\nSubject: b\n\r\n\nbody\0x\r\r\nlast";
        const std::string file(kStored, sizeof kStored - 1);
        t_sourcelines reader(file);
        std::vector<std::string> lines;
        while (!reader.AtEnd()) {
            const std::vector<std::string> block = reader.Take(2);
            ASSERT_FALSE(block.empty());
            EXPECT_LE(block.size(), 2U);
            lines.insert(lines.end(), block.begin(), block.end());
        }
        EXPECT_EQ(lines,
            (std::vector<std::string> { "From: a", "Subject: b", "", "", "body^@x^M", "last" }));
        EXPECT_EQ(reader.Progress(), 1.0);
        EXPECT_TRUE(reader.Take(5).empty());
        EXPECT_TRUE(t_sourcelines("").AtEnd());

        // A line past the limit goes on in the next one.
        const std::string longLine(2 * t_sourcelines::kMaxLineBytes + 5, 'x');
        const std::string file2 = longLine + "\r\nnext";
        t_sourcelines pieces(file2);
        const std::vector<std::string> cut = pieces.Take(10);
        ASSERT_EQ(cut.size(), 4U);
        EXPECT_EQ(cut[0].size(), t_sourcelines::kMaxLineBytes);
        EXPECT_EQ(cut[2], "xxxxx");
        EXPECT_EQ(cut[3], "next");
    }

} // namespace
} // namespace quillet
