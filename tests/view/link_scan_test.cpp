// The quick test of link detection against ScanLink itself: on random lines
// of the bytes links are made of and on every line of the corpus, a line it
// lets pass whole is one plain segment for ScanLink, and every line in which
// ScanLink finds a link is one it looks at.

#include "support/corpus_files.h"
#include "text/text_helpers.h"
#include "view/link_detection.h"
#include "view/link_scan_vector.h"
#include "view/text_control.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>

namespace quillet {
namespace {

    // True when ScanLink, run over the line as AddLinkedText runs it, finds
    // anything but one plain segment from the first byte to the end.
    bool ScanFindsMoreThanOnePlainSegment(std::string_view line)
    {
        const std::string lower = LowerText1251(line);
        int position = 1;
        const int kind = ScanLink(lower, 1, position);
        return kind != 0 || position != static_cast<int>(lower.size()) + 1;
    }

    void ExpectAgreement(std::string_view line)
    {
        if (!line.empty() && !MayHoldLink(line)) {
            ASSERT_FALSE(ScanFindsMoreThanOnePlainSegment(line)) << "[" << line << "]";
        }
    }

    TEST(LinkScan, PassesOnlyLinesThatScanLinkFindsPlainOnRandomLines)
    {
        std::mt19937 rng(1440);
        const std::string alphabets[] = { "wW.a @:/", "hHtTpPsSfF:/ .w", "wwwW.x:", "abc.de@ f",
            std::string("w.\xC0\xE0:/ @h", 10) };
        int passed = 0;
        for (const std::string &alphabet : alphabets) {
            for (int round = 0; round < 3000; ++round) {
                std::string line(1 + rng() % 40, '\0');
                for (char &c : line)
                    c = alphabet[rng() % alphabet.size()];
                ExpectAgreement(line);
                passed += !MayHoldLink(line);
            }
        }
        EXPECT_GT(passed, 1000); // the quick path itself is exercised
        for (const char *line : { "see www.example.com", "WWW.X", "http://a", "HTTPS://b",
                 "ftp://c", "FTPS://d", "a@b", "x: y", "www", "ww.w", "mail@" }) {
            SCOPED_TRACE(line);
            ExpectAgreement(line);
        }
        EXPECT_TRUE(MayHoldLink("Www.example.org"));
        EXPECT_TRUE(MayHoldLink("name@example.org"));
        EXPECT_FALSE(MayHoldLink("plain words. Only: text, / and //"));
    }

    TEST(LinkScan, PassesOnlyLinesThatScanLinkFindsPlainOnTheCorpus)
    {
        const auto files = quillet::test::CorpusMessages();
        if (files.empty())
            GTEST_SKIP() << "no corpus";
        for (const auto &file : files) {
            std::ifstream in(file, std::ios::binary);
            std::string line;
            while (std::getline(in, line)) {
                if (!line.empty() && line.back() == '\r')
                    line.pop_back();
                ExpectAgreement(line);
            }
        }
    }

} // namespace
} // namespace quillet
