/*
 * Searches, splits, trims and rewrites byte text, with two compile-time tables behind the
 * case-insensitive parts: one folds a byte, the other tells which bytes have a case partner. The
 * range searches build on each other, from the byte-set scans up to the in-place tokenizers, which
 * write NULs into the caller's buffer and pass a cursor from call to call until it becomes none.
 * The string routines copy their input and leave it untouched, with trimming and field splitting
 * sharing one view helper. Apart from those caller-held cursors, no state survives a call.
 */
#include "text/text_helpers.h"

#include "text/find_exact_vector.h"

#include <algorithm>
#include <cstring>

namespace quillet {

namespace {

    // Lower-case table of Windows-1251: A-Z, the 32 Cyrillic capitals and the
    // fifteen other capital/small pairs of the code page.
    constexpr std::array<unsigned char, 256> MakeLowerTable()
    {
        // Every byte first maps to itself, so the later steps only overwrite the capitals.
        std::array<unsigned char, 256> t {};
        for (unsigned i = 0; i < 256; ++i)
            t[i] = static_cast<unsigned char>(i);
        for (unsigned i = 'A'; i <= 'Z'; ++i)
            t[i] = static_cast<unsigned char>(i + 32);
        for (unsigned i = 0xC0; i <= 0xDF; ++i)
            t[i] = static_cast<unsigned char>(i + 32);
        constexpr unsigned char pairs[][2] = {
            { 0x80, 0x90 },
            { 0x81, 0x83 },
            { 0x8A, 0x9A },
            { 0x8C, 0x9C },
            { 0x8D, 0x9D },
            { 0x8E, 0x9E },
            { 0x8F, 0x9F },
            { 0xA1, 0xA2 },
            { 0xA3, 0xBC },
            { 0xA5, 0xB4 },
            { 0xA8, 0xB8 },
            { 0xAA, 0xBA },
            { 0xAF, 0xBF },
            { 0xB2, 0xB3 },
            { 0xBD, 0xBE },
        };
        for (const auto &p : pairs)
            t[p[0]] = p[1];
        return t;
    }

    constexpr std::array<unsigned char, 256> kLower = MakeLowerTable();

    // Bytes that fold to a small letter other than themselves, i.e. that have a
    // partner under folding; others can be searched for with memchr.
    constexpr std::array<bool, 256> MakeHasPartner()
    {
        std::array<bool, 256> t {};
        for (unsigned i = 0; i < 256; ++i) {
            if (kLower[i] != i) {
                // Both ends are marked: 0xC0 folds to 0xE0, so a search starting with either must
                // look for two byte values.
                t[i] = true;
                t[kLower[i]] = true;
            }
        }
        return t;
    }

    constexpr std::array<bool, 256> kHasPartner = MakeHasPartner();

    // The explicit length 2 keeps the NUL in the set; taken as a plain C string, the literal would
    // end before its first byte.
    constexpr t_byteset kBlankSet { std::string_view("\0 ", 2) };
    constexpr t_byteset kDigitSet = t_byteset::Range('0', '9');

    std::string_view UpToNul(std::string_view pattern)
    {
        // Without a NUL, find gives npos and the minimum falls back to the full size.
        return pattern.substr(0, std::min(pattern.find('\0'), pattern.size()));
    }

    // Table indexes go through this cast, because a plain char may be signed and bytes from 0x80
    // up would index below the table.
    inline unsigned char U(char c)
    {
        return static_cast<unsigned char>(c);
    }

