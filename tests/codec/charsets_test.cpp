/*
 * Checks that text in KOI8-R, ISO-8859-5, UTF-8, UTF-7 and ISO-2022-JP comes out as Windows-1251
 * bytes, and that KOI8-R is told apart from Windows-1251. One sentence is first sent through the
 * five converters against a single expected string. Tables of small inputs then pin down each
 * converter's edge cases, such as unmapped characters, broken sequences and NUL. The last tests
 * cover the detector and the forms that rewrite a caller's buffer. The tests share only constant
 * data, so they can run in any order.
 */
#include "codec/charsets.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace quillet {
namespace {

    using namespace std::string_literals;

    // "Съешь же этих мягких французских булок, да выпей чаю." in Windows-1251.
    const std::string kSentence1251 =
        "\xD1\xFA\xE5\xF8\xFC \xE6\xE5 \xFD\xF2\xE8\xF5 \xEC\xFF\xE3\xEA\xE8\xF5 \xF4\xF0\xE0"
        "\xED\xF6\xF3\xE7\xF1\xEA\xE8\xF5 \xE1\xF3\xEB\xEE\xEA, \xE4\xE0 \xE2\xFB\xEF\xE5\xE9 "
        "\xF7\xE0\xFE.";

    struct t_charsetcase {
        const char *name;
        // A plain function pointer lets each row carry its own converter, so the target may take
        // nothing but the text.
        std::string (*convert)(std::string_view);
        std::string input;
    };

    // Binds the code page number, since ConvertCodePage takes two arguments and would not fit the
    // convert pointer.
    std::string Utf8(std::string_view s)
    {
        return ConvertCodePage(kCodePageUtf8, s);
    }
    std::string Utf7(std::string_view s)
    {
        return ConvertCodePage(kCodePageUtf7, s);
    }
    std::string Koi8r(std::string_view s)
    {
        return ConvertKoi8r(s);
    }
    std::string Iso88595(std::string_view s)
    {
        return ConvertIso88595(s);
    }
    std::string Iso2022jp(std::string_view s)
    {
        return ConvertIso2022jp(s);
    }

