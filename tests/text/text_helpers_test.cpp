/*
 * Checks the byte-level text routines that work on a start pointer and an end pointer just past
 * the last byte, along with some that take and return strings. Searches return a pointer into the
 * caller's text or null, which Offset turns into an index or -1 for comparison. The word and token
 * walkers and DeleteBytes change the buffer in place and move a pointer of the caller's, so those
 * tests use writable strings and check the pointer as well as the text.
 */
#include "text/text_helpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace quillet;

namespace {

const char *Begin(const std::string &s)
{
    return s.data();
}
const char *End(const std::string &s)
{
    return s.data() + s.size();
}

// Offset of a found position, -1 for none.
long Offset(const std::string &s, const char *p)
{
    return p == nullptr ? -1 : p - s.data();
}

} // namespace

TEST(TextHelpers, CaseFoldingCoversLatinCyrillicAndTheFifteenPairs)
{
    EXPECT_EQ(LowerChar1251('Q'), 'q');
    EXPECT_EQ(LowerChar1251('q'), 'q');
    EXPECT_EQ(LowerChar1251('@'), '@');
    for (unsigned b = 0xC0; b <= 0xDF; ++b)
        EXPECT_EQ(LowerChar1251(static_cast<unsigned char>(b)), b + 32) << b;
    // These pairs have no common distance between capital and small byte, unlike the Cyrillic
    // block, where it is 32.
    const unsigned pairs[][2] = { { 0x80, 0x90 }, { 0x81, 0x83 }, { 0x8A, 0x9A }, { 0x8C, 0x9C },
        { 0x8D, 0x9D }, { 0x8E, 0x9E }, { 0x8F, 0x9F }, { 0xA1, 0xA2 }, { 0xA3, 0xBC },
        { 0xA5, 0xB4 }, { 0xA8, 0xB8 }, { 0xAA, 0xBA }, { 0xAF, 0xBF }, { 0xB2, 0xB3 },
        { 0xBD, 0xBE } };
    int folding = 0;
    for (unsigned b = 0; b < 256; ++b)
        folding += LowerChar1251(static_cast<unsigned char>(b)) != b;
    // Counting all folding bytes proves that nothing beyond the 26 Latin, 32 Cyrillic and 15
    // listed capitals is changed.
    EXPECT_EQ(folding, 26 + 32 + 15);
    for (const auto &p : pairs) {
        EXPECT_EQ(LowerChar1251(static_cast<unsigned char>(p[0])), p[1]);
        EXPECT_FALSE(IsLowerChar(static_cast<unsigned char>(p[0])));
        EXPECT_TRUE(IsLowerChar(static_cast<unsigned char>(p[1])));
    }
    // A digit counts as lower case because folding leaves it as it is.
    EXPECT_TRUE(IsLowerChar('1'));
    EXPECT_FALSE(IsLowerChar('A'));
}

TEST(TextHelpers, SearchesHonourCaseRulesAndRangeEnds)
{
    struct Row {
        const char *name;
        std::string text;
        std::string pattern;
        bool noCase;
        long expected;
    };
    const std::vector<Row> rows = {
        { "small name finds capitals", "X: 1\r\nFROM: a", "\r\nfrom:", true, 4 },
        { "capital Cyrillic finds small", "ab \xEF\xF0\xE8\xE2\xE5\xF2", "\xCF\xD0\xC8", true, 3 },
        { "pattern reaching past end", "xxab", "abc", true, -1 },
        { "first match wins", "aXbxb", "xB", true, 1 },
        { "exact misses other case", "--BOUND", "--bound", false, -1 },
        { "exact finds same case", "x--bound", "--bound", false, 1 },
        { "exact empty pattern", "abc", "", false, -1 },
        { "exact range shorter than pattern", "ab", "abc", false, -1 },
        { "pattern taken up to its NUL", "xab", std::string("ab\0zz", 5), false, 1 },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const char *found = row.noCase ? FindNoCase(Begin(row.text), row.pattern, End(row.text))
                                       : FindExact(Begin(row.text), row.pattern, End(row.text));
        EXPECT_EQ(Offset(row.text, found), row.expected);
    }
    // A null range is an empty range and finds nothing.
    EXPECT_EQ(FindNoCase(nullptr, "a", nullptr), nullptr);
    const std::string s = "abc";
    EXPECT_EQ(FindNoCase(End(s), "a", Begin(s)), nullptr); // end before start
    // Only the first two pattern bytes are compared, so the "x" does not matter.
    EXPECT_TRUE(MatchNoCase(Begin(s), "ABx", 2, End(s)));
    // One byte is left before the end, too few for a match of two.
    EXPECT_FALSE(MatchNoCase(Begin(s) + 2, "cd", 2, End(s)));
}

