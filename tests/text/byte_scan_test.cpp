// The vector scans for the first of a few bytes against std::find_first_of,
// on random texts of a few bytes at every length and start around the 16-byte
// blocks, and on every corpus message with the sets wrapping and link
// detection ask for.

#include "support/corpus_files.h"
#include "support/file_text.h"
#include "text/byte_scan_vector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <string_view>

namespace quillet {
namespace {

    const char *Reference(const char *p, const char *end, std::string_view set)
    {
        return std::find_first_of(p, end, set.begin(), set.end());
    }

    // Every scan used in src/ against the reference, from p to end.
    void ExpectAgreement(const char *p, const char *end)
    {
        ASSERT_EQ(FindLineEnd(p, end), Reference(p, end, "\r\n"));
        ASSERT_EQ((FindFirstOf<'\r', '\n', ' ', ','>(p, end)), Reference(p, end, "\r\n ,"));
        ASSERT_EQ((FindFirstOf<'@', ':'>(p, end)), Reference(p, end, "@:"));
    }

    TEST(ByteScanVector, GivesTheFirstWantedByteOnRandomTexts)
    {
        std::mt19937 rng(1516);
        // Mostly letters, so that hits fall in every lane of a block.
        const std::string_view alphabet = "abcdefghijklmnopqrstuvwxyz\r\n ,@:";
        for (int round = 0; round < 3000; ++round) {
            std::string text(rng() % 70, '\0');
            for (char &c : text)
                c = rng() % 4 == 0 ? alphabet[rng() % alphabet.size()] : 'x';
            const char *end = text.data() + text.size();
            for (std::size_t from = 0; from <= std::min<std::size_t>(text.size(), 17); ++from) {
                SCOPED_TRACE("[" + text + "] from " + std::to_string(from));
                ExpectAgreement(text.data() + from, end);
            }
        }
    }

    TEST(ByteScanVector, GivesTheFirstWantedByteOnTheCorpus)
    {
        const auto files = quillet::test::CorpusMessages();
        if (files.empty())
            GTEST_SKIP() << "no corpus";
        for (const auto &file : files) {
            const std::string text = quillet::test::ReadAll(file);
            const char *end = text.data() + text.size();
            SCOPED_TRACE(file.string());
            // Each hit in turn, each scan starting after the last.
            for (const char *p = text.data(); p < end;) {
                const char *found = FindFirstOf<'\r', '\n', ' ', ','>(p, end);
                ASSERT_EQ(found, Reference(p, end, "\r\n ,"));
                p = found + 1;
            }
            for (const char *p = text.data(); p < end;) {
                const char *found = FindFirstOf<'@', ':'>(p, end);
                ASSERT_EQ(found, Reference(p, end, "@:"));
                p = found + 1;
            }
        }
    }

} // namespace
} // namespace quillet