    TEST(Charsets, ConvertOneRussianSentenceFromEveryCharsetTheSame)
    {
        // The UTF-7 runs have no closing minus, so the space, comma or full stop that ends a run
        // must survive. In the ISO-2022-JP row each Russian letter is a pair led by 0x27 ('), and
        // ESC ( B returns to single bytes before each space or punctuation mark.
        const t_charsetcase cases[] = {
            { "KOI8-R", Koi8r,
                "\xF3\xDF\xC5\xDB\xD8 \xD6\xC5 \xDC\xD4\xC9\xC8 \xCD\xD1\xC7\xCB\xC9\xC8 "
                "\xC6\xD2\xC1"
                "\xCE\xC3\xD5\xDA\xD3\xCB\xC9\xC8 \xC2\xD5\xCC\xCF\xCB, \xC4\xC1 "
                "\xD7\xD9\xD0\xC5\xCA "
                "\xDE\xC1\xC0." },
            { "ISO-8859-5", Iso88595,
                "\xC1\xEA\xD5\xE8\xEC \xD6\xD5 \xED\xE2\xD8\xE5 \xDC\xEF\xD3\xDA\xD8\xE5 "
                "\xE4\xE0\xD0"
                "\xDD\xE6\xE3\xD7\xE1\xDA\xD8\xE5 \xD1\xE3\xDB\xDE\xDA, \xD4\xD0 "
                "\xD2\xEB\xDF\xD5\xD9 "
                "\xE7\xD0\xEE." },
            { "UTF-8", Utf8,
                "\xD0\xA1\xD1\x8A\xD0\xB5\xD1\x88\xD1\x8C \xD0\xB6\xD0\xB5 \xD1\x8D\xD1\x82\xD0\xB8"
                "\xD1\x85 \xD0\xBC\xD1\x8F\xD0\xB3\xD0\xBA\xD0\xB8\xD1\x85 \xD1\x84\xD1\x80\xD0\xB0"
                "\xD0\xBD\xD1\x86\xD1\x83\xD0\xB7\xD1\x81\xD0\xBA\xD0\xB8\xD1\x85 \xD0\xB1\xD1\x83"
                "\xD0\xBB\xD0\xBE\xD0\xBA, \xD0\xB4\xD0\xB0 "
                "\xD0\xB2\xD1\x8B\xD0\xBF\xD0\xB5\xD0\xB9 "
                "\xD1\x87\xD0\xB0\xD1\x8E." },
            { "UTF-7", Utf7,
                "+BCEESgQ1BEgETA +BDYENQ +BE0EQgQ4BEU +BDwETwQzBDoEOARF "
                "+BEQEQAQwBD0ERgRDBDcEQQQ6BDgERQ "
                "+BDEEQwQ7BD4EOg, +BDQEMA +BDIESwQ/BDUEOQ +BEcEMARO." },
            { "ISO-2022-JP", Iso2022jp,
                "\x1B$B'3'l'V'j'n\x1B(B \x1B$B'X'V\x1B(B \x1B$B'o'd'Z'g\x1B(B \x1B$B'^'q'T'\x5C'Z'g"
                "\x1B(B \x1B$B'f'b'Q'_'h'e'Y'c'\x5C'Z'g\x1B(B \x1B$B'R'e']'`'\x5C\x1B(B, \x1B$B'U'Q"
                "\x1B(B \x1B$B'S'm'a'V'[\x1B(B \x1B$B'i'Q'p\x1B(B." },
        };
        for (const t_charsetcase &c : cases) {
            // Adds the row's name to a failure message. EXPECT_EQ does not stop the test, so the
            // remaining rows still run.
            SCOPED_TRACE(c.name);
            EXPECT_EQ(c.convert(c.input), kSentence1251);
        }
    }

    struct t_case {
        const char *name;
        // Being a std::string, it can hold a NUL, but only if the row's literal has the s suffix;
        // a bare literal would be cut at the first NUL.
        std::string input;
        std::string expected;
    };

