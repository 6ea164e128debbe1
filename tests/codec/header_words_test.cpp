/*
 * Tests DecodeHeaderWords, which turns encoded words such as "=?koi8-r?B?...?=" and "utf-8''..."
 * file names into plain bytes, with Cyrillic in Windows-1251. Tables of fixed inputs and literal
 * results run through Check; random texts, a long text and real header fields are compared with
 * DecodeHeaderWordsPlain, a slow reference. The reference itself calls the prefix table, payload
 * decoder and fallback of codec_internal, so a wrong result of those would enter its expected
 * value too, and only the literal tables can show it. The comparisons are there for the search:
 * which prefix is taken next, and what its removal joins together.
 */
#include "codec/header_words.h"

#include "codec/codec_internal.h"
#include "support/corpus_files.h"
#include "support/file_text.h"
#include "text/text_helpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

namespace quillet {
namespace {

    // The decoding loop of DecodeHeaderWords run literally: every pass searches
    // the whole text for every prefix again. Quadratic; the reference that the
    // fast version must agree with.
    std::string DecodeHeaderWordsPlain(std::string_view text)
    {
        // begin and end point into work, so nothing may make it reallocate before the resize at
        // the end. end stands on the added NUL, which is therefore not part of the text and is cut
        // off by that resize.
        std::string work(text);
        work.push_back('\0');
        char *begin = work.data();
        char *end = begin + text.size();
        bool recognised = false;
        for (;;) {
            const codec_internal::t_headerwordprefix *row = nullptr;
            char *at = nullptr;
            // The order of the table decides, not the position in the text: a prefix of an earlier
            // row is taken even when one of a later row stands further left. The spaces kept
            // between words of different charsets depend on this.
            for (const codec_internal::t_headerwordprefix &r :
                codec_internal::HeaderWordPrefixes()) {
                if (const char *p = FindNoCase(begin, r.prefix, end)) {
                    row = &r;
                    // The search returns a pointer to const; adding its offset to begin gives a
                    // writable pointer without a cast.
                    at = begin + (p - begin);
                    break;
                }
            }
            if (row == nullptr)
                break;
            std::size_t prefixLength = row->prefix.size();
            // An "=" right before the prefix belongs to the word, so "?koi8-r?B?" of 10 bytes
            // becomes 11 to delete. The test at > begin comes first, since at[-1] would otherwise
            // read before the buffer.
            if (at > begin && at[-1] == '=') {
                --at;
                ++prefixLength;
            }
            // Set before a terminator is looked for, so a word left incomplete also rules out the
            // fallback after the loop.
            recognised = true;
            // The prefix must go before the terminator is searched: in "=?koi8-r?Q?=F0?=" the "?="
            // after Q would otherwise end the word at once. Later steps rely on this call lowering
            // end, as nothing else here changes it.
            DeleteBytes(at, 0, prefixLength, end);

            // The terminator: the first "?=" before the line end, else the first "?".
            const std::size_t rest = static_cast<std::size_t>(end - at);
            // Only a CR bounds the search; a lone LF does not.
            const void *cr = std::memchr(at, '\r', rest);
            const std::size_t lineEnd =
                cr != nullptr ? static_cast<std::size_t>(static_cast<const char *>(cr) - at) : rest;
            // lineEnd doubles as "not found", because a terminator that is found lies before it.
            std::size_t term = lineEnd;
            // Both bytes of "?=" must lie before the CR. Writing the bound as i + 1 rather than
            // lineEnd - 1 keeps it right when lineEnd is 0.
            for (std::size_t i = 0; i + 1 < lineEnd; ++i) {
                if (at[i] == '?' && at[i + 1] == '=') {
                    term = i;
                    break;
                }
            }
            // The single "?" is tried only after the whole line has been searched for "?=", so an
            // earlier lone "?" does not win over a later "?=".
            if (term == lineEnd) {
                const void *q = std::memchr(at, '?', lineEnd);
                if (q != nullptr)
                    term = static_cast<std::size_t>(static_cast<const char *>(q) - at);
            }
            if (term == lineEnd) {
                // The prefix stays deleted and the payload stays raw. The loop still ends, as the
                // text has become shorter by that prefix.
                if (!codec_internal::PayloadRunsToEnd(row->steps))
                    continue;
                // rest, not lineEnd: a payload that runs to the end takes any CR and the lines
                // after it along.
                term = rest;
            }

            // The payload is decoded in place from at, and the returned length says how many bytes
            // are now valid; those from there up to wordEnd are left over.
            const std::size_t decoded =
                codec_internal::DecodeHeaderWordPayload(row->steps, at, term);
            // The word ends two bytes after the terminator starts; one space
            // that is followed by "=" (the next encoded word) goes with it.
            std::size_t wordEnd = term + 2;
            // For "8NLJ18XU?= =?koi8-r" term is 8 and wordEnd 10; at[10] is a space and at[11] is
            // "=", so wordEnd becomes 11. The check against rest comes first, to keep both reads
            // inside the text.
            if (wordEnd + 2 <= rest && at[wordEnd] == ' ' && at[wordEnd + 1] == '=')
                ++wordEnd;
            // With decoded 6 and wordEnd 11, five bytes go. When the payload ran to the end,
            // wordEnd lies two past rest, so the count may exceed the bytes left and DeleteBytes
            // has to stop at end. The next pass starts at begin again and can find a prefix that
            // this deletion has just completed.
            DeleteBytes(at, static_cast<std::ptrdiff_t>(decoded), wordEnd - decoded, end);
        }
        work.resize(static_cast<std::size_t>(end - begin));
        // The fallback sees the text only if no prefix was found at all. It runs after the resize
        // because it takes the string itself, which must no longer hold the leftover bytes.
        if (!recognised)
            codec_internal::DecodeUnlabelledHeader(work);
        return work;
    }

