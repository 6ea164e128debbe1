#pragma once

// Byte-string routines shared by every subsystem. All text is single-byte
// Windows-1251; every byte is one character, NUL included.
//
// Range routines work on a half-open range [start, end) of one buffer and take
// and return positions; a position may be none (nullptr). A routine given a
// start of none returns none or false without reading anything, and no routine
// reads at or beyond end. A range whose end is not after its start is empty.
//
// String routines take counted strings and return new ones.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quillet {

// A set of byte values.
class t_byteset {
public:
    constexpr t_byteset() = default;
    // The bytes of the text; an embedded NUL is a member like any other.
    constexpr explicit t_byteset(std::string_view bytes)
    {
        for (char c : bytes)
            Add(static_cast<unsigned char>(c));
    }
    // All bytes from first to last inclusive.
    static constexpr t_byteset Range(unsigned first, unsigned last)
    {
        t_byteset s;
        for (unsigned b = first; b <= last && b < 256; ++b)
            s.Add(b);
        return s;
    }

    constexpr void Add(unsigned b) { m_bits[(b >> 6) & 3] |= std::uint64_t(1) << (b & 63); }
    [[nodiscard]] constexpr bool Has(unsigned char b) const
    {
        return (m_bits[b >> 6] >> (b & 63)) & 1;
    }
    [[nodiscard]] constexpr bool Has(char c) const { return Has(static_cast<unsigned char>(c)); }
    [[nodiscard]] constexpr t_byteset operator|(const t_byteset &other) const
    {
        t_byteset s;
        for (int i = 0; i < 4; ++i)
            s.m_bits[i] = m_bits[i] | other.m_bits[i];
        return s;
    }

private:
    std::array<std::uint64_t, 4> m_bits {};
};

// Windows-1251 case folding: Latin A-Z, the Cyrillic capitals 0xC0-0xDF and the
// fifteen further capitals of the code page fold to their small letters.
[[nodiscard]] unsigned char LowerChar1251(unsigned char b);
[[nodiscard]] inline char LowerChar1251(char c)
{
    return static_cast<char>(LowerChar1251(static_cast<unsigned char>(c)));
}
// The text with LowerChar1251 applied to every byte.
[[nodiscard]] std::string LowerText1251(std::string_view s);
// The text with only the Latin capitals A-Z lowered.
[[nodiscard]] std::string AsciiLower(std::string_view s);
// The value of a hexadecimal digit (either case), or -1.
[[nodiscard]] constexpr int HexDigitValue(unsigned char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
// Every byte b of s for which escaped(b) holds written as "%XX" (capital hex
// digits); the others as they are.
template <typename Escaped>
[[nodiscard]] std::string PercentEncode(std::string_view s, Escaped escaped)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        const auto b = static_cast<unsigned char>(c);
        if (escaped(b)) {
            out.push_back('%');
            out.push_back(kDigits[b >> 4]);
            out.push_back(kDigits[b & 15]);
        } else {
            out.push_back(c);
        }
    }
    return out;
}
// True when lower-casing leaves the byte unchanged (small letters and every
// byte that is not a letter).
[[nodiscard]] bool IsLowerChar(unsigned char b);

// --- Range routines ---------------------------------------------------------
// A pattern is taken up to its first NUL.

// True when at least n bytes lie in [p, end) and they match the first n bytes
// of the pattern ignoring case.
[[nodiscard]] bool MatchNoCase(
    const char *p, std::string_view pattern, std::size_t n, const char *end);
// First position in [start, end) where the whole pattern matches ignoring case.
[[nodiscard]] const char *FindNoCase(const char *start, std::string_view pattern, const char *end);
// First position in [start, end) where the pattern occurs byte for byte; none
// for an empty pattern.
[[nodiscard]] const char *FindExact(const char *start, std::string_view pattern, const char *end);
[[nodiscard]] const char *FindCharIn(const char *start, const t_byteset &set, const char *end);
[[nodiscard]] const char *FindCharNotIn(const char *start, const t_byteset &set, const char *end);
[[nodiscard]] const char *FindSpace(const char *start, const char *end);
// The start of the next word: the first byte that is neither NUL nor space.
[[nodiscard]] const char *SkipBlanks(const char *start, const char *end);
// True when the range is not empty and every byte of it is in the set.
[[nodiscard]] bool AllCharsIn(const char *start, const t_byteset &set, const char *end);
[[nodiscard]] bool AllDigits(const char *start, const char *end);

// Writable-buffer forms of the searches, for the routines below.
[[nodiscard]] inline char *FindCharIn(char *start, const t_byteset &set, char *end)
{
    return const_cast<char *>(FindCharIn(static_cast<const char *>(start), set, end));
}
[[nodiscard]] inline char *SkipBlanks(char *start, char *end)
{
    return const_cast<char *>(SkipBlanks(static_cast<const char *>(start), end));
}

// Next space-separated word of a writable buffer: the space after the word
// becomes NUL, the cursor moves to the following word (none when no word
// follows). Returns none when only blanks remained.
char *NextWord(char *&cursor, char *end);
// Next token ending at byte c: returns the cursor's value on entry; the first c
// at or after it becomes NUL and the cursor moves past it (none at or beyond
// end, or when c was not found).
char *NextToken(char *&cursor, char c, char *end);
// FindNoCase, then back to the start of the word holding the match (never
// further back than one byte after start).
[[nodiscard]] const char *FindWordStart(
    const char *start, std::string_view pattern, const char *end);
void ReplaceByte(char *start, const char *end, char a, char b);
// Removes n bytes at p + k from a buffer whose text ends at end; end moves
// back and a NUL is written there. The count is clamped to what is available.
void DeleteBytes(char *p, std::ptrdiff_t k, std::size_t n, char *&end);

// --- String routines --------------------------------------------------------

[[nodiscard]] std::string TrimLeftSet(std::string_view s, const t_byteset &set);
[[nodiscard]] std::string TrimRightSet(std::string_view s, const t_byteset &set);
[[nodiscard]] std::string TrimCharSet(std::string_view s, const t_byteset &set);
[[nodiscard]] std::string TrimChar(std::string_view s, char c);
// Fields of s are the maximal pieces between runs of c, after c is trimmed
// from both ends; an empty s has one (empty) field.
[[nodiscard]] int FieldCount(std::string_view s, char c);
// Field n, counted from 1; empty when there are fewer fields or n < 1.
[[nodiscard]] std::string FieldAt(std::string_view s, char c, int n);
[[nodiscard]] std::string RepeatChar(char c, int n);
[[nodiscard]] inline std::string IfThenText(bool flag, std::string_view a, std::string_view b)
{
    return std::string(flag ? a : b);
}
[[nodiscard]] std::string ReplaceCharSet(std::string_view s, const t_byteset &set, char c);
[[nodiscard]] std::string ReplaceChar(std::string_view s, char a, char c);
[[nodiscard]] std::string RemoveCharSet(std::string_view s, const t_byteset &set);
[[nodiscard]] inline char LastChar(std::string_view s)
{
    return s.empty() ? '\0' : s.back();
}
[[nodiscard]] std::string AddTrailingChar(std::string_view s, char c);
// Ends a folder path with the path separator ("/" here).
[[nodiscard]] std::string AddBackslash(std::string_view s);

} // namespace quillet
