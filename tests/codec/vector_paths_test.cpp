#include "codec/codec_internal.h"

#include "support/corpus_files.h"
#include "support/file_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <utility>

namespace quillet::codec_internal {
namespace {

    // Every vector path must give exactly the bytes of the plain path. The
    // inputs are random but fixed (seeded), and mix the bytes each decoder
    // cares about with bytes outside its alphabet.

    // The levels with vector paths; Avx512 runs the Avx2 path where a
    // routine has none of its own.
    constexpr t_simdlevel kVectorLevels[] = { t_simdlevel::Ssse3, t_simdlevel::Avx2,
        t_simdlevel::Avx512 };

    using t_decoder = std::size_t (*)(t_simdlevel, char *, std::size_t);
    using t_generator = std::string (*)(std::mt19937 &);

    constexpr std::string_view kAlphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

    std::string Pick(std::mt19937 &rng, std::string_view alphabet, std::size_t length)
    {
        std::string s(length, '\0');
        std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
        for (char &c : s)
            c = alphabet[pick(rng)];
        return s;
    }

    std::size_t Length(std::mt19937 &rng)
    {
        // Mostly short, so that every tail length occurs, sometimes long.
        return std::uniform_int_distribution<int>(0, 9)(rng) == 0
            ? std::uniform_int_distribution<std::size_t>(200, 3000)(rng)
            : std::uniform_int_distribution<std::size_t>(0, 140)(rng);
    }

    char AnyByte(std::mt19937 &rng)
    {
        return static_cast<char>(std::uniform_int_distribution<int>(0, 255)(rng));
    }