    using namespace std::string_literals;

    // Windows-1251 words used below.
    const std::string kPrivet = "\xCF\xF0\xE8\xE2\xE5\xF2"; // Привет
    const std::string kMir = "\xEC\xE8\xF0"; // мир
    const std::string kMirCapital = "\xCC\xE8\xF0"; // Мир

    // Both texts are raw bytes: a literal such as "\xE9" stands for one byte, whatever the charset
    // of the source file.
    struct t_case {
        const char *name;
        std::string input;
        std::string expected;
    };

    void Check(const t_case *begin, const t_case *end)
    {
        // EXPECT_EQ does not stop the loop, so one run reports all the failing rows, and the trace
        // names the row.
        for (const t_case *c = begin; c != end; ++c) {
            SCOPED_TRACE(c->name);
            EXPECT_EQ(DecodeHeaderWords(c->input), c->expected);
        }
    }

    TEST(HeaderWords, DecodesTheWordsOfEveryRecognisedCharset)
    {
        // "8NLJ18XU" is base64 for F0 D2 C9 D7 C5 D4, the KOI8-R bytes that the Q row spells as
        // escapes, so both give kPrivet. The utf-7 B payload takes two steps: base64 gives
        // "+BB8EQAQ4BDIENQRC-", the text of the Q row, and UTF-7 then gives the letters. In the
        // iso-2022-jp rows ESC $ B switches to two-byte characters and ESC ( B back to ASCII; the
        // pair 27 22 is the Cyrillic letter with Windows-1251 code C1.
        const t_case cases[] = {
            { "koi8-r B", "=?koi8-r?B?8NLJ18XU?=", kPrivet },
            { "koi8-r B in other letter case", "=?KOI8-R?b?8NLJ18XU?=", kPrivet },
            { "koi8-r Q with escapes", "=?koi8-r?Q?=F0=D2=C9=D7=C5=D4?=", kPrivet },
            { "koi8-r without an encoding letter", "=?koi8-r?\xF0\xD2\xC9\xD7\xC5\xD4?=", kPrivet },
            { "koi8-u B", "=?koi8-u?B?8NLJ18XU?=", kPrivet },
            { "us-ascii B", "=?us-ascii?B?SGk=?=", "Hi" },
            { "iso-8859-1 B", "=?iso-8859-1?B?6Q==?=", "\xE9" },
            { "iso-8859-5 B", "=?iso-8859-5?B?v+DY?=", "\xCF\xF0\xE8" },
            { "iso-8859-1 Q", "=?iso-8859-1?Q?caf=E9_au_lait?=", "caf\xE9 au lait" },
            { "iso-8859-5 Q", "=?iso-8859-5?Q?=BF=E0=D8?=", "\xCF\xF0\xE8" },
            { "iso-2022-jp B with ESC $ B Cyrillic",
                "=?iso-2022-jp?B?GyRCJyInUhsoQg==?=", "\xC1\xE1" },
            { "iso-2022-jp Q", "=?iso-2022-jp?Q?=1B$B'\x22=1B(B?=", "\xC1" },
            { "windows-1251 B", "=?windows-1251?B?z/Do4uXy?=", kPrivet },
            { "windows-1251 Q", "=?windows-1251?Q?=CF=F0=E8=E2=E5=F2?=", kPrivet },
            { "windows-1252 B", "=?windows-1252?B?SGk=?=", "Hi" },
            { "cp866 Q keeps underscores", "=?cp866?Q?a_b=41?=", "a_bA" },
            { "cp1251 B", "=?cp1251?B?z/Do4uXy?=", kPrivet },
            { "utf-8 B", "=?utf-8?B?0JzQuNGA?=", kMirCapital },
            { "utf-8 Q with an underscore", "=?utf-8?Q?=D0=9F_x?=", "\xCF x" },
            { "utf-7 B", "=?utf-7?B?K0JCOEVRQVE0QkRJRU5RUkMt?=", kPrivet },
            { "utf-7 Q", "=?utf-7?Q?+BB8EQAQ4BDIENQRC-?=", kPrivet },
            { "utf-8'' file name", "utf-8''%D0%9F%D1%80%D0%B8%D0%B2%D0%B5%D1%82.txt",
                kPrivet + ".txt" },
            { "windows-1251'' file name", "windows-1251''%CF%F0%E8%E2%E5%F2.doc",
                kPrivet + ".doc" },
            { "koi8-r'' file name", "koi8-r''%F0%D2%C9%D7%C5%D4", kPrivet },
        };
        Check(std::begin(cases), std::end(cases));
    }

