// The vector search of FindExact against std::search, on random texts of a
// few bytes (so that near matches abound) with patterns cut from them, every
// pattern length and place near the ends, and on the corpus messages with
// their own MIME delimiters.

#include "support/corpus_files.h"
#include "support/file_text.h"
#include "text/find_exact_vector.h"
#include "text/text_helpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

namespace quillet {
namespace {

    const char *Reference(const std::string &text, std::string_view pattern)
    {
        const auto it = std::search(text.begin(), text.end(), pattern.begin(), pattern.end());
        return it == text.end() ? nullptr : text.data() + (it - text.begin());
    }

    TEST(FindExactVector, GivesTheFirstMatchOnRandomTexts)
    {
        std::mt19937 rng(1521);
        for (const std::string alphabet : { "ab", "-\n-a", "\r\n-=x" }) {
            for (int round = 0; round < 4000; ++round) {
                std::string text(rng() % 90, '\0');
                for (char &c : text)
                    c = alphabet[rng() % alphabet.size()];
                std::string pattern(2 + rng() % 6, '\0');
                if (!text.empty() && rng() % 2 == 0) {
                    const std::size_t at = rng() % text.size();
                    pattern = text.substr(at, pattern.size());
                } else {
                    for (char &c : pattern)
                        c = alphabet[rng() % alphabet.size()];
                }
                if (pattern.size() < 2)
                    continue;
                const char *begin = text.data();
                const char *end = text.data() + text.size();
                ASSERT_EQ(FindPatternSse2(begin, pattern, end), Reference(text, pattern))
                    << "[" << text << "] [" << pattern << "]";
                ASSERT_EQ(FindExact(begin, pattern, end), Reference(text, pattern));
            }
        }
    }

    TEST(FindExactVector, FindsDelimitersInTheCorpusAsStdSearchDoes)
    {
        const auto files = quillet::test::CorpusMessages();
        if (files.empty())
            GTEST_SKIP() << "no corpus";
        for (const auto &file : files) {
            const std::string text = quillet::test::ReadAll(file);
            for (const std::string_view pattern : { "\n--", "\r\n\r\n", "=?", "boundary" }) {
                // Every match in turn, each search starting after the last.
                const char *end = text.data() + text.size();
                for (const char *from = text.data(); from < end;) {
                    const char *found = FindPatternSse2(from, pattern, end);
                    const auto it = std::search(from, end, pattern.begin(), pattern.end());
                    ASSERT_EQ(found, it == end ? nullptr : it) << file;
                    if (found == nullptr)
                        break;
                    from = found + 1;
                }
            }
        }
    }

} // namespace
} // namespace quillet