    bool EqualNoCase(const char *a, const char *b, std::size_t n)
    {
        for (std::size_t i = 0; i < n; ++i) {
            if (kLower[U(a[i])] != kLower[U(b[i])])
                return false;
        }
        return true;
    }

} // namespace

unsigned char LowerChar1251(unsigned char b)
{
    return kLower[b];
}

bool IsLowerChar(unsigned char b)
{
    return kLower[b] == b;
}

// The length checks come before the comparison, so neither the range nor the pattern is read past
// its end. With n of 0 the answer is true even for an empty range.
bool MatchNoCase(const char *p, std::string_view pattern, std::size_t n, const char *end)
{
    if (p == nullptr || end == nullptr || end < p || static_cast<std::size_t>(end - p) < n)
        return false;
    pattern = UpToNul(pattern);
    if (pattern.size() < n)
        return false;
    return EqualNoCase(p, pattern.data(), n);
}

const char *FindNoCase(const char *start, std::string_view pattern, const char *end)
{
    if (start == nullptr || end == nullptr || end <= start)
        return nullptr;
    pattern = UpToNul(pattern);
    const std::size_t m = pattern.size();
    if (static_cast<std::size_t>(end - start) < m)
        return nullptr;
    // An empty pattern matches at once, but only in a range that is not empty; FindExact answers
    // none for it instead.
    if (m == 0)
        return start;
    const char *last = end - m; // the last position where the whole pattern fits
    const unsigned char first = U(pattern[0]);
    const unsigned char firstLower = kLower[first];
    const char *p = start;
    // A first byte such as '5' has no case partner, so one memchr value covers it. For 'a' that
    // would miss 'A', so letters take the byte-by-byte loop below.
    if (!kHasPartner[first]) {
        // The first byte matches only itself: let memchr find the candidates.
        while (p <= last) {
            // The + 1 includes last itself: with 10 bytes and a pattern of 3, last is start + 7
            // and 8 positions are candidates.
            p = static_cast<const char *>(
                std::memchr(p, first, static_cast<std::size_t>(last - p) + 1));
            if (p == nullptr)
                return nullptr;
            if (EqualNoCase(p + 1, pattern.data() + 1, m - 1))
                return p;
            ++p;
        }
        return nullptr;
    }
    for (; p <= last; ++p) {
        if (kLower[U(*p)] == firstLower && EqualNoCase(p + 1, pattern.data() + 1, m - 1))
            return p;
    }
    return nullptr;
}

const char *FindExact(const char *start, std::string_view pattern, const char *end)
{
    if (start == nullptr || end == nullptr || end <= start)
        return nullptr;
    pattern = UpToNul(pattern);
    const std::size_t m = pattern.size();
    if (m == 0 || static_cast<std::size_t>(end - start) < m)
        return nullptr;
    // Two or more bytes go to the vector search, already known to fit in the range; a single byte
    // needs only memchr.
    if (m >= 2)
        return FindPatternSse2(start, pattern, end);
    return static_cast<const char *>(
        std::memchr(start, pattern[0], static_cast<std::size_t>(end - start)));
}

const char *FindCharIn(const char *start, const t_byteset &set, const char *end)
{
    if (start == nullptr)
        return nullptr;
    for (const char *p = start; p < end; ++p) {
        if (set.Has(*p))
            return p;
    }
    return nullptr;
}

const char *FindCharNotIn(const char *start, const t_byteset &set, const char *end)
{
    if (start == nullptr)
        return nullptr;
    for (const char *p = start; p < end; ++p) {
        if (!set.Has(*p))
            return p;
    }
    return nullptr;
}

const char *FindSpace(const char *start, const char *end)
{
    if (start == nullptr || end <= start)
        return nullptr;
    return static_cast<const char *>(
        std::memchr(start, ' ', static_cast<std::size_t>(end - start)));
}

const char *SkipBlanks(const char *start, const char *end)
{
    return FindCharNotIn(start, kBlankSet, end);
}

bool AllCharsIn(const char *start, const t_byteset &set, const char *end)
{
    // The empty range is refused here, since the search below would find no offending byte and
    // report success.
    if (start == nullptr || end <= start)
        return false;
    return FindCharNotIn(start, set, end) == nullptr;
}

bool AllDigits(const char *start, const char *end)
{
    return AllCharsIn(start, kDigitSet, end);
}

// For "ab  cd" the first call returns "ab" and leaves the cursor on "cd"; the second returns "cd"
// and sets the cursor to none. A last word with no space after it gets no NUL, so the caller must
// bound it by end.
char *NextWord(char *&cursor, char *end)
{
    char *word = SkipBlanks(cursor, end);
    cursor = const_cast<char *>(FindSpace(word, end));
    if (cursor != nullptr) {
        *cursor = '\0';
        // The search restarts on the NUL just written, which counts as a blank, so it and any
        // further spaces are skipped together.
        cursor = SkipBlanks(cursor, end);
    }
    return word;
}

// Unlike NextWord, runs are not merged: "a,,b" gives "a", an empty token and "b". A separator as
// the last byte sets the cursor to none, so "a," gives only "a".
char *NextToken(char *&cursor, char c, char *end)
{
    char *token = cursor;
    if (token == nullptr)
        return nullptr;
    char *found = FindCharIn(cursor, t_byteset(std::string_view(&c, 1)), end);
    if (found == nullptr) {
        cursor = nullptr;
        return token;
    }
    *found = '\0';
    cursor = found + 1;
    if (cursor >= end)
        cursor = nullptr;
    return token;
}

const char *FindWordStart(const char *start, std::string_view pattern, const char *end)
{
    const char *p = FindNoCase(start, pattern, end);
    if (p == nullptr)
        return nullptr;
    // Only a space stops the walk back; a NUL or a tab counts as part of the word.
    while (p > start + 1 && p[-1] != ' ')
        --p;
    return p;
}

void ReplaceByte(char *start, const char *end, char a, char b)
{
    if (start == nullptr)
        return;
    for (char *p = start; p < end; ++p) {
        if (*p == a)
            *p = b;
    }
}

// Taking 2 bytes at k = 1 from "abcdef" leaves "adef" and moves end back by 2. The byte at end
// must be writable, because a count of 0 still puts the NUL there.
void DeleteBytes(char *p, std::ptrdiff_t k, std::size_t n, char *&end)
{
    if (p == nullptr || end == nullptr)
        return;
    char *at = p + k;
    if (at > end)
        return;
    n = std::min(n, static_cast<std::size_t>(end - at));
    // Source and destination can overlap, which memmove permits and memcpy does not.
    std::memmove(at, at + n, static_cast<std::size_t>(end - (at + n)));
    end -= n;
    *end = '\0';
}

// --- String routines --------------------------------------------------------

std::string TrimLeftSet(std::string_view s, const t_byteset &set)
{
    std::size_t i = 0;
    while (i < s.size() && set.Has(s[i]))
        ++i;
    return std::string(s.substr(i));
}

std::string TrimRightSet(std::string_view s, const t_byteset &set)
{
    std::size_t n = s.size();
    while (n > 0 && set.Has(s[n - 1]))
        --n;
    return std::string(s.substr(0, n));
}

namespace {
    // The result points into s and lives no longer than its buffer. The second loop stops at i, so
    // text made only of set bytes gives an empty view.
    std::string_view TrimView(std::string_view s, const t_byteset &set)
    {
        std::size_t i = 0;
        std::size_t n = s.size();
        while (i < n && set.Has(s[i]))
            ++i;
        while (n > i && set.Has(s[n - 1]))
            --n;
        return s.substr(i, n - i);
    }
} // namespace

std::string TrimCharSet(std::string_view s, const t_byteset &set)
{
    return std::string(TrimView(s, set));
}

std::string TrimChar(std::string_view s, char c)
{
    return TrimCharSet(s, t_byteset(std::string_view(&c, 1)));
}

int FieldCount(std::string_view s, char c)
{
    const std::string_view t = TrimView(s, t_byteset(std::string_view(&c, 1)));
    // Counting starts at 1 because separators are what is counted: in "a,,b" only the second comma
    // ends a run, giving 2.
    int count = 1;
    for (std::size_t i = 0; i < t.size(); ++i) {
        // Count the last byte of every run of c; t neither starts nor ends with c.
        if (t[i] == c && (i + 1 == t.size() || t[i + 1] != c))
            ++count;
    }
    return count;
}

// Trims and splits as FieldCount does, so numbers from 1 to that count are valid here. For "a,,b"
// and n = 2, the first stop is 1, the run is skipped to 3, and "b" is returned.
std::string FieldAt(std::string_view s, char c, int n)
{
    if (n < 1)
        return {};
    const std::string_view t = TrimView(s, t_byteset(std::string_view(&c, 1)));
    int field = 1;
    std::size_t i = 0;
    while (i < t.size()) {
        std::size_t stop = t.find(c, i);
        if (stop == std::string_view::npos)
            stop = t.size();
        if (field == n)
            return std::string(t.substr(i, stop - i));
        while (stop < t.size() && t[stop] == c)
            ++stop;
        i = stop;
        ++field;
    }
    return {};
}

std::string RepeatChar(char c, int n)
{
    // The test also keeps a negative n from turning into a huge size_t.
    return n > 0 ? std::string(static_cast<std::size_t>(n), c) : std::string();
}

std::string ReplaceCharSet(std::string_view s, const t_byteset &set, char c)
{
    std::string r(s);
    for (char &b : r) {
        if (set.Has(b))
            b = c;
    }
    return r;
}

std::string ReplaceChar(std::string_view s, char a, char c)
{
    return ReplaceCharSet(s, t_byteset(std::string_view(&a, 1)), c);
}

std::string RemoveCharSet(std::string_view s, const t_byteset &set)
{
    std::string r;
    r.reserve(s.size());
    for (char b : s) {
        if (!set.Has(b))
            r.push_back(b);
    }
    return r;
}

// Empty text becomes c alone, so AddBackslash turns an empty path into "/".
std::string AddTrailingChar(std::string_view s, char c)
{
    std::string r(s);
    if (r.empty() || r.back() != c)
        r.push_back(c);
    return r;
}

std::string LowerText1251(std::string_view s)
{
    std::string out(s);
    // A char argument selects the header's char overload, which does the unsigned conversion.
    for (char &c : out)
        c = LowerChar1251(c);
    return out;
}

std::string AsciiLower(std::string_view s)
{
    std::string out(s);
    for (char &c : out) {
        // Bytes from 0x80 up fail this test whether char is signed or not, so Cyrillic letters
        // stay as they are.
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

std::string AddBackslash(std::string_view s)
{
    return AddTrailingChar(s, '/');
}

} // namespace quillet
