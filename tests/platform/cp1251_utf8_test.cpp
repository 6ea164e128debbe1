// The vector paths of Windows-1251 to UTF-8 against the byte-by-byte rule, on
// random texts shaped like mail (ASCII runs, Cyrillic letters, the other high
// bytes) at every alignment, and on every corpus message taken as bytes.

#include "platform/cp1251.h"
#include "platform/cp1251_vector.h"
#include "support/corpus_files.h"
#include "support/file_text.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

using namespace quillet;
using namespace quillet::cp1251_internal;

namespace {

constexpr t_simdlevel kLevels[] = { t_simdlevel::Sse2, t_simdlevel::Ssse3, t_simdlevel::Avx2 };

// Bytes drawn from a mix: ASCII, letters 0xC0-0xFF, the rows 0xA0-0xBF
// (guillemets, yo, no-break space, the numero sign), any byte.
std::string RandomText(
    std::mt19937 &rng, std::size_t size, int asciiPercent, int letterPercent, int rowPercent = 0)
{
    std::string s(size, '\0');
    for (char &c : s) {
        const int p = static_cast<int>(rng() % 100);
        if (p < asciiPercent)
            c = static_cast<char>(rng() % 128);
        else if (p < asciiPercent + letterPercent)
            c = static_cast<char>(0xC0 + rng() % 64);
        else if (p < asciiPercent + letterPercent + rowPercent)
            c = static_cast<char>(0xA0 + rng() % 32);
        else
            c = static_cast<char>(rng() % 256);
    }
    return s;
}

} // namespace

TEST(Cp1251ToUtf8Paths, EveryPathGivesThePlainRuleOnRandomTexts)
{
    std::mt19937 rng(1251);
    struct Mix {
        int ascii;
        int letters;
        int rows;
    };
    const Mix mixes[] = { { 100, 0, 0 }, { 0, 100, 0 }, { 50, 50, 0 }, { 40, 55, 0 }, { 0, 0, 0 },
        { 97, 0, 0 }, { 40, 55, 5 }, { 0, 0, 100 }, { 45, 45, 9 } };
    for (t_simdlevel level : kLevels) {
        if (!SimdLevelAvailable(level))
            continue;
        SCOPED_TRACE(static_cast<int>(level));
        // Every byte value alone and in a block.
        for (int b = 0; b < 256; ++b) {
            const std::string one(1, static_cast<char>(b));
            ASSERT_EQ(Cp1251ToUtf8With(level, one), Cp1251ToUtf8Plain(one)) << b;
            const std::string block(40, static_cast<char>(b));
            ASSERT_EQ(Cp1251ToUtf8With(level, block), Cp1251ToUtf8Plain(block)) << b;
        }
        for (const Mix &mix : mixes) {
            for (int round = 0; round < 300; ++round) {
                const std::string text =
                    RandomText(rng, rng() % 200, mix.ascii, mix.letters, mix.rows);
                ASSERT_EQ(Cp1251ToUtf8With(level, text), Cp1251ToUtf8Plain(text))
                    << mix.ascii << " " << mix.letters << " " << mix.rows << " " << text.size();
            }
            // Longer than the output buffer, at every start modulo 64 and
            // with every tail length below 32.
            const std::string longText = RandomText(rng, 40000, mix.ascii, mix.letters, mix.rows);
            for (std::size_t start = 0; start < 64; ++start) {
                const std::string_view part = std::string_view(longText).substr(
                    start, longText.size() - start - (start * 7) % 32);
                ASSERT_EQ(Cp1251ToUtf8With(level, part), Cp1251ToUtf8Plain(part))
                    << mix.ascii << " " << mix.letters << " " << mix.rows << " " << start;
            }
        }
    }
    EXPECT_EQ(Cp1251ToUtf8(""), "");
    EXPECT_EQ(Cp1251ToUtf8("\xCF\xF0\xE8\xE2\xE5\xF2, \xB8\xEB\xEA\xE0 \xB9"), "Привет, ёлка №");
}

TEST(Cp1251ToUtf8Paths, EveryPathGivesThePlainRuleOnTheCorpus)
{
    const auto files = quillet::test::CorpusMessages();
    if (files.empty())
        GTEST_SKIP() << "no corpus";
    for (const auto &file : files) {
        const std::string bytes = quillet::test::ReadAll(file);
        const std::string expected = Cp1251ToUtf8Plain(bytes);
        for (t_simdlevel level : kLevels) {
            if (SimdLevelAvailable(level)) {
                ASSERT_EQ(Cp1251ToUtf8With(level, bytes), expected) << file;
            }
        }
    }
}
