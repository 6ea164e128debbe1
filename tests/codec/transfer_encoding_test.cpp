/*
 * Pins down the decoders for Base64, quoted-printable and "=XX"/"%XX" escapes, mainly by their
 * results on malformed input, which they decode by fixed rules instead of rejecting. Tables of
 * literal cases go through the form that returns a string and, by way of ViaBuffer, through the
 * form that decodes in place, so the two are held to the same bytes. The size functions have no
 * table of their own: they are compared with the length the decoders really produce on random
 * texts.
 */
#include "codec/transfer_encoding.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>

namespace quillet {
namespace {

    using namespace std::string_literals;

    // std::string keeps its length, so cases may hold NUL bytes. Those need the s suffix: a plain
    // literal would be cut at its first NUL.
    struct t_case {
        const char *name;
        std::string input;
        std::string expected;
    };

    // The three forms must agree; the buffer form works in place.
    std::string ViaBuffer(std::string s, std::size_t (*decode)(char *, std::size_t))
    {
        // The decoder overwrites the buffer and returns the new length, which the resize then
        // applies. It can only shrink the text here, and s is a copy, so the table row stays
        // intact for the next check.
        s.resize(decode(s.data(), s.size()));
        return s;
    }

    TEST(Base64, DecodesGroupsShortGroupsAndPaddingByTheFixedRules)
    {
        // The results follow one rule: n characters give n * 3 / 4 bytes, rounded down, less one
        // for each "=" at the very end, but not below zero. "QUJDQUJ=====" has 12 characters, so 9
        // - 5 = 4 bytes, "ABCA". In "QU JD" the values 16, 20, 0, 9 give 41 40 09, and the fifth
        // character alone adds nothing.
        const t_case cases[] = {
            { "three bytes from one group", "QUJD", "ABC" },
            { "one = leaves two bytes", "QUI=", "AB" },
            { "two = leave one byte", "QQ==", "A" },
            { "a short group without = gives its whole bytes", "QUJ", "AB" },
            { "a single character gives nothing", "Q", "" },
            { "four = alone give nothing", "====", "" },
            { "four = after a group take four bytes off", "QUJD====", "AB" },
            { "five = at the end take five bytes off", "QUJDQUJ=====", "ABCA" },
            { "= inside the data counts as 0", "QQ==QUJD", "A\0\0ABC"s },
            { "a space counts as 0 and shifts the rest", "QU JD", "A@\x09"s },
            { "NUL counts as 0", "Q\0JD"s, "@\x02\x43"s },
            { "bytes above 0x7F count as 0", "\xFF\xFF\xFF\xFF", "\0\0\0"s },
            { "empty input", "", "" },
            { "all 64 letters", "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/",
                "\x00\x10\x83\x10\x51\x87\x20\x92\x8b\x30\xd3\x8f\x41\x14\x93\x51\x55\x97\x61\x96"
                "\x9b\x71\xd7\x9f\x82\x18\xa3\x92\x59\xa7\xa2\x9a\xab\xb2\xdb\xaf\xc3\x1c\xb3\xd3"
                "\x5d\xb7\xe3\x9e\xbb\xf3\xdf\xbf"s },
        };
        for (const t_case &c : cases) {
            SCOPED_TRACE(c.name);
            // The block form and the string form can share this table only because no row holds a
            // CR or LF, which the block form does not remove.
            EXPECT_EQ(ViaBuffer(c.input, Base64DecodeBlock), c.expected);
            EXPECT_EQ(Base64Decode(c.input), c.expected);
        }
    }

