// WrapText's stretch-wise form against the byte-by-byte rule on random texts
// of the bytes that matter to it (letters, spaces, commas, CR, LF) at widths
// around the stretch lengths, on bodies of lines about width long, and on
// every corpus message taken whole.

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

    // Lines as a mailer wraps them, some a little longer or shorter than
    // width, so that the line-end scan meets both kinds at every place of its
    // 64-byte blocks; taken at every start modulo 64.
    TEST(WrapTextStretches, GiveThePlainRuleOnWrappedBodies)
    {
        std::mt19937 rng(72);
        for (const int width : { 0, 62, 63, 64, 65, 76 }) {
            for (int round = 0; round < 20; ++round) {
                std::string text;
                while (text.size() < 3000) {
                    const std::size_t length =
                        rng() % 40 + static_cast<std::size_t>(width) / 2 + 20;
                    for (std::size_t i = 0; i < length; ++i)
                        text += "abc ,"[rng() % 5];
                    text += rng() % 8 == 0 ? "\n" : "\r\n";
                }
                for (std::size_t start = 0; start < 64; ++start) {
                    const std::string_view part =
                        std::string_view(text).substr(start, text.size() - start - start % 7);
                    ASSERT_EQ(WrapText(part, width), WrapTextPlain(part, width))
                        << width << " " << start << " [" << part << "]";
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