    TEST(HeaderWords, JoinsAdjacentWordsOnlyAcrossOneSpaceBeforeAnEqualsSign)
    {
        // The two rows that mix charsets show the table order. koi8-r is decoded before utf-8, so
        // when the utf-8 word stands first, its space is by then followed by the decoded byte CF
        // instead of "=", and stays. With the koi8-r word first, "=?utf-8" is still raw behind the
        // space, which goes.
        const t_case cases[] = {
            { "two koi8-r words and one space join",
                "=?koi8-r?B?8NLJ18XU?= =?koi8-r?B?zcnS?=", kPrivet + kMir },
            { "two koi8-r words and two spaces keep both",
                "=?koi8-r?B?8NLJ18XU?=  =?koi8-r?B?zcnS?=", kPrivet + "  " + kMir },
            { "a tab stays", "=?koi8-r?B?8NLJ18XU?=\t=?koi8-r?B?zcnS?=", kPrivet + "\t" + kMir },
            { "folded words without a space join",
                "=?koi8-r?B?8NLJ18XU?==?koi8-r?B?zcnS?=", kPrivet + kMir },
            { "a utf-8 word then a koi8-r word keep the space",
                "=?utf-8?B?0JzQuNGA?= =?koi8-r?B?8NLJ18XU?=", kMirCapital + " " + kPrivet },
            { "a koi8-r word then a utf-8 word join",
                "=?koi8-r?B?8NLJ18XU?= =?utf-8?B?0JzQuNGA?=", kPrivet + kMirCapital },
            { "plain text around a word stays with its spaces", "Re: =?koi8-r?B?8NLJ18XU?= now",
                "Re: " + kPrivet + " now" },
        };
        Check(std::begin(cases), std::end(cases));
    }

    TEST(HeaderWords, LeavesMalformedAndUnknownWordsPartlyOrWhollyRaw)
    {
        const t_case cases[] = {
            { "no ? after the prefix: the prefix goes, the base64 stays", "=?koi8-r?B?8NLJ18XU",
                "8NLJ18XU" },
            { "the terminator must lie before the first CR", "=?koi8-r?Q?ab\r\n?=", "ab\r\n?=" },
            { "a lone ? ends the word and takes the byte after it", "=?koi8-r?Q?abc?xyz", "abcyz" },
            { "an unknown charset stays as written",
                "=?iso-8859-2?Q?abc?=", "=?iso-8859-2?Q?abc?=" },
            { "an unknown charset with an escape: the whole text is decoded",
                "=?iso-8859-2?Q?caf=E9_x?=", "=?iso-8859-2?Q?caf\xE9 x?=" },
            { "koi8-u with Q is not recognised", "=?koi8-u?Q?abc?=", "=?koi8-u?Q?abc?=" },
            { "an empty payload removes the word", "x =?utf-8?B?\x3F= y", "x  y" },
            { "a payload that decodes to NUL gives 0x01", "=?us-ascii?B?AA==?=", "\x01" },
            { "a Q escape of NUL gives 0x01", "=?windows-1251?Q?a=00b?=",
                "a\x01"
                "b" },
            { "a word without = in front", "?koi8-r?B?8NLJ18XU?=", kPrivet },
            { "utf-8'' without a terminator runs to the end", "utf-8''a%20b", "a b" },
            { "utf-8'' stops at a ? like an encoded word", "utf-8''a%20b?= c", "a b c" },
            { "decoded text is searched again", "=?us-ascii?B?PT9rb2k4LXI/UT89RjA/PQ==?=", "\xCF" },
            { "an empty text", "", "" },
        };
        Check(std::begin(cases), std::end(cases));
    }