TEST(TextHelpers, SetScansAndTests)
{
    const t_byteset digits = t_byteset::Range('0', '9');
    const std::string s = "12a 3";
    EXPECT_EQ(Offset(s, FindCharIn(Begin(s), t_byteset(" "), End(s))), 3);
    EXPECT_EQ(Offset(s, FindCharNotIn(Begin(s), digits, End(s))), 2);
    const std::string only = "123";
    EXPECT_EQ(FindCharNotIn(Begin(only), digits, End(only)), nullptr);
    EXPECT_TRUE(AllDigits(Begin(only), End(only)));
    // An empty range does not count as all digits, so a caller need not test for it separately.
    EXPECT_FALSE(AllDigits(Begin(only), Begin(only)));
    EXPECT_FALSE(AllCharsIn(nullptr, digits, nullptr));
    const std::string blanks = std::string("\0  x", 4);
    // The NUL is skipped like a space, so the first other byte is at 3.
    EXPECT_EQ(Offset(blanks, SkipBlanks(Begin(blanks), End(blanks))), 3);
    EXPECT_EQ(FindSpace(Begin(only), End(only)), nullptr);
}

TEST(TextHelpers, NextWordWalksDateWords)
{
    std::string buf = "  Tue,  21 Dec";
    buf.push_back('\0');
    // The end points at the added NUL, which closes the last word inside the buffer.
    char *end = buf.data() + buf.size() - 1;
    char *cursor = buf.data();
    std::vector<std::string> words;
    std::vector<long> cursors;
    for (int i = 0; i < 4; ++i) {
        char *w = NextWord(cursor, end);
        words.push_back(w == nullptr ? "<none>" : std::string(w));
        cursors.push_back(cursor == nullptr ? -1 : cursor - buf.data());
    }
    EXPECT_EQ(words, (std::vector<std::string> { "Tue,", "21", "Dec", "<none>" }));
    // After each word the cursor already stands on the next one, past every blank between: "Tue,"
    // ends at 6 and the cursor is at 8. It turns null with the last word, and a null cursor yields
    // no more words.
    EXPECT_EQ(cursors, (std::vector<long> { 8, 11, -1, -1 }));
}

TEST(TextHelpers, NextTokenSplitsAtTheByte)
{
    std::string time = "10:20";
    char *cursor = time.data();
    char *end = time.data() + time.size();
    EXPECT_STREQ(NextToken(cursor, ':', end), "10");
    EXPECT_EQ(cursor, time.data() + 3);
    // The last piece is read by length, so the test does not depend on a NUL behind it.
    EXPECT_EQ(std::string(NextToken(cursor, ':', end), 2), "20");
    EXPECT_EQ(cursor, nullptr);
    EXPECT_EQ(NextToken(cursor, ':', end), nullptr);

    std::string trailing = "10:";
    cursor = trailing.data();
    EXPECT_STREQ(NextToken(cursor, ':', trailing.data() + trailing.size()), "10");
    // Nothing follows the separator, so the walk ends here without an empty last piece.
    EXPECT_EQ(cursor, nullptr);
}

TEST(TextHelpers, FindWordStartMovesBackToTheWord)
{
    const std::string s = "see www.host.example now";
    // ".host" is found at 7, and the word around it begins after the blank, at 4.
    EXPECT_EQ(Offset(s, FindWordStart(Begin(s), ".host", End(s))), 4);
    EXPECT_EQ(Offset(s, FindWordStart(Begin(s), "see", End(s))), 0);
    // Never further back than one byte after start.
    const std::string glued = "abc.def";
    EXPECT_EQ(Offset(glued, FindWordStart(Begin(glued), ".def", End(glued))), 1);
    EXPECT_EQ(FindWordStart(Begin(s), "zzz", End(s)), nullptr);
}