    std::string Base64Text(std::mt19937 &rng)
    {
        std::string s = Pick(
            rng, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/", Length(rng));
        std::uniform_int_distribution<int> percent(0, 99);
        for (char &c : s) {
            const int p = percent(rng);
            if (p < 3)
                c = '=';
            else if (p < 5)
                c = '\r';
            else if (p < 7)
                c = '\n';
            else if (p < 9)
                c = AnyByte(rng);
        }
        if (!s.empty() && percent(rng) < 30)
            s.back() = '=';
        return s;
    }

    // Base64 in lines, as mail has it: mostly of one length (76, 64 or any
    // other, a multiple of 4 or not) closed by CR LF or LF, now and then a
    // line of another length, a blank line, or a stray byte.
    std::string Base64InLines(std::mt19937 &rng)
    {
        constexpr std::string_view alphabet =
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        std::uniform_int_distribution<int> percent(0, 99);
        const int p = percent(rng);
        const std::size_t width = p < 40 ? 76 : p < 60 ? 64 : 1 + static_cast<std::size_t>(p);
        const char *brk = percent(rng) < 80 ? "\r\n" : "\n";
        std::string s;
        const std::size_t length = Length(rng) + 80;
        while (s.size() < length) {
            const int q = percent(rng);
            const std::size_t line = q < 90 ? width : static_cast<std::size_t>(q - 90) * 9;
            s += Pick(rng, alphabet, line);
            if (q == 95 && !s.empty())
                s[s.size() / 2] = AnyByte(rng);
            s += brk;
        }
        if (percent(rng) < 50)
            s.resize(std::uniform_int_distribution<std::size_t>(0, s.size())(rng));
        if (percent(rng) < 30)
            s += percent(rng) < 50 ? "=" : "==\r\n";
        return s;
    }

    // Appends a line of width base64 letters closed by brk, or (odd percent
    // of the time) one the decoding of regular lines must leave to the
    // general path: with
    // a byte outside the alphabet, an "=" or a line break inside, padding at
    // its end, a lone CR or CR CR LF after it, a little shorter or longer, or
    // blank.
    void AppendLine(std::mt19937 &rng, std::size_t width, const char *brk, int odd, std::string &s)
    {
        std::uniform_int_distribution<int> percent(0, 99);
        const int q = percent(rng);
        std::string line = Pick(rng, kAlphabet, width);
        const std::size_t at = std::uniform_int_distribution<std::size_t>(0, width - 1)(rng);
        switch (q < 100 - odd ? 0 : 1 + q % 9) {
        case 1:
            line[at] = AnyByte(rng);
            break;
        case 2:
            line[at] = '=';
            break;
        case 3:
            line[at] = percent(rng) < 50 ? '\r' : '\n';
            break;
        case 4:
            line.replace(width - 2, 2, "==");
            break;
        case 5:
            brk = "\r";
            break;
        case 6:
            brk = "\r\r\n";
            break;
        case 7:
            line.resize(width - 1 - at % 4);
            break;
        case 8:
            line += Pick(rng, kAlphabet, 1 + at % 4);
            break;
        case 9:
            line.clear();
            break;
        default:
            break;
        }
        s += line;
        s += brk;
    }

    // Base64 in lines of one width, most of them of the form that is decoded
    // straight from the buffer (a multiple of 4 from 32 to 96, closed by
    // CR LF or LF), some of widths that are not; the first line itself may
    // be an odd one, and the text may be cut anywhere.
    std::string Base64InRegularLines(std::mt19937 &rng)
    {
        static const std::size_t widths[] = { 76, 76, 76, 64, 72, 32, 36, 92, 96, 28, 100, 77 };
        std::uniform_int_distribution<int> percent(0, 99);
        const std::size_t width =
            widths[static_cast<std::size_t>(percent(rng)) % std::size(widths)];
        const char *brk = percent(rng) < 75 ? "\r\n" : "\n";
        const int lines = std::uniform_int_distribution<int>(1, 28)(rng);
        std::string s;
        for (int i = 0; i < lines; ++i)
            AppendLine(rng, width, brk, 10, s);
        if (percent(rng) < 40)
            s.resize(std::uniform_int_distribution<std::size_t>(0, s.size())(rng));
        if (percent(rng) < 30)
            s += percent(rng) < 50 ? "QQ=" : "QUI=\r\n";
        return s;
    }

    std::string EscapedText(std::mt19937 &rng)
    {
        std::string s = Pick(rng, "=%=%0123456789abcdefABCDEFxyz _\r\n\r\n", Length(rng));
        std::uniform_int_distribution<int> percent(0, 99);
        for (char &c : s) {
            if (percent(rng) < 3)
                c = AnyByte(rng);
        }
        if (percent(rng) < 50) // long plain runs between escapes
            s.insert(s.size() / 2, std::string(percent(rng), 'q'));
        return s;
    }

    // Mostly plain text with an "=" or "%" here and there, most often alone
    // in 32 bytes: soft line breaks, escapes, and ones that are neither
    // ("=" before a non-digit, "=" CR without LF, "%" CR LF, "=" at the end).
    std::string SparseEscapes(std::mt19937 &rng)
    {
        static const char *const escapes[] = { "=\r\n", "=\r\n", "=C3", "=a9", "%2F", "=\r", "=\n",
            "%\r\n", "=G1", "=3", "==", "=\r\n=41" };
        std::uniform_int_distribution<int> percent(0, 99);
        std::uniform_int_distribution<std::size_t> gap(0, 60);
        std::string s;
        const std::size_t length = Length(rng);
        while (s.size() < length) {
            s += Pick(rng, "abcdefghij klmnop.,\r\n", gap(rng));
            s += escapes[static_cast<std::size_t>(percent(rng)) % std::size(escapes)];
        }
        if (percent(rng) < 30)
            s += percent(rng) < 50 ? "=" : "=4";
        return s;
    }

    // Quoted-printable as an encoder writes it: lines of one length (any from
    // 20 to 78) closed by soft line breaks, now and then a line cut short by
    // an escape, a hard line break or a stray "=", "=\r" or "=\n" at the
    // end, so that the soft line breaks come where the last line's length
    // says and, often enough, where it does not.
    std::string QuotedPrintableLines(std::mt19937 &rng)
    {
        static const char *const oddities[] = { "=C3=A9", "=3D", "\r\n", "=", "=\r", "=\n", "%41",
            "=\r\n=\r\n", "=G" };
        std::uniform_int_distribution<int> percent(0, 99);
        const auto width = std::uniform_int_distribution<std::size_t>(20, 78)(rng);
        std::string s;
        const std::size_t length = Length(rng) + 200;
        std::size_t column = 0;
        while (s.size() < length) {
            if (column + 1 >= width) {
                // Now and then a line end that only looks like a soft line
                // break, where one is expected.
                static const char *const breaks[] = { "=\r", "=\n", "=\rx", "%\r\n", "=\r=\n" };
                s += percent(rng) < 4
                    ? breaks[static_cast<std::size_t>(percent(rng)) % std::size(breaks)]
                    : "=\r\n";
                column = 0;
            }
            if (percent(rng) < 2) {
                const char *odd =
                    oddities[static_cast<std::size_t>(percent(rng)) % std::size(oddities)];
                s += odd;
                column += std::strlen(odd);
            } else {
                s += Pick(rng, "abcdefghijklmnopqrstuvwxyz .,", 1);
                ++column;
            }
        }
        if (percent(rng) < 50)
            s.resize(std::uniform_int_distribution<std::size_t>(0, s.size())(rng));
        return s;
    }

    std::string AnyBytes(std::mt19937 &rng)
    {
        std::string s(Length(rng), '\0');
        std::uniform_int_distribution<int> percent(0, 99);
        const int ascii = percent(rng);
        for (char &c : s)
            c = percent(rng) < ascii ? static_cast<char>(percent(rng)) : AnyByte(rng);
        return s;
    }

    std::string Utf8Text(std::mt19937 &rng)
    {
        // Cyrillic letters (the fast case), other valid sequences and broken ones.
        static const char *const pieces[] = {
            "\xD0\x9F",
            "\xD1\x80",
            "\xD0\xB8",
            "\xD0\xB2",
            "\xD1\x8F",
            "\xD0\x90",
            "\xD0\xBF",
            "\xD1\x8F",
            "\xD1\x91",
            "\xD0\x81",
            "\xD0\x80",
            "\xD1\x9F",
            " ",
            "a",
            ".",
            "\xC3\xA9",
            "\xE2\x80\x94",
            "\xE4\xB8\xAD",
            "\xF0\x9F\x98\x80",
            "\xD0",
            "\xD1",
            "\x80",
            "\xBF",
            "\xC0\xAF",
            "\xE0\x80\xAF",
            "\xED\xA0\x80",
            "\xF4\x90\x80\x80",
            "\xFF",
            "\xE2\x82",
            // Two-byte sequences next to the fast ones: U+0460 and U+047F
            // (D1 A0, D1 BF), a lead byte before another or before ASCII.
            "\xD1\xA0",
            "\xD1\xBF",
            "\xD0\xD0\x90",
            "\xD1\xD1",
            "\xD0\x61",
        };
        constexpr int count = static_cast<int>(std::size(pieces));
        std::uniform_int_distribution<int> percent(0, 99);
        const int broken = percent(rng) < 50 ? 0 : percent(rng);
        std::string s;
        const std::size_t length = Length(rng);
        while (s.size() < length) {
            const int p = percent(rng);
            if (p < 60)
                s += pieces[p % 12];
            else if (p < 80)
                s += pieces[12 + p % 3];
            else if (percent(rng) < broken)
                s += pieces[15 + p % (count - 15)];
            else
                s += pieces[p % 12];
        }
        return s;
    }

    std::string Hex(const std::string &s)
    {
        std::string out;
        char tmp[4];
        for (unsigned char b : s) {
            std::snprintf(tmp, sizeof tmp, "%02X ", b);
            out += tmp;
        }
        return out;
    }

    struct t_path {
        const char *name;
        t_decoder decoder;
        t_generator generator;
    };

    // Base64DecodeBuffer on the whole buffer in its usual pieces.
    std::size_t Base64DecodeBufferWhole(t_simdlevel simd, char *buf, std::size_t n)
    {
        return Base64DecodeBufferWith(simd, buf, n, kDecodePiece);
    }

    const t_path kPaths[] = {
        { "Base64DecodeBlock", Base64DecodeBlockWith, Base64Text },
        { "Base64DecodeBuffer", Base64DecodeBufferWhole, Base64Text },
        { "Base64DecodeBuffer in lines", Base64DecodeBufferWhole, Base64InLines },
        { "Base64DecodeBuffer in regular lines", Base64DecodeBufferWhole, Base64InRegularLines },
        { "RemoveLineBreaks", RemoveLineBreaksWith, Base64Text },
        { "HexEscapeDecode", HexEscapeDecodeWith, EscapedText },
        { "QuotedPrintableDecode", QuotedPrintableDecodeWith, EscapedText },
        { "HexEscapeDecode, sparse", HexEscapeDecodeWith, SparseEscapes },
        { "QuotedPrintableDecode, sparse", QuotedPrintableDecodeWith, SparseEscapes },
        { "QuotedPrintableDecode in lines", QuotedPrintableDecodeWith, QuotedPrintableLines },
        { "HexEscapeDecode in lines", HexEscapeDecodeWith, QuotedPrintableLines },
        { "ConvertKoi8r", ConvertKoi8rWith, AnyBytes },
        { "ConvertIso88595", ConvertIso88595With, AnyBytes },
        { "ConvertUtf8", ConvertUtf8With, Utf8Text },
        { "ConvertUtf8 on any bytes", ConvertUtf8With, AnyBytes },
    };

    std::string Decode(t_decoder decoder, t_simdlevel simd, std::string s)
    {
        s.resize(decoder(simd, s.data(), s.size()));
        return s;
    }

    TEST(VectorPaths, GiveTheBytesOfThePlainPathOnRandomInput)
    {
        for (const t_simdlevel simd : kVectorLevels) {
            if (!SimdLevelAvailable(simd))
                continue;
            for (const t_path &path : kPaths) {
                SCOPED_TRACE(path.name);
                std::mt19937 rng(20240521);
                for (int round = 0; round < 4000; ++round) {
                    const std::string input = path.generator(rng);
                    const std::string plain = Decode(path.decoder, t_simdlevel::Plain, input);
                    const std::string vector = Decode(path.decoder, simd, input);
                    if (plain != vector) {
                        ADD_FAILURE() << "simd " << static_cast<int>(simd) << ", round " << round
                                      << ", input size " << input.size() << "\n"
                                      << Hex(input) << "\n"
                                      << Hex(plain) << "\n"
                                      << Hex(vector);
                        break;
                    }
                }
            }
        }
    }

    // Each input again at every offset from a 64-byte boundary, with guard
    // bytes on both sides: the vector paths must neither depend on where the
    // buffer starts nor touch a byte outside it. The guard is "A", a hex
    // digit and a base64 letter, so that a path that takes bytes after the
    // end into its result (an "=" at the end read as an escape) differs.
    TEST(VectorPaths, GiveTheBytesOfThePlainPathAtEveryAlignment)
    {
        constexpr std::size_t guard = 64;
        for (const t_simdlevel simd : kVectorLevels) {
            if (!SimdLevelAvailable(simd))
                continue;
            for (const t_path &path : kPaths) {
                SCOPED_TRACE(path.name);
                std::mt19937 rng(20261225);
                for (int round = 0; round < 150; ++round) {
                    const std::string input = path.generator(rng);
                    const std::string plain = Decode(path.decoder, t_simdlevel::Plain, input);
                    for (std::size_t offset = 0; offset < 64; ++offset) {
                        alignas(64) static char space[2 * guard + 64 + 4096];
                        ASSERT_LE(input.size(), sizeof space - 2 * guard - 64);
                        std::memset(space, 'A', sizeof space);
                        char *buf = space + guard + offset;
                        std::memcpy(buf, input.data(), input.size());
                        const std::size_t length = path.decoder(simd, buf, input.size());
                        const bool outsideKept =
                            std::all_of(space, buf, [](char c) { return c == 'A'; })
                            && std::all_of(buf + input.size(), std::end(space),
                                [](char c) { return c == 'A'; });
                        if (std::string(buf, length) != plain || !outsideKept) {
                            ADD_FAILURE()
                                << "simd " << static_cast<int>(simd) << ", round " << round
                                << ", offset " << offset << ", input size " << input.size()
                                << (outsideKept ? "" : ", wrote outside") << "\n"
                                << Hex(input) << "\n"
                                << Hex(plain) << "\n"
                                << Hex(std::string(buf, length));
                            return;
                        }
                    }
                }
            }
        }
    }

    TEST(VectorPaths, AgreeOnBase64WithALineBreakAtEveryPosition)
    {
        const std::string line =
            "QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVphYmNkZWZnaGlqa2xtbm9wcXJzdHV2d3h5ejAxMjM0NTY3"
            "ODkrLw==";
        for (const t_simdlevel simd : kVectorLevels) {
            if (!SimdLevelAvailable(simd))
                continue;
            for (std::size_t at = 0; at <= line.size(); ++at) {
                for (const char *brk : { "\r\n", "\n", "\r", "\r\n\r\n" }) {
                    std::string input = line;
                    input.insert(at, brk);
                    SCOPED_TRACE(input);
                    std::string plain = input;
                    plain.resize(
                        RemoveLineBreaksWith(t_simdlevel::Plain, plain.data(), plain.size()));
                    plain.resize(
                        Base64DecodeBlockWith(t_simdlevel::Plain, plain.data(), plain.size()));
                    std::string vector = input;
                    vector.resize(RemoveLineBreaksWith(simd, vector.data(), vector.size()));
                    vector.resize(Base64DecodeBlockWith(simd, vector.data(), vector.size()));
                    EXPECT_EQ(plain, vector);
                }
            }
        }
    }

    // A buffer large enough for the streaming copy-out of Base64DecodeBuffer,
    // at several alignments, in lines of 76 (CR LF) or 64 (LF) with now and
    // then an odd one, so that the groups cut by line breaks come too; and
    // once with odd lines so frequent that the decoding of regular lines
    // gives up on them.
    TEST(VectorPaths, DecodeALargeBase64BufferLikeThePlainPath)
    {
        if (!SimdLevelAvailable(t_simdlevel::Avx2))
            GTEST_SKIP() << "no AVX2";
        struct t_layout {
            std::size_t width;
            const char *brk;
            int odd;
        };
        for (const auto &[width, brk, odd] :
            { t_layout { 76, "\r\n", 1 }, t_layout { 64, "\n", 1 }, t_layout { 76, "\r\n", 20 } }) {
            std::mt19937 rng(20261225);
            std::string lines = Pick(rng, kAlphabet, width) + brk;
            while (lines.size() < (std::size_t(5) << 20))
                AppendLine(rng, width, brk, odd, lines);
            lines += "QUI=";
            for (const std::size_t offset : { 1, 7, 16 }) {
                std::string plain = std::string(offset, 'x') + lines;
                std::string vector = plain;
                plain.resize(offset
                    + Base64DecodeBufferWhole(
                        t_simdlevel::Plain, plain.data() + offset, lines.size()));
                vector.resize(offset
                    + Base64DecodeBufferWhole(
                        t_simdlevel::Avx2, vector.data() + offset, lines.size()));
                EXPECT_TRUE(plain == vector)
                    << "width " << width << ", odd " << odd << ", offset " << offset;
            }
        }
    }

    TEST(VectorPaths, DecodeEveryByteValueLikeThePlainPath)
    {
        // Each byte value in every position of a block of 32 groups.
        for (const t_simdlevel simd : kVectorLevels) {
            if (!SimdLevelAvailable(simd))
                continue;
            for (int b = 0; b < 256; ++b) {
                std::string input(128, 'Q');
                for (std::size_t i = static_cast<std::size_t>(b) % 7; i < input.size(); i += 7)
                    input[i] = static_cast<char>(b);
                EXPECT_EQ(Decode(Base64DecodeBlockWith, t_simdlevel::Plain, input),
                    Decode(Base64DecodeBlockWith, simd, input))
                    << "byte " << b;
            }
        }
    }

    // Each form an "=" or "%" takes (escape, soft line break, or neither)
    // at every position of texts of lengths around one, two and three
    // 32- and 64-byte blocks and the bytes a block looks ahead, so that
    // every form meets every block edge and every tail.
    class EscapesAtEveryPosition : public testing::TestWithParam<t_simdlevel> { };

    TEST_P(EscapesAtEveryPosition, GiveTheBytesOfThePlainPath)
    {
        const t_simdlevel simd = GetParam();
        if (!SimdLevelAvailable(simd))
            GTEST_SKIP() << "the processor lacks level " << static_cast<int>(simd);
        static const char *const forms[] = { "=\r\n", "=3D", "%2f", "=c3=A9", "=\r", "=\n", "==41",
            "=G1", "=", "%", "=\r\n=\r\n", "%\r\n", "=\r\n\r\n", "=\xB3\xB9", "=3\xB9" };
        for (const std::size_t length :
            { 31, 34, 63, 64, 65, 66, 67, 97, 128, 130, 131, 160, 197 }) {
            for (const char *form : forms) {
                for (std::size_t at = 0; at < length; ++at) {
                    std::string input(length, 'q');
                    input.replace(at, std::min(std::strlen(form), length - at), form);
                    for (const t_decoder decoder :
                        { QuotedPrintableDecodeWith, HexEscapeDecodeWith }) {
                        const std::string plain = Decode(decoder, t_simdlevel::Plain, input);
                        // Followed by hex digits, which must not be taken
                        // for the digits of an "=" at the end.
                        std::string vector = input + "AAAA";
                        vector.resize(decoder(simd, vector.data(), input.size()));
                        if (plain != vector) {
                            ADD_FAILURE() << "length " << length << ", at " << at << "\n"
                                          << Hex(input) << "\n"
                                          << Hex(plain) << "\n"
                                          << Hex(vector);
                            return;
                        }
                    }
                }
            }
        }
    }

    INSTANTIATE_TEST_SUITE_P(VectorPaths, EscapesAtEveryPosition, testing::ValuesIn(kVectorLevels),
        [](const testing::TestParamInfo<t_simdlevel> &info) {
            switch (info.param) {
            case t_simdlevel::Ssse3:
                return "Ssse3";
            case t_simdlevel::Avx2:
                return "Avx2";
            case t_simdlevel::Avx512:
                return "Avx512";
            default:
                return "Other";
            }
        });

    // The decoders that append a piece at a time, beside their whole-buffer
    // rule: Base64 is the line breaks removed, then the block decoded.
    using t_appender = void (*)(t_simdlevel, std::string_view, std::string &, std::size_t);
    struct t_appendpath {
        const char *name;
        t_appender append;
        std::string (*whole)(std::string);
        t_generator generator;
    };

    std::string WholeQuotedPrintable(std::string s)
    {
        return Decode(QuotedPrintableDecodeWith, t_simdlevel::Plain, std::move(s));
    }

    std::string WholeBase64(std::string s)
    {
        return Decode(Base64DecodeBlockWith, t_simdlevel::Plain,
            Decode(RemoveLineBreaksWith, t_simdlevel::Plain, std::move(s)));
    }

    std::string Base64RunsOfEquals(std::mt19937 &rng)
    {
        // Runs of "=" (line breaks among them) in the middle and at the end,
        // longer than a group and than a piece.
        std::string s = Base64Text(rng);
        std::uniform_int_distribution<int> percent(0, 99);
        std::string run(static_cast<std::size_t>(percent(rng) % 13), '=');
        if (percent(rng) < 30 && !run.empty())
            run.insert(run.size() / 2, "\r\n");
        s.insert(percent(rng) < 50 ? s.size() : s.size() / 2, run);
        return s;
    }

    // Base64DecodeBuffer, which decodes a piece at a time in the buffer
    // itself, in the form of the appending decoders.
    void Base64DecodeBufferAppend(
        t_simdlevel simd, std::string_view s, std::string &out, std::size_t piece)
    {
        std::string buffer(s);
        buffer.resize(Base64DecodeBufferWith(simd, buffer.data(), buffer.size(), piece));
        out += buffer;
    }

    const t_appendpath kAppendPaths[] = {
        { "QuotedPrintableDecodeAppend", QuotedPrintableDecodeAppendWith, WholeQuotedPrintable,
            EscapedText },
        { "Base64DecodeAppend", Base64DecodeAppendWith, WholeBase64, Base64Text },
        { "Base64DecodeAppend, runs of =", Base64DecodeAppendWith, WholeBase64,
            Base64RunsOfEquals },
        { "Base64DecodeAppend in regular lines", Base64DecodeAppendWith, WholeBase64,
            Base64InRegularLines },
        { "Base64DecodeBuffer", Base64DecodeBufferAppend, WholeBase64, Base64Text },
        { "Base64DecodeBuffer, runs of =", Base64DecodeBufferAppend, WholeBase64,
            Base64RunsOfEquals },
    };

    TEST(VectorPaths, AppendingInPiecesGivesTheWholeDecodingOnRandomInput)
    {
        for (const t_simdlevel simd :
            { t_simdlevel::Plain, t_simdlevel::Ssse3, t_simdlevel::Avx2, t_simdlevel::Avx512 }) {
            if (!SimdLevelAvailable(simd))
                continue;
            for (const t_appendpath &path : kAppendPaths) {
                SCOPED_TRACE(path.name);
                std::mt19937 rng(20261222);
                for (int round = 0; round < 3000; ++round) {
                    const std::string input = path.generator(rng);
                    const std::string whole = path.whole(input);
                    for (const std::size_t piece :
                        { std::size_t(1), std::size_t(2), std::size_t(3), std::size_t(4),
                            std::size_t(5), std::size_t(7), std::size_t(64), kDecodePiece }) {
                        std::string out = "kept";
                        path.append(simd, input, out, piece);
                        if (out != "kept" + whole) {
                            ADD_FAILURE() << "simd " << static_cast<int>(simd) << ", round "
                                          << round << ", piece " << piece << "\n"
                                          << Hex(input) << "\n"
                                          << Hex(whole) << "\n"
                                          << Hex(out);
                            return;
                        }
                    }
                }
            }
        }
    }

    // Whole real messages, headers, bodies and all, through every decoder.
    TEST(VectorPaths, GiveTheBytesOfThePlainPathOnRealMessages)
    {
        const auto corpus = quillet::test::CorpusMessages();
        if (corpus.empty())
            GTEST_SKIP() << "no corpus at " << QUILLET_CORPUS;
        for (const auto &file : corpus) {
            const std::string message = quillet::test::ReadAll(file);
            for (const t_simdlevel simd : kVectorLevels) {
                if (!SimdLevelAvailable(simd))
                    continue;
                for (const t_path &path : kPaths) {
                    SCOPED_TRACE(file.filename().string() + ", " + path.name);
                    EXPECT_EQ(Decode(path.decoder, t_simdlevel::Plain, message),
                        Decode(path.decoder, simd, message));
                }
                for (const t_appendpath &path : kAppendPaths) {
                    SCOPED_TRACE(file.filename().string() + ", " + path.name);
                    for (const std::size_t piece : { std::size_t(61), kDecodePiece }) {
                        std::string out;
                        path.append(simd, message, out, piece);
                        EXPECT_EQ(out, path.whole(message));
                    }
                }
            }
        }
    }

    // The base64 bodies of real messages on their own, so that the decoding
    // starts at their first line as it does in a message: from the blank
    // line after each "base64" to the next line that starts with "--".
    TEST(VectorPaths, DecodeTheBase64BodiesOfRealMessagesLikeThePlainPath)
    {
        const auto corpus = quillet::test::CorpusMessages();
        if (corpus.empty())
            GTEST_SKIP() << "no corpus at " << QUILLET_CORPUS;
        std::size_t bodies = 0;
        for (const auto &file : corpus) {
            const std::string message = quillet::test::ReadAll(file);
            std::string lower = message;
            std::transform(lower.begin(), lower.end(), lower.begin(),
                [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
            for (std::size_t at = lower.find("base64"); at != std::string::npos;
                 at = lower.find("base64", at + 1)) {
                const std::size_t lf = message.find("\n\n", at);
                const std::size_t crlf = message.find("\n\r\n", at);
                if (lf == std::string::npos && crlf == std::string::npos)
                    break;
                const std::size_t start = lf < crlf ? lf + 2 : crlf + 3;
                const std::size_t end = std::min(message.size(), message.find("\n--", start));
                const std::string body = message.substr(start, end - start);
                ++bodies;
                for (const t_simdlevel simd : kVectorLevels) {
                    if (SimdLevelAvailable(simd)) {
                        EXPECT_EQ(Decode(Base64DecodeBufferWhole, t_simdlevel::Plain, body),
                            Decode(Base64DecodeBufferWhole, simd, body))
                            << file.filename().string() << " at " << start;
                    }
                }
            }
        }
        EXPECT_GT(bodies, 0u);
    }

} // namespace
} // namespace quillet::codec_internal