    TEST(HeaderWords, RecognisesUnlabelledKoi8rAndStrayEscapesOnlyWithoutWords)
    {
        // "Hello_world" and "caf=E9_au_lait" belong together: underscores become spaces only when
        // an "=" escape is present as well. In the last row the us-ascii word is recognised, so
        // the escape and underscore behind it stay raw.
        const t_case cases[] = {
            { "raw KOI8-R converts", "\xF0\xD2\xC9\xD7\xC5\xD4, \xCD\xC9\xD2",
                kPrivet + ", " + kMir },
            { "the same in Windows-1251 stays", kPrivet + ", " + kMir, kPrivet + ", " + kMir },
            { "stray escapes and underscores", "caf=E9_au_lait", "caf\xE9 au lait" },
            { "stray percent escapes alone do not count", "100%41", "100%41" },
            { "plain ASCII stays", "Hello_world", "Hello_world" },
            { "a recognised word stops the fallbacks", "=?us-ascii?B?SGk=?= caf=E9_x",
                "Hi caf=E9_x" },
        };
        Check(std::begin(cases), std::end(cases));
    }

    // Random texts made of the pieces the loop reacts to: prefixes in both
    // letter cases, terminators, spaces before "=", line ends, payload bytes.
    std::string RandomHeader(std::mt19937 &rng, int maxPieces)
    {
        // Some pieces are prefixes cut in two ("koi8", "-r?", "?B?"), which only neighbours can
        // complete. Others hide one in base64: "P3V0Zi04P0I/" decodes to "?utf-8?B?".
        static const char *const pieces[] = {
            "=?koi8-r?B?",
            "=?KOI8-R?q?",
            "?koi8-r?",
            "=?koi8-u?B?",
            "=?us-ascii?B?",
            "=?iso-8859-1?B?",
            "=?iso-8859-5?Q?",
            "=?iso-2022-jp?B?",
            "=?windows-1251?Q?",
            "=?windows-1252?B?",
            "=?cp866?Q?",
            "=?cp1251?B?",
            "=?utf-8?B?",
            "=?UTF-8?Q?",
            "=?utf-7?B?",
            "=?utf-7?Q?",
            "utf-8''",
            "windows-1251''",
            "koi8-r''",
            "?=",
            "?",
            "=",
            " ",
            "  ",
            " =",
            "\r\n",
            "\r",
            "_",
            "%41",
            "=3F",
            "=3D",
            "=20",
            "%3F%3D",
            "8NLJ18XU",
            "PT9rb2k4LXI/UT89RjA/PQ==",
            "P3V0Zi04P0I/",
            "AA==",
            "0JzQuNGA",
            "=D0=9F",
            "+BB8-",
            "abc",
            "\xF0\xD2",
            "\xC0",
            "koi8",
            "-r?",
            "?B?",
            "?Q?",
            "''",
            "utf-",
            "8''",
        };
        // Fewer pieces, so that decoded bytes often complete a prefix with
        // the raw text behind the word ("=3F" is "?", "=3D" is "=").
        static const char *const joins[] = {
            "=?windows-1251?Q?",
            "=?cp866?Q?",
            "=3F",
            "=3D",
            "?=",
            " ",
            "koi8-r?B?",
            "windows-1251?Q?",
            "utf-8''",
            "8NLJ",
            "?",
            "=",
            "utf-8?B?",
            "0JzQuNGA",
        };
        // About half of the texts come from the short list. The choice is made once for a text, so
        // the two lists do not mix.
        const bool join = rng() % 2 == 0;
        // Both bounds of uniform_int_distribution are inclusive, hence the size less one.
        std::uniform_int_distribution<std::size_t> pick(
            0, join ? std::size(joins) - 1 : std::size(pieces) - 1);
        std::uniform_int_distribution<int> count(0, maxPieces);
        std::string s;
        for (int k = count(rng); k > 0; --k)
            s += join ? joins[pick(rng)] : pieces[pick(rng)];
        return s;
    }