TEST(TextHelpers, ReplaceAndDeleteBytesInPlace)
{
    std::string s = "a:b:c";
    ReplaceByte(s.data(), s.data() + s.size(), ':', ' ');
    EXPECT_EQ(s, "a b c");

    std::string buf = "abcdef";
    buf.push_back('\0');
    char *end = buf.data() + 6;
    // The end is passed by reference and moves back by the number of bytes really removed, here
    // from 6 to 2, with the NUL following it.
    DeleteBytes(buf.data(), 2, 10, end); // asks for 10, 4 remain
    EXPECT_EQ(end, buf.data() + 2);
    EXPECT_EQ(*end, '\0');
    EXPECT_STREQ(buf.c_str(), "ab");

    std::string mid = "abcdef";
    mid.push_back('\0');
    end = mid.data() + 6;
    DeleteBytes(mid.data(), 1, 2, end);
    EXPECT_STREQ(mid.c_str(), "adef");
    DeleteBytes(mid.data(), 9, 1, end); // beyond end: nothing happens
    EXPECT_STREQ(mid.c_str(), "adef");
}

TEST(TextHelpers, StringRoutines)
{
    EXPECT_EQ(TrimCharSet("  \tx y\t ", t_byteset(" \t")), "x y");
    EXPECT_EQ(TrimLeftSet("..a.", t_byteset(".")), "a.");
    EXPECT_EQ(TrimRightSet("..a.", t_byteset(".")), "..a");
    EXPECT_EQ(TrimChar("", 'x'), "");
    EXPECT_EQ(RepeatChar('-', 3), "---");
    // A negative count is treated as zero.
    EXPECT_EQ(RepeatChar('-', -1), "");
    EXPECT_EQ(IfThenText(true, "a", "b"), "a");
    EXPECT_EQ(ReplaceChar("a.b.c", '.', '/'), "a/b/c");
    EXPECT_EQ(ReplaceCharSet("a<b>c", t_byteset("<>"), '_'), "a_b_c");
    EXPECT_EQ(RemoveCharSet("a\r\nb", t_byteset("\r\n")), "ab");
    EXPECT_EQ(LastChar(""), '\0');
    EXPECT_EQ(LastChar("ab"), 'b');
    // The character is added only when it is not already last, so repeated calls do not double it;
    // an empty text receives it too.
    EXPECT_EQ(AddTrailingChar("C:\\Mail\\", '\\'), "C:\\Mail\\");
    EXPECT_EQ(AddTrailingChar("C:\\Mail", '\\'), "C:\\Mail\\");
    EXPECT_EQ(AddTrailingChar("", '\\'), "\\");
    EXPECT_EQ(AddBackslash("/mail"), "/mail/");
    EXPECT_EQ(AddBackslash("/mail/"), "/mail/");
}

// Fields are numbered from 1, and separators at the ends or in a row create no empty fields. A
// number out of range gives an empty text, not an error.
TEST(TextHelpers, FieldsAreThePiecesBetweenRunsOfTheSeparator)
{
    const std::string s = ",a,,b,";
    EXPECT_EQ(FieldCount(s, ','), 2);
    EXPECT_EQ(FieldAt(s, ',', 1), "a");
    EXPECT_EQ(FieldAt(s, ',', 2), "b");
    EXPECT_EQ(FieldAt(s, ',', 3), "");
    EXPECT_EQ(FieldAt(s, ',', 0), "");
    // Even an empty text counts as one field.
    EXPECT_EQ(FieldCount("", ','), 1);
    EXPECT_EQ(FieldCount("a", ','), 1);
    EXPECT_EQ(FieldCount("icon.dll,-3", ','), 2);
    EXPECT_EQ(FieldAt("icon.dll,-3", ',', 2), "-3");
}
