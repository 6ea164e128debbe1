/*
 * Converts text between Windows-1251 and Unicode through one table of the upper half of the code
 * page. The reverse tables are computed from it at compile time, so both directions agree. The
 * string functions apply the single-character ones in a loop, and what has no counterpart becomes
 * '?' instead of an error.
 */
#include "platform/cp1251.h"

#include <array>

namespace quillet {

namespace {

    // Code points of the bytes 0x80-0xFF.
    constexpr char16_t kHigh[128] = {
        0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, // 80
        0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F, // 88
        0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90
        0xFFFD, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, // 98
        0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, // A0
        0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, // A8
        0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, // B0
        0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, // B8
    };

    // Takes the byte less 0x80: byte 0xE0 is i = 96, giving 0x0410 + 32 = U+0430.
    constexpr char16_t HighCode(unsigned i)
    {
        // 0xC0-0xFF are U+0410-U+044F in order.
        return i < 64 ? kHigh[i] : static_cast<char16_t>(0x0410 + (i - 64));
    }

    // Reverse map for U+0400-U+04FF (Cyrillic) and U+2000-U+21FF (punctuation).
    struct t_reverse {
        // Indexed by code point less 0x0400.
        std::array<unsigned char, 256> cyrillic {};
        // Indexed by code point less 0x2000.
        std::array<unsigned char, 512> punct {};
        std::array<unsigned char, 256> latin1 {}; // U+0080-U+017F by index - 0x80
    };

    constexpr t_reverse MakeReverse()
    {
        t_reverse r;
        for (unsigned i = 0; i < 128; ++i) {
            const char16_t u = HighCode(i);
            const auto b = static_cast<unsigned char>(0x80 + i);
            // The U+FFFD of byte 0x98 fits none of the ranges and is left out, so no character
            // converts back to 0x98.
            if (u >= 0x0400 && u < 0x0500)
                r.cyrillic[u - 0x0400] = b;
            else if (u >= 0x2000 && u < 0x2200)
                r.punct[u - 0x2000] = b;
            else if (u >= 0x0080 && u < 0x0180)
                r.latin1[u - 0x0080] = b;
        }
        return r;
    }

    constexpr t_reverse kReverse = MakeReverse();

    // Writes one to three bytes, enough for the 16-bit code points its caller passes; a value
    // above U+FFFF would come out wrong. U+0410 becomes D0 90, and U+20AC becomes E2 82 AC.
    void AppendUtf8(std::string &out, char32_t c)
    {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }

} // namespace

char16_t Cp1251ToUnicode(unsigned char b)
{
    return b < 0x80 ? b : HighCode(b - 0x80u);
}

char UnicodeToCp1251(char32_t c)
{
    unsigned char b = 0;
    if (c < 0x80)
        return static_cast<char>(c);
    if (c >= 0x0400 && c < 0x0500)
        b = kReverse.cyrillic[c - 0x0400];
    else if (c >= 0x2000 && c < 0x2200)
        b = kReverse.punct[c - 0x2000];
    else if (c >= 0x0080 && c < 0x0180)
        b = kReverse.latin1[c - 0x0080];
    // U+2116 finds 0xB9 at punct[0x116]; a code point outside the three ranges leaves b at 0.
    return b != 0 ? static_cast<char>(b) : '?';
}

char UnicodeToCp1251BestFit(char32_t c)
{
    // Base letters of U+00C0-U+017F; "?" where there is none.
    constexpr std::string_view kBase =
        "AAAAAAACEEEEIIIIDNOOOOO?OUUUUY??aaaaaaaceeeeiiiidnooooo?ouuuuy?y"
        "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGgGgGgHhHhIiIiIiIiIi??JjKkkLlLlLl"
        "LlLlNnNnNn?NnOoOoOoOoRrRrRrSsSsSsSsTtTtTtUuUuUuUuUuUuWwYyYZzZzZzs";
    // One letter per code point: a missing or extra character would shift the letters after it.
    static_assert(kBase.size() == 0x180 - 0xC0);
    const char b = UnicodeToCp1251(c);
    // The exact mapping wins, and '?' here means that it failed. A real question mark is below
    // 0xC0 and passes through. U+00E9 takes kBase[41], 'e'.
    if (b == '?' && c >= 0xC0 && c < 0x180)
        return kBase[c - 0xC0];
    return b;
}

std::string Cp1251ToUtf8Plain(std::string_view s)
{
    std::string out;
    // Two bytes fit a Cyrillic letter; text with many three-byte characters makes the string grow.
    out.reserve(s.size() * 2);
    for (char ch : s)
        AppendUtf8(out, Cp1251ToUnicode(static_cast<unsigned char>(ch)));
    return out;
}

std::u16string Cp1251ToUtf16(std::string_view s)
{
    std::u16string out;
    // Exact, since each byte gives one UTF-16 unit.
    out.reserve(s.size());
    for (char ch : s)
        out.push_back(Cp1251ToUnicode(static_cast<unsigned char>(ch)));
    return out;
}

std::string Utf8ToCp1251(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    // No increment here: NextUtf8 moves i itself, by at least one byte even on bad input, so the
    // loop ends.
    for (std::size_t i = 0; i < s.size();) {
        const char32_t c = NextUtf8(s.data(), s.size(), i);
        out.push_back(c == kBadUtf8 ? '?' : UnicodeToCp1251(c));
    }
    return out;
}

std::string Utf16ToCp1251(std::u16string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char16_t u = s[i];
        // A valid pair gives one '?' for its two units. A lone surrogate falls through to
        // UnicodeToCp1251, which has no entry for it and also gives '?'.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00
            && s[i + 1] <= 0xDFFF) {
            ++i; // a pair: outside the code page
            out.push_back('?');
            continue;
        }
        out.push_back(UnicodeToCp1251(u));
    }
    return out;
}

} // namespace quillet