    TEST(HeaderWords, GiveTheResultsOfTheLiteralLoopOnRandomTexts)
    {
        // The seed is fixed, but the standard leaves the algorithm of the distributions open, so a
        // round number identifies a text only with the same library. The failure message therefore
        // holds the text itself.
        std::mt19937 rng(4711);
        // 200 of the 20000 rounds may use up to 1200 pieces. The count is drawn from 0, so empty
        // texts occur too.
        for (int round = 0; round < 20000; ++round) {
            // Now and then a long text, whose positions reach the upper levels
            // of the position sets.
            const std::string text = RandomHeader(rng, round % 100 == 0 ? 1200 : 24);
            const std::string expected = DecodeHeaderWordsPlain(text);
            const std::string actual = DecodeHeaderWords(text);
            if (actual != expected) {
                ADD_FAILURE() << "round " << round << ": \"" << text << "\"\nexpected \""
                              << expected << "\"\nactual   \"" << actual << "\"";
                // The first difference is enough; later rounds would mostly repeat it at length.
                break;
            }
        }
    }

    TEST(HeaderWords, DecodeTwentyThousandWordsLikeTheLiteralLoop)
    {
        // Words of several rows, so that later rows are decoded after earlier
        // ones behind them, and decoded text holds prefixes again.
        const char *const words[] = {
            "=?utf-8?B?0JzQuNGA?=",
            "=?koi8-r?B?8NLJ18XU?=",
            "=?us-ascii?B?PT9rb2k4LXI/UT89RjA/PQ==?=",
            "plain",
            "=?windows-1251?Q?=CF=F0=E8?=",
        };
        std::mt19937 rng(99);
        std::uniform_int_distribution<std::size_t> pick(0, std::size(words) - 1);
        std::string text;
        // One gap in three has two spaces, which stay; a single space goes if an "=" still follows
        // it when the word before it is decoded.
        for (int k = 0; k < 20000; ++k) {
            text += words[pick(rng)];
            text += k % 3 == 0 ? "  " : " ";
        }
        // The literal loop is quadratic; compare on a part of it, and check
        // that the whole decodes to words alone.
        const std::string part = text.substr(0, 20000);
        EXPECT_EQ(DecodeHeaderWords(part), DecodeHeaderWordsPlain(part));
        const std::string all = DecodeHeaderWords(text);
        EXPECT_EQ(all.find("=?"), std::string::npos);
        // The five words take 113 bytes and decode to 18, so even with the spaces the result stays
        // far below half.
        EXPECT_LT(all.size(), text.size() / 2);
    }