    TEST(Koi8r, MapsEveryByteByItsTable)
    {
        // KOI8 puts small letters at 0xC0-0xDF and capitals at 0xE0-0xFF, the reverse of
        // Windows-1251, and not in alphabetical order. No single offset works: 0xFF becomes 0xDA,
        // while 0xF0 becomes 0xCF.
        const t_case cases[] = {
            { "Привет", "\xF0\xD2\xC9\xD7\xC5\xD4", "\xCF\xF0\xE8\xE2\xE5\xF2" },
            { "hard signs", "\xFF\xDF", "\xDA\xFA" },
            { "ё and Ё", "\xA3\xB3", "\xB8\xA8" },
            { "symbols keep their value", "\x80\x9A\xA0", "\x80\x9A\xA0" },
            { "degree and middle dot", "\x9C\x9E", "\xB0\xB7" },
            { "the Ukrainian letters of KOI8-U", "\xA4\xA7\xB4\xB7", "\xBA\xBF\xAA\xAF" },
            { "the other KOI8-U letters stay", "\xA6\xAD\xB6\xBD", "\xA6\xAD\xB6\xBD" },
            { "0xB0 and 0xBF", "\xB0\xBF", "\x9C\xB9" },
            { "NUL and ASCII stay", "a\0z"s, "a\0z"s },
        };
        for (const t_case &c : cases) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(ConvertKoi8r(c.input), c.expected);
        }
    }

    TEST(Iso88595, MapsItsLettersAndTurnsEverythingElseIntoQuestionMarks)
    {
        // А to я lie in one block in both charsets, 0x10 apart: 0xB0 becomes 0xC0 and 0xEF becomes
        // 0xFF. Letters outside that block need their own entries, such as 0xA1 to 0xA8. NUL turns
        // into a question mark here, whereas the KOI8-R converter keeps it.
        const t_case cases[] = {
            { "При", "\xBF\xE0\xD8", "\xCF\xF0\xE8" },
            { "small ё has no mapping", "\xF1", "?" },
            { "NUL becomes ?", "a\0b"s, "a?b" },
            { "the mapped capitals", "\xA1\xA4\xA5\xA6\xA7", "\xA8\xAA\xBD\xB2\xAF" },
            { "soft hyphen, №, 0x98", "\xAD\xF0\x98", "\xAD\xB9\x98" },
            { "unmapped bytes", "\x80\x9F\xA0\xA2\xA3\xA8\xAC\xAE\xAF\xFF", "??????????" },
            { "А and я", "\xB0\xEF", "\xC0\xFF" },
        };
        for (const t_case &c : cases) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(ConvertIso88595(c.input), c.expected);
        }
    }

    TEST(Iso2022jp, KeepsTheRussianLettersOfJisRowSeven)
    {
        // In row seven the second byte counts from 0x21 for capitals and 0x51 for small letters,
        // with Ё sixth after А, so 0x27 0x27 is Ё. Only ESC $ B starts two-byte mode, and the
        // escapes themselves leave no output. The literal is split after \x5C because the
        // following 8 would otherwise be read as part of the hex escape.
        const t_case cases[] = {
            { "Б, б, x", "\x1B$B'\x22'R\x1B(Bx", "\xC1\xE1x" },
            { "a Japanese word gives one ? per character",
                "\x1B$BF|K\x5C"
                "8l\x1B(B",
                "???" },
            { "ESC $ @ switches to single bytes", "\x1B$@'\x22'R", "'\x22'R" },
            { "ESC ( J switches to single bytes", "\x1B$B'\x22\x1B(J'\x22", "\xC1'\x22" },
            { "the em dash", "\x1B$B!=", "\x97" },
            { "Ё and ё", "\x1B$B''\x27W", "\xA8\xB8" },
            { "a lone last byte in two-byte mode is copied", "\x1B$B'\x22x", "\xC1x" },
            { "a cut-off escape selects single bytes", "\x1B$", "" },
            { "NUL becomes ?", "a\0b"s, "a?b" },
            { "plain ASCII", "hello", "hello" },
        };
        for (const t_case &c : cases) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(ConvertIso2022jp(c.input), c.expected);
        }
    }

    TEST(Utf8, ConvertsToWindows1251AndReplacesWhatItLacks)
    {
        // A sequence of the right shape but a forbidden value gives one question mark, as E0 80 AF
        // does. C0 can never start a sequence, so C0 AF gives two. A sequence cut short gives one,
        // and the byte that interrupted it is kept: E2 82 z becomes ?z.
        const t_case cases[] = {
            { "a Russian word", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82",
                "\xCF\xF0\xE8\xE2\xE5\xF2" },
            { "ё and Ё", "\xD1\x91\xD0\x81", "\xB8\xA8" },
            { "a Chinese character", "a\xE4\xB8\xADz", "a?z" },
            { "a character beyond the BMP", "\xF0\x9F\x98\x80", "?" },
            { "accented Latin letters become their base letter",
                "caf\xC3\xA9 \xC5\x81\xC3\xB3"
                "dz",
                "cafe Lodz" },
            { "the euro sign and the em dash", "\xE2\x82\xAC\xE2\x80\x94", "\x88\x97" },
            { "an overlong form", "a\xC0\xAFz", "a??z" },
            { "an overlong three-byte form", "a\xE0\x80\xAFz", "a?z" },
            { "a surrogate", "a\xED\xA0\x80z", "a?z" },
            { "a truncated sequence at the end", "a\xD0", "a?" },
            { "a truncated three-byte sequence before ASCII", "\xE2\x82z", "?z" },
            { "a stray continuation byte", "\x80z", "?z" },
            { "above U+10FFFF", "\xF4\x90\x80\x80", "?" },
            { "bytes F5 to FF", "\xF5\xFF", "??" },
            { "NUL stays", "a\0b"s, "a\0b"s },
            { "empty", "", "" },
        };
        for (const t_case &c : cases) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(ConvertCodePage(kCodePageUtf8, c.input), c.expected);
        }
    }

    TEST(Utf7, DecodesShiftedRunsOfModifiedBase64)
    {
        // Each base64 character carries six bits, and UTF-16 units are cut from the stream. BB8 is
        // 000001 000001 111100, whose first 16 bits are 0x041F, П, with two padding bits left
        // over. A minus that closes a run is dropped, but a space is kept.
        const t_case cases[] = {
            { "Привет", "+BB8EQAQ4BDIENQRC-", "\xCF\xF0\xE8\xE2\xE5\xF2" },
            { "plus minus is plus", "1 +- 1", "1 + 1" },
            { "a run ended by a space keeps the space", "+BB8 x", "\xCF x" },
            { "a run at the end", "a+BB8", "a\xCF" },
            { "a surrogate pair gives one ?", "+2D3eAA-", "?" },
            { "a lone surrogate", "+2D0-x", "?x" },
            { "8-bit bytes", "a\xC0z", "a?z" },
            { "only a shift stays as it is", "+", "+" },
            { "é", "+AOk-", "e" },
        };
        for (const t_case &c : cases) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(ConvertCodePage(kCodePageUtf7, c.input), c.expected);
        }
    }

    TEST(CodePage, LeavesOtherCodePagesAndEmptyInputUnchanged)
    {
        // 0xE9 stays as it is, although the UTF-7 and UTF-8 tables turn é into a plain e.
        EXPECT_EQ(ConvertCodePage(1252, "\xE9t\xE9"), "\xE9t\xE9");
        EXPECT_EQ(ConvertCodePage(kCodePageUtf8, ""), "");
    }

    TEST(Koi8r, IsRecognisedWhenCapitalsOfWindows1251OutnumberTheRest)
    {
        struct t_row {
            const char *name;
            std::string input;
            bool expected;
        };
        // Bytes 0xC0-0xDF are capitals in Windows-1251 but small letters in KOI8-R, so they
        // dominate KOI8-R prose. The first row has eight of them against one other high byte,
        // 0xF0. The third row has two against one and still fails, because three high bytes are
        // too few to judge by.
        const t_row rows[] = {
            { "KOI8-R prose", "\xF0\xD2\xC9\xD7\xC5\xD4, \xCD\xC9\xD2", true },
            { "Windows-1251 prose", kSentence1251, false },
            { "three high bytes are too few", "\xF0\xD2\xC9", false },
            { "four capitals", "\xC0\xC1\xC2\xC3", true },
            { "a tie is not enough", "\xC0\xC1\xE0\xE1", false },
            { "braces count as the rest", "{|}~\xC0\xC1\xC2", false },
            { "ASCII only", "Hello, world", false },
        };
        for (const t_row &r : rows) {
            SCOPED_TRACE(r.name);
            EXPECT_EQ(LooksLikeKoi8r(r.input), r.expected);
        }
    }

    // The string object keeps its old size after the call, so only the returned length tells where
    // the result ends. That is why the comparisons take a prefix.
    TEST(Charsets, BufferFormsConvertInPlaceAndReturnTheNewLength)
    {
        std::string s = "\xD0\x9F\xD1\x80x";
        EXPECT_EQ(ConvertCodePage(kCodePageUtf8, s.data(), s.size()), 3u);
        EXPECT_EQ(s.substr(0, 3), "\xCF\xF0x");
        std::string j = "\x1B$B'\x22\x1B(Bx";
        // Nine bytes shrink to two: both three-byte escapes vanish, the pair 0x27 0x22 becomes
        // 0xC1, and x is copied.
        EXPECT_EQ(ConvertIso2022jp(j.data(), j.size()), 2u);
        EXPECT_EQ(j.substr(0, 2), "\xC1x");
    }

} // namespace
} // namespace quillet