    TEST(Base64, RemovesCrAndLfButNotOtherBlanksBeforeDecoding)
    {
        const t_case cases[] = {
            { "CR LF between groups", "QUJD\r\nQUJD", "ABCABC" },
            { "LF alone", "QUJD\nQUJD\n", "ABCABC" },
            { "CR alone inside a group", "QU\rJD", "ABC" },
            { "a run of breaks", "\r\n\r\nQUJD\r\n\n\r", "ABC" },
            { "a tab stays and decodes as 0", "QUJD\tQUJD", Base64Decode("QUJDAQUJD") },
        };
        for (const t_case &c : cases) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(Base64Decode(c.input), c.expected);
            EXPECT_EQ(ViaBuffer(c.input, Base64DecodeBuffer), c.expected);
        }
        // The block form keeps the line breaks, so they decode as 0.
        EXPECT_EQ(ViaBuffer("QUJD\r\nQUJD", Base64DecodeBlock), Base64Decode("QUJDAAQUJD"));
    }

    TEST(Base64, DecodesLinesOf76ColumnsAsOneLine)
    {
        // 1000 bytes are 333 groups of three and one byte over, so the encoded text has 1336
        // characters and ends in "==". In lines of 76 that makes 17 full ones and a last one of
        // 44.
        std::string plain;
        for (int i = 0; i < 1000; ++i)
            plain.push_back(static_cast<char>(i * 7 + i / 13));
        // Encode with a small local encoder, then break into lines.
        constexpr char alphabet[] =
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        std::string encoded;
        for (std::size_t i = 0; i < plain.size(); i += 3) {
            // The cast keeps bytes above 0x7F from being sign-extended, which would set the bits
            // of the neighbouring bytes in v.
            unsigned v = static_cast<unsigned char>(plain[i]) << 16;
            if (i + 1 < plain.size())
                v |= static_cast<unsigned char>(plain[i + 1]) << 8;
            if (i + 2 < plain.size())
                v |= static_cast<unsigned char>(plain[i + 2]);
            encoded += alphabet[(v >> 18) & 63];
            encoded += alphabet[(v >> 12) & 63];
            // A missing byte gives "=" in place of its letter; its bits in v are still 0, so the
            // letter before it is right too.
            encoded += i + 1 < plain.size() ? alphabet[(v >> 6) & 63] : '=';
            encoded += i + 2 < plain.size() ? alphabet[v & 63] : '=';
        }
        std::string lines;
        // The last line is closed as well, so the "==" is followed by CR LF and must still count
        // as padding at the end.
        for (std::size_t i = 0; i < encoded.size(); i += 76)
            lines += encoded.substr(i, 76) + "\r\n";
        EXPECT_EQ(Base64Decode(lines), plain);
    }