    TEST(HeaderWords, DecodeOneRussianSentenceFromEveryCharset)
    {
        // "Съешь же этих мягких французских булок, да выпей чаю." in Windows-1251.
        const std::string sentence =
            "\xD1\xFA\xE5\xF8\xFC \xE6\xE5 \xFD\xF2\xE8\xF5 \xEC\xFF\xE3\xEA\xE8\xF5 \xF4\xF0\xE0"
            "\xED\xF6\xF3\xE7\xF1\xEA\xE8\xF5 \xE1\xF3\xEB\xEE\xEA, \xE4\xE0 \xE2\xFB\xEF\xE5\xE9 "
            "\xF7\xE0\xFE.";
        // One expected value serves all rows, since each charset must arrive at the same
        // Windows-1251 bytes. The utf-7 payload is base64 around UTF-7, which has its own base64
        // runs; the iso-2022-jp one returns to ASCII for the blanks and punctuation.
        const t_case cases[] = {
            { "koi8-r",
                "=?koi8-r?B?89/"
                "F29gg1sUg3NTJyCDN0cfLycggxtLBzsPV2tPLycggwtXMz8ssIMTBINfZ0MXKIN7BwC4=?=",
                sentence },
            { "iso-8859-5",
                "=?iso-8859-5?B?werV6Owg1tUg7eLY5SDc79Pa2OUg5ODQ3ebj1+"
                "Ha2OUg0ePb3tosINTQINLr39XZIOfQ"
                "7i4=?=",
                sentence },
            { "utf-8",
                "=?utf-8?B?0KHRitC10YjRjCDQttC1INGN0YLQuNGFINC80Y/"
                "Qs9C60LjRhSDRhNGA0LDQvdGG0YPQt9GB0LrQ"
                "uNGFINCx0YPQu9C+0LosINC00LAg0LLRi9C/0LXQuSDRh9Cw0Y4u?=",
                sentence },
            { "utf-7",
                "=?utf-7?B?"
                "K0JDRUVTZ1ExQkVnRVRBICtCRFlFTlEgK0JFMEVRZ1E0QkVVICtCRHdFVHdRekJEb0VPQVJGIC"
                "tCRVFFUUFRd0JEMEVSZ1JEQkRjRVFRUTZCRGdFUlEgK0JERUVRd1E3QkQ0RU9nLCArQkRRRU1BICtCRElF"
                "U3"
                "dRL0JEVUVPUSArQkVjRU1BUk8u?=",
                sentence },
            { "iso-2022-jp",
                "=?iso-2022-jp?B?"
                "GyRCJzMnbCdWJ2onbhsoQiAbJEInWCdWGyhCIBskQidvJ2QnWidnGyhCIBskQideJ3En"
                "VCdcJ1onZxsoQiAbJEInZidiJ1EnXydoJ2UnWSdjJ1wnWidnGyhCIBskQidSJ2UnXSdgJ1wbKEIsIBskQi"
                "dV"
                "J1EbKEIgGyRCJ1MnbSdhJ1YnWxsoQiAbJEInaSdRJ3AbKEIu?=",
                sentence },
            { "windows-1251",
                "=?windows-1251?B?0frl+Pwg5uUg/fLo9SDs/+Pq6PUg9PDg7fbz5/"
                "Hq6PUg4fPr7uosIOTgIOL77+XpIPfg/i4=?=",
                sentence },
        };
        Check(std::begin(cases), std::end(cases));
    }

    // The header fields of the real messages, unfolded: the fast decoder
    // must agree with the literal loop on every one.
    TEST(HeaderWords, AgreeWithTheLiteralLoopOnTheFieldsOfRealMessages)
    {
        const auto corpus = quillet::test::CorpusMessages();
        if (corpus.empty())
            GTEST_SKIP() << "no corpus at " << QUILLET_CORPUS;
        std::size_t fields = 0;
        for (const auto &file : corpus) {
            const std::string message = quillet::test::ReadAll(file);
            // Without a blank line the result is npos, and substr then takes the whole message as
            // header.
            const std::size_t headerEnd = message.find("\r\n\r\n");
            const std::string header = message.substr(0, headerEnd);
            // Unfold: a line break followed by a blank joins the lines.
            std::string unfolded;
            for (std::size_t i = 0; i < header.size(); ++i) {
                if (header[i] == '\r' && i + 2 < header.size() && header[i + 1] == '\n'
                    && (header[i + 2] == ' ' || header[i + 2] == '\t')) {
                    // Skips the LF as well as the CR but leaves the blank for the next turn:
                    // "a\r\n b" becomes "a b".
                    ++i;
                    continue;
                }
                unfolded.push_back(header[i]);
            }
            std::size_t start = 0;
            while (start < unfolded.size()) {
                // Splitting at LF leaves the CR at the end of the line, so the decoders meet it as
                // the bound of their terminator search.
                std::size_t end = unfolded.find('\n', start);
                if (end == std::string::npos)
                    end = unfolded.size();
                const std::string line = unfolded.substr(start, end - start);
                const std::size_t colon = line.find(':');
                if (colon != std::string::npos) {
                    // The space after the colon stays in the value; both decoders get the same
                    // bytes.
                    const std::string value = line.substr(colon + 1);
                    SCOPED_TRACE(file.filename().string() + ": " + line);
                    EXPECT_EQ(DecodeHeaderWords(value), DecodeHeaderWordsPlain(value));
                    ++fields;
                }
                start = end + 1;
            }
        }
        // Keeps the test from passing with nothing compared, should the messages yield no line
        // with a colon.
        EXPECT_GT(fields, 0u);
    }

} // namespace
} // namespace quillet
