// WrapText's stretch-wise form against the byte-by-byte rule on random texts
// of the bytes that matter to it (letters, spaces, commas, CR, LF) at widths
// around the stretch lengths, and on every corpus message taken whole.

#include "mime/part_content.h"
#include "support/corpus_files.h"
#include "support/file_text.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace quillet {
namespace {

    TEST(WrapTextStretches, GiveThePlainRuleOnRandomTexts)
    {
        std::mt19937 rng(76);
        const std::string alphabets[] = { "a ,\r\n", "abcdefgh ", "abcdefghijklmnop,\r\n",
            "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa \n", std::string("x \xE0,\r", 5) };
        for (const int width : { -3, 0, 1, 2, 7, 15, 16, 17, 76 }) {
            for (const std::string &alphabet : alphabets) {
                for (int round = 0; round < 150; ++round) {
                    std::string text(rng() % 400, '\0');
                    for (char &c : text)
                        c = alphabet[rng() % alphabet.size()];
                    ASSERT_EQ(WrapText(text, width), WrapTextPlain(text, width))
                        << width << " [" << text << "]";
                }
            }
        }
    }

    TEST(WrapTextStretches, GiveThePlainRuleOnTheCorpus)
    {
        const auto files = quillet::test::CorpusMessages();
        if (files.empty())
            GTEST_SKIP() << "no corpus";
        for (const auto &file : files) {
            const std::string bytes = quillet::test::ReadAll(file);
            for (const int width : { 10, 76 })
                ASSERT_EQ(WrapText(bytes, width), WrapTextPlain(bytes, width)) << file;
        }
    }

} // namespace
} // namespace quillet