    TEST(QuotedPrintable, DecodesEscapesAndOnlyTheExactSoftLineBreak)
    {
        // Decoding is a single pass whose output is not read again. In "=4=\r\n1" the "=4" is
        // copied, the soft line break dropped and the "1" copied, and the resulting "=41" stays as
        // it is. In "==41" the first "=" has no two digits behind it and is copied, then "=41"
        // gives "A".
        const t_case cases[] = {
            { "=3D is the equals sign", "a=3Db", "a=b" },
            { "lower-case digits", "=e9", "\xE9" },
            { "percent escapes too", "%41", "A" },
            { "an escape right before a soft line break", "x=41=\r\ny", "xAy" },
            { "= CR LF disappears", "ab=\r\ncd", "abcd" },
            { "= LF stays", "ab=\ncd", "ab=\ncd" },
            { "= space CR LF stays whole", "ab= \r\ncd", "ab= \r\ncd" },
            { "hard line breaks stay", "a\r\nb", "a\r\nb" },
            { "two = and 41", "==41", "=A" },
            { "= as the last byte", "ab=", "ab=" },
            { "= followed by one byte", "ab=4", "ab=4" },
            { "= with one hex digit", "=4x", "=4x" },
            { "an escape does not span a soft line break", "=4=\r\n1", "=41" },
            { "% before a soft line break", "%=\r\n41", "%41" },
            { "= before a soft line break", "==\r\n41", "=41" },
            { "underscore stays", "a_b", "a_b" },
            { "=00 gives NUL", "a=00b", "a\0b"s },
            { "empty", "", "" },
        };
        for (const t_case &c : cases) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(QuotedPrintableDecode(c.input), c.expected);
            EXPECT_EQ(ViaBuffer(c.input, QuotedPrintableDecodeBuffer), c.expected);
        }
    }

    TEST(HexEscape, DecodesEscapesWithoutSoftLineBreaks)
    {
        // The second row is the difference from quoted-printable: "=\r\n" is no escape here and is
        // copied like any other text.
        const t_case cases[] = {
            { "both escape forms", "=41%42", "AB" },
            { "= CR LF stays", "a=\r\nb", "a=\r\nb" },
            { "incomplete escapes are copied", "%4 =4", "%4 =4" },
            { "% at the end", "%", "%" },
            { "mixed case digits", "%d0%9F", "\xD0\x9F" },
        };
        for (const t_case &c : cases) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(HexEscapeDecode(std::string_view(c.input)), c.expected);
            // HexEscapeDecode is overloaded; the parameter type of ViaBuffer selects the form that
            // takes a buffer and a length.
            EXPECT_EQ(ViaBuffer(c.input, HexEscapeDecode), c.expected);
        }
    }

    TEST(QuotedPrintable, IsRecognisedByAnEqualsSignWithTwoHexDigits)
    {
        struct t_row {
            const char *name;
            std::string_view input;
            bool expected;
        };
        // "xx=41" guards the upper bound of the search: the last possible "=" is the third byte
        // from the end.
        const t_row rows[] = {
            { "an escape", "abc=3Ddef", true },
            { "lower-case digits", "=e9", true },
            { "at the very end", "xx=41", true },
            { "a percent escape does not count", "%41", false },
            { "one digit", "=4", false },
            { "shorter than 3 bytes", "=4", false },
            { "empty", "", false },
            { "a soft line break alone", "a=\r\nb", false },
        };
        for (const t_row &r : rows) {
            SCOPED_TRACE(r.name);
            EXPECT_EQ(LooksLikeQuotedPrintable(r.input), r.expected);
        }
    }

    // The sizes found without decoding are those of the decoders, on texts
    // drawn from the bytes that matter to each rule, short and longer than
    // the decoders' pieces, and ending in runs of "=" and line breaks.
    TEST(DecodedSize, AgreesWithTheDecodersOnRandomTexts)
    {
        // The texts use the generator directly with %, not a distribution, so the fixed seed gives
        // the same ones with any standard library.
        std::mt19937 random(21);
        // With only 15 characters, among them hex digits, "=", "%", CR and LF, valid escapes,
        // broken ones and soft line breaks turn up often even in short texts.
        const std::string_view alphabet = "QUJD=%\r\n0aF9 +/";
        for (const std::size_t length : { 0, 1, 2, 3, 4, 5, 7, 8, 13, 64, 300, 70000, 200000 }) {
            // The long texts get 4 rounds instead of 200 to keep the run short; rounds 0 and 3
            // still reach both endings added below.
            for (int round = 0; round < (length > 1000 ? 4 : 200); ++round) {
                std::string s(length, 'A');
                for (char &c : s)
                    c = alphabet[random() % alphabet.size()];
                // Every third round adds 0 to 5 "=", and the odd ones of these a CR LF too. For
                // Base64 the padding then has to be counted across the line break; for
                // quoted-printable the last "=" and the CR LF form a soft line break that adds
                // nothing to the size.
                if (round % 3 == 0)
                    s += std::string(random() % 6, '=') + (round % 2 ? "\r\n" : "");
                // The length shown is the one from the list, without the ending just added.
                SCOPED_TRACE(::testing::Message() << length << " bytes, round " << round);
                EXPECT_EQ(Base64DecodedSize(s), Base64Decode(s).size());
                EXPECT_EQ(QuotedPrintableDecodedSize(s), QuotedPrintableDecode(s).size());
            }
        }
    }

} // namespace
} // namespace quillet
