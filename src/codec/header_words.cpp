#include "codec/header_words.h"

#include "codec/charsets.h"
#include "codec/codec_internal.h"
#include "codec/transfer_encoding.h"
#include "text/text_helpers.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace quillet {

namespace {

    // Payload steps, run in this order.
    enum : unsigned {
        kUnderscores = 1, // "_" becomes a space (the Q encoding)
        kBase64 = 2,
        kHex = 4,
        kKoi8r = 8,
        kIso88595 = 16,
        kIso2022jp = 32,
        kUtf8 = 64,
        kUtf7 = 128,
        kToEnd = 256, // without a terminator the payload runs to the end
    };

    using t_prefixrow = codec_internal::t_headerwordprefix;

    // The recognised prefixes in the order they are tried; the "=" of an
    // encoded word is not part of them. The last three are RFC 2231
    // charset''value forms.
    constexpr t_prefixrow kRows[] = {
        { "?koi8-r?B?", kBase64 | kKoi8r },
        { "?koi8-r?Q?", kUnderscores | kHex | kKoi8r },
        { "?koi8-r?", kKoi8r },
        { "?koi8-u?B?", kBase64 | kKoi8r },
        { "?us-ascii?B?", kBase64 },
        { "?iso-8859-1?B?", kBase64 },
        { "?iso-8859-5?B?", kBase64 | kIso88595 },
        { "?iso-8859-1?Q?", kUnderscores | kHex },
        { "?iso-8859-5?Q?", kUnderscores | kHex | kIso88595 },
        { "?iso-2022-jp?B?", kBase64 | kIso2022jp },
        { "?iso-2022-jp?Q?", kUnderscores | kHex | kIso2022jp },
        { "?windows-1251?B?", kBase64 },
        { "?windows-1251?Q?", kUnderscores | kHex },
        { "?windows-1252?B?", kBase64 },
        { "?cp866?Q?", kHex },
        { "?cp1251?B?", kBase64 },
        { "?utf-8?B?", kBase64 | kUtf8 },
        { "?utf-8?Q?", kUnderscores | kHex | kUtf8 },
        { "?utf-7?B?", kBase64 | kUtf7 },
        { "?utf-7?Q?", kUnderscores | kHex | kUtf7 },
        { "utf-8''", kHex | kUtf8 | kToEnd },
        { "windows-1251''", kHex | kToEnd },
        { "koi8-r''", kHex | kKoi8r | kToEnd },
    };

    // Decodes a payload in place with the steps of its row; returns the
    // decoded length, never more than n. NUL bytes of the result become 0x01.
    std::size_t DecodePayload(unsigned steps, char *p, std::size_t n)
    {
        if (steps & kUnderscores)
            ReplaceByte(p, p + n, '_', ' ');
        if (steps & kBase64)
            n = Base64DecodeBlock(p, n);
        if (steps & kHex)
            n = HexEscapeDecode(p, n);
        if (steps & kKoi8r)
            n = ConvertKoi8r(p, n);
        if (steps & kIso88595)
            n = ConvertIso88595(p, n);
        if (steps & kIso2022jp)
            n = ConvertIso2022jp(p, n);
        if (steps & kUtf8)
            n = ConvertCodePage(kCodePageUtf8, p, n);
        if (steps & kUtf7)
            n = ConvertCodePage(kCodePageUtf7, p, n);
        ReplaceByte(p, p + n, '\0', '\x01');
        return n;
    }

    // A text without any recognised prefix: unlabelled KOI8-R, or stray
    // quoted-printable escapes.
    void DecodeUnlabelled(std::string &text)
    {
        if (LooksLikeKoi8r(text)) {
            ConvertKoi8r(text.data(), text.size());
        } else if (LooksLikeQuotedPrintable(text)) {
            ReplaceByte(text.data(), text.data() + text.size(), '_', ' ');
            text.resize(HexEscapeDecode(text.data(), text.size()));
        }
    }

} // namespace

namespace codec_internal {

    std::span<const t_headerwordprefix> HeaderWordPrefixes()
    {
        return kRows;
    }

    bool PayloadRunsToEnd(unsigned steps)
    {
        return (steps & kToEnd) != 0;
    }

    std::size_t DecodeHeaderWordPayload(unsigned steps, char *p, std::size_t n)
    {
        return DecodePayload(steps, p, n);
    }

    void DecodeUnlabelledHeader(std::string &text)
    {
        DecodeUnlabelled(text);
    }

} // namespace codec_internal

namespace {

    constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    // A set of positions 0..n-1 with fast search for the next and the previous
    // member: a bit per position, and above it levels of summary bits, one per
    // non-zero word of the level below.
    class t_posset {
    public:
        explicit t_posset(std::size_t n)
        {
            std::size_t words = n / 64 + 1;
            for (;;) {
                m_levels.emplace_back(words, 0);
                if (words == 1)
                    break;
                words = (words + 63) / 64;
            }
        }

        // Makes every position 0..n-1 a member.
        void Fill(std::size_t n)
        {
            for (std::vector<std::uint64_t> &bits : m_levels) {
                const std::size_t full = n / 64;
                for (std::size_t w = 0; w < full; ++w)
                    bits[w] = ~std::uint64_t(0);
                if (n % 64 != 0)
                    bits[full] = (std::uint64_t(1) << (n % 64)) - 1;
                n = (n + 63) / 64;
            }
            m_count = m_levels.empty() ? 0 : CountAll();
        }

        // Calls f(p) for every member in increasing order.
        template <typename F> void ForEach(F &&f) const
        {
            const std::vector<std::uint64_t> &bits = m_levels[0];
            for (std::size_t w = 0; w < bits.size(); ++w) {
                for (std::uint64_t word = bits[w]; word != 0; word &= word - 1)
                    f((w << 6) + static_cast<std::size_t>(__builtin_ctzll(word)));
            }
        }

        [[nodiscard]] bool Empty() const { return m_count == 0; }
        [[nodiscard]] bool Has(std::size_t p) const
        {
            return (m_levels[0][p >> 6] >> (p & 63)) & 1;
        }

        void Set(std::size_t p)
        {
            if (Has(p))
                return;
            ++m_count;
            for (auto &level : m_levels) {
                const bool wasEmpty = level[p >> 6] == 0;
                level[p >> 6] |= std::uint64_t(1) << (p & 63);
                if (!wasEmpty)
                    break;
                p >>= 6;
            }
        }

        // Removes every member in [a, b]. Walks the members, not the range, so
        // the cost does not grow with the gaps between them.
        void ClearRange(std::size_t a, std::size_t b)
        {
            if (a > b)
                return;
            for (std::size_t p = Next(a); p != kNone && p <= b;) {
                const std::size_t w = p >> 6;
                const std::size_t wordEnd = (w << 6) | 63;
                std::uint64_t mask = ~std::uint64_t(0) << (p & 63);
                if (b < wordEnd)
                    mask &= (std::uint64_t(2) << (b & 63)) - 1;
                std::uint64_t &word = m_levels[0][w];
                m_count -= static_cast<std::size_t>(__builtin_popcountll(word & mask));
                word &= ~mask;
                if (word == 0)
                    ClearSummary(1, w);
                if (b <= wordEnd)
                    break;
                p = Next(wordEnd + 1);
            }
        }

        // The smallest member at or after p, or kNone.
        [[nodiscard]] std::size_t Next(std::size_t p) const
        {
            // Most searches end in the word they start in.
            const std::size_t w = p >> 6;
            if (w < m_levels[0].size()) {
                const std::uint64_t here = m_levels[0][w] & (~std::uint64_t(0) << (p & 63));
                if (here != 0)
                    return (w << 6) + static_cast<std::size_t>(__builtin_ctzll(here));
            }
            return NextIn(0, p);
        }
        // The largest member at or before p, or kNone.
        [[nodiscard]] std::size_t Prev(std::size_t p) const
        {
            if (p == kNone)
                return kNone;
            const std::size_t w = p >> 6;
            if (w < m_levels[0].size()) {
                const std::uint64_t mask =
                    (p & 63) == 63 ? ~std::uint64_t(0) : (std::uint64_t(2) << (p & 63)) - 1;
                const std::uint64_t here = m_levels[0][w] & mask;
                if (here != 0)
                    return (w << 6) + 63 - static_cast<std::size_t>(__builtin_clzll(here));
            }
            return PrevIn(0, p);
        }

    private:
        [[nodiscard]] std::size_t CountAll() const
        {
            std::size_t count = 0;
            for (const std::uint64_t word : m_levels[0])
                count += static_cast<std::size_t>(__builtin_popcountll(word));
            return count;
        }

        void ClearSummary(std::size_t level, std::size_t p)
        {
            for (; level < m_levels.size(); ++level) {
                std::uint64_t &word = m_levels[level][p >> 6];
                word &= ~(std::uint64_t(1) << (p & 63));
                if (word != 0)
                    break;
                p >>= 6;
            }
        }

        [[nodiscard]] std::size_t NextIn(std::size_t level, std::size_t p) const
        {
            const std::vector<std::uint64_t> &bits = m_levels[level];
            std::size_t w = p >> 6;
            if (w >= bits.size())
                return kNone;
            const std::uint64_t here = bits[w] & (~std::uint64_t(0) << (p & 63));
            if (here != 0)
                return (w << 6) + static_cast<std::size_t>(__builtin_ctzll(here));
            if (level + 1 == m_levels.size())
                return kNone; // the top level is one word
            w = NextIn(level + 1, w + 1);
            if (w == kNone)
                return kNone;
            return (w << 6) + static_cast<std::size_t>(__builtin_ctzll(bits[w]));
        }

        [[nodiscard]] std::size_t PrevIn(std::size_t level, std::size_t p) const
        {
            const std::vector<std::uint64_t> &bits = m_levels[level];
            std::size_t w = p >> 6;
            if (w >= bits.size()) {
                w = bits.size() - 1;
                p = (w << 6) | 63;
            }
            const std::uint64_t mask =
                (p & 63) == 63 ? ~std::uint64_t(0) : (std::uint64_t(2) << (p & 63)) - 1;
            const std::uint64_t here = bits[w] & mask;
            if (here != 0)
                return (w << 6) + 63 - static_cast<std::size_t>(__builtin_clzll(here));
            if (level + 1 == m_levels.size() || w == 0)
                return kNone;
            w = PrevIn(level + 1, w - 1);
            if (w == kNone)
                return kNone;
            return (w << 6) + 63 - static_cast<std::size_t>(__builtin_clzll(bits[w]));
        }

        std::vector<std::vector<std::uint64_t>> m_levels;
        std::size_t m_count = 0;
    };

    constexpr std::size_t kRowCount = std::size(kRows);
    // Patterns tracked besides the prefixes: the terminators and the line end.
    constexpr std::size_t kQuestionEquals = kRowCount; // "?="
    constexpr std::size_t kQuestion = kRowCount + 1; // "?"
    constexpr std::size_t kCarriageReturn = kRowCount + 2; // CR
    // Bytes that the payload steps of the rows without terminator can change
    // (see IsActive and IsHexActive).
    constexpr std::size_t kActive = kRowCount + 3;
    constexpr std::size_t kHexActive = kRowCount + 4;
    constexpr std::size_t kPatternCount = kRowCount + 5;
    // No pattern is longer than this.
    constexpr std::size_t kLongest = 16;

    // The bytes at which some pattern can start.
    constexpr std::array<bool, 256> MakeStarts()
    {
        std::array<bool, 256> t {};
        for (const unsigned char c : { '?', '\r', 'u', 'U', 'w', 'W', 'k', 'K' })
            t[c] = true;
        return t;
    }

    constexpr std::array<bool, 256> kStarts = MakeStarts();

    inline bool IsHexDigit(char c)
    {
        return HexDigitValue(static_cast<unsigned char>(c)) >= 0;
    }

    inline char LowerAscii(char c)
    {
        return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
    }

    // True when the prefix matches bytes[0..] ignoring case; count bytes are
    // available.
    bool MatchesPrefix(std::string_view prefix, const char *bytes, std::size_t count)
    {
        if (count < prefix.size())
            return false;
        for (std::size_t k = 0; k < prefix.size(); ++k) {
            if (LowerAscii(bytes[k]) != LowerAscii(prefix[k]))
                return false;
        }
        return true;
    }

    // Calls found(pattern) for every pattern that starts at bytes[0]; count
    // bytes are available from there.
    template <typename F> void PatternsAt(const char *bytes, std::size_t count, F &&found)
    {
        const char c = bytes[0];
        if (c == '?') {
            found(kQuestion);
            if (count < 2)
                return;
            const char second = LowerAscii(bytes[1]);
            if (second == '=')
                found(kQuestionEquals);
            if (second != 'k' && second != 'u' && second != 'i' && second != 'w' && second != 'c')
                return;
            for (std::size_t r = 0; r < 20; ++r) {
                if (kRows[r].prefix[1] == second && MatchesPrefix(kRows[r].prefix, bytes, count))
                    found(r);
            }
        } else if (c == '\r') {
            found(kCarriageReturn);
        } else {
            const char l = LowerAscii(c);
            for (std::size_t r = 20; r < kRowCount; ++r) {
                if (l == kRows[r].prefix[0] && MatchesPrefix(kRows[r].prefix, bytes, count))
                    found(r);
            }
        }
    }

    // True when the byte at bytes[0] (count bytes available) can be changed by
    // the payload steps of utf-8'': an escape, a byte from 0x80, or NUL. The
    // steps copy every other byte, except the two digits of an escape.
    bool IsActive(const char *bytes, std::size_t count)
    {
        const auto b = static_cast<unsigned char>(bytes[0]);
        if (b >= 0x80 || b == 0)
            return true;
        return (b == '%' || b == '=') && count >= 3 && IsHexDigit(bytes[1]) && IsHexDigit(bytes[2]);
    }

    // True when the byte at bytes[0] can be changed by the escape step: an
    // escape or NUL. KOI8-R conversion of a text without them only maps bytes
    // from 0x80 to bytes from 0x80.
    bool IsHexActive(const char *bytes, std::size_t count)
    {
        const char b = bytes[0];
        if (b == 0)
            return true;
        return (b == '%' || b == '=') && count >= 3 && IsHexDigit(bytes[1]) && IsHexDigit(bytes[2]);
    }

    // KOI8-R conversion applied k times to a byte, by doubling tables.
    class t_koi8rpower {
    public:
        t_koi8rpower()
        {
            for (unsigned b = 0; b < 256; ++b) {
                const std::string one(1, static_cast<char>(b));
                m_table[0][b] = static_cast<unsigned char>(ConvertKoi8r(one)[0]);
            }
            for (std::size_t j = 1; j < kLevels; ++j) {
                for (unsigned b = 0; b < 256; ++b)
                    m_table[j][b] = m_table[j - 1][m_table[j - 1][b]];
            }
        }

        [[nodiscard]] char Apply(char c, std::uint64_t k) const
        {
            auto b = static_cast<unsigned char>(c);
            for (std::size_t j = 0; k != 0 && j < kLevels; ++j, k >>= 1) {
                if (k & 1)
                    b = m_table[j][b];
            }
            return static_cast<char>(b);
        }

    private:
        static constexpr std::size_t kLevels = 64;
        unsigned char m_table[kLevels][256] {};
    };

    // Pending KOI8-R conversions of tails of the text: how many times each
    // position still has to be converted, as a Fenwick tree over the starts.
    class t_pendingkoi8r {
    public:
        [[nodiscard]] bool Active() const { return !m_tree.empty(); }

        // One more conversion of every position from s on, in a text of n.
        void AddFrom(std::size_t s, std::size_t n)
        {
            if (m_tree.empty())
                m_tree.assign(n + 1, 0);
            Add(s, 1);
        }

        // The conversions pending at q; afterwards none are.
        std::int64_t TakeAt(std::size_t q)
        {
            std::int64_t count = 0;
            for (std::size_t i = q + 1; i > 0; i -= i & (~i + 1))
                count += m_tree[i];
            if (count != 0) {
                Add(q, -count);
                if (q + 1 < m_tree.size() - 1)
                    Add(q + 1, count);
            }
            return count;
        }

    private:
        void Add(std::size_t q, std::int64_t v)
        {
            for (std::size_t i = q + 1; i < m_tree.size(); i += i & (~i + 1))
                m_tree[i] += v;
        }

        std::vector<std::int64_t> m_tree;
    };

    // DecodeHeaderWords without searching the whole text on every pass. Bytes
    // keep their first positions: deleted bytes leave the live set, decoded
    // bytes overwrite the first bytes of their payload. For every pattern (the
    // prefixes, "?=", "?" and CR) a set holds the live positions where it
    // starts; after an edit only the starts that can see a changed byte (up
    // to 15 live bytes before the edit, through its end) are searched again.
    // Each pass then costs its payload plus a small window, instead of the
    // whole text. A payload that runs to the end of the text (the rows
    // without terminator) costs its active bytes (see DecodeToEnd), and its
    // KOI8-R conversion waits in m_pending until the bytes are read.
    class t_worddecoder {
    public:
        explicit t_worddecoder(std::string_view text)
            : m_text(text)
            , m_size(text.size())
            , m_live(text.size())
        {
            m_live.Fill(m_size);
            for (std::size_t p = 0; p < m_size; ++p) {
                if (kStarts[static_cast<unsigned char>(m_text[p])])
                    PatternsAt(m_text.data() + p, m_size - p, [&](std::size_t k) { Mark(k, p); });
            }
            for (std::size_t p = 0; p < m_size; ++p)
                MarkActivity(m_text.data() + p, m_size - p, p);
        }

        std::string Run()
        {
            for (;;) {
                std::size_t row = 0;
                while (row < kRowCount && (m_sets[row] == nullptr || m_sets[row]->Empty()))
                    ++row;
                if (row == kRowCount)
                    break;
                DecodeWord(row, m_sets[row]->Next(0));
            }
            std::string out;
            out.reserve(m_size);
            m_live.ForEach([&](std::size_t p) { out.push_back(Settle(p)); });
            return out;
        }

    private:
        [[nodiscard]] std::size_t NextLive(std::size_t p) const
        {
            return p + 1 >= m_size ? kNone : m_live.Next(p + 1);
        }
        [[nodiscard]] std::size_t PrevLive(std::size_t p) const
        {
            return p == 0 ? kNone : m_live.Prev(p - 1);
        }

        void Mark(std::size_t pattern, std::size_t p)
        {
            if (m_sets[pattern] == nullptr)
                m_sets[pattern] = std::make_unique<t_posset>(m_size);
            m_sets[pattern]->Set(p);
        }

        [[nodiscard]] std::size_t Find(std::size_t pattern, std::size_t from) const
        {
            return m_sets[pattern] == nullptr || from >= m_size ? kNone
                                                                : m_sets[pattern]->Next(from);
        }

        void Delete(std::size_t first, std::size_t last) { m_live.ClearRange(first, last); }

        void DecodeWord(std::size_t row, std::size_t at)
        {
            // The prefix, with an "=" right in front of it.
            std::size_t editStart = at;
            if (const std::size_t before = PrevLive(at); before != kNone && m_text[before] == '=')
                editStart = before;
            std::size_t last = at;
            for (std::size_t k = 1; k < kRows[row].prefix.size(); ++k)
                last = NextLive(last);
            const std::size_t payload = NextLive(last);
            Delete(editStart, last);
            std::size_t editEnd = last;

            // The terminator: the first "?=" before the next CR, else the first "?".
            const std::size_t lineEnd = payload == kNone ? kNone : Find(kCarriageReturn, payload);
            std::size_t term = payload == kNone ? kNone : Find(kQuestionEquals, payload);
            if (term != kNone && lineEnd != kNone && term > lineEnd)
                term = kNone;
            if (term == kNone && payload != kNone) {
                term = Find(kQuestion, payload);
                if (term != kNone && lineEnd != kNone && term > lineEnd)
                    term = kNone;
            }
            if (term == kNone && !(kRows[row].steps & kToEnd)) {
                Rescan(editStart, editEnd);
                return;
            }

            // The payload: the live bytes from its start up to the terminator
            // (or to the end of the text). A payload that runs to the end is
            // taken only up to the tail that its steps would leave as it is,
            // and two bytes into it (the reach of an escape): the steps
            // without a conversion, and KOI8-R (whose conversion of that tail
            // is left pending), stop at the tail without escapes and NUL; the
            // UTF-8 step at the tail that also lacks bytes from 0x80.
            if (term == kNone) {
                Rescan(editStart, editEnd);
                DecodeToEnd(row, payload);
                return;
            }
            m_positions.clear();
            m_bytes.clear();
            for (std::size_t p = payload; p != kNone && p != term; p = NextLive(p)) {
                m_positions.push_back(p);
                m_bytes.push_back(Settle(p));
            }
            const std::size_t decoded = m_bytes.empty()
                ? 0
                : DecodePayload(kRows[row].steps, m_bytes.data(), m_bytes.size());
            for (std::size_t k = 0; k < decoded; ++k)
                m_text[m_positions[k]] = m_bytes[k];
            if (decoded < m_positions.size())
                Delete(m_positions[decoded], m_positions.back());

            // The word ends two bytes after the terminator starts, and takes one
            // space with it when "=" follows that space.
            {
                std::size_t end = term;
                const std::size_t second = NextLive(term);
                if (second != kNone)
                    end = second;
                const std::size_t space = second == kNone ? kNone : NextLive(second);
                const std::size_t equals = space == kNone ? kNone : NextLive(space);
                if (equals != kNone && m_text[space] == ' ' && m_text[equals] == '=')
                    end = space;
                Delete(term, end);
                editEnd = end;
            }
            Rescan(editStart, editEnd);
        }

        // The payload of a row without terminator runs to the end of the text.
        // Its steps change only the active bytes (escapes, NUL, and for UTF-8
        // bytes from 0x80) and up to two bytes after each; everything else
        // they copy. So only the clusters of active bytes are decoded, each on
        // its own: a cluster ends with two inert bytes, which are ASCII, so no
        // escape and no UTF-8 sequence spans two clusters. The KOI8-R step,
        // which changes every byte from 0x80, is left pending for the whole
        // payload.
        void DecodeToEnd(std::size_t row, std::size_t payload)
        {
            const unsigned steps = kRows[row].steps;
            const std::size_t active = (steps & kUtf8) ? kActive : kHexActive;
            const unsigned clusterSteps = steps & ~(kKoi8r | kToEnd);
            std::size_t from = payload;
            while (from != kNone && from < m_size) {
                const std::size_t first = Find(active, from);
                if (first == kNone)
                    break;
                m_positions.clear();
                m_bytes.clear();
                std::size_t left = 0; // bytes still to take after the last active one
                for (std::size_t p = first; p != kNone; p = NextLive(p)) {
                    if (m_sets[active]->Has(p))
                        left = 2;
                    else if (left-- == 0)
                        break;
                    m_positions.push_back(p);
                    m_bytes.push_back(Settle(p));
                }
                const std::size_t decoded =
                    DecodePayload(clusterSteps, m_bytes.data(), m_bytes.size());
                for (std::size_t k = 0; k < decoded; ++k)
                    m_text[m_positions[k]] = m_bytes[k];
                const std::size_t last = m_positions.back();
                if (decoded < m_positions.size())
                    Delete(m_positions[decoded], last);
                Rescan(first, last);
                // Bytes that this cluster produced are not decoded again now.
                from = last + 1;
            }
            if ((steps & kKoi8r) && payload != kNone)
                m_pending.AddFrom(payload, m_size);
        }

        void MarkActivity(const char *bytes, std::size_t count, std::size_t p)
        {
            if (IsActive(bytes, count))
                Mark(kActive, p);
            if (IsHexActive(bytes, count))
                Mark(kHexActive, p);
        }

        // Searches again every start in [first, last] and the 15 live bytes in
        // front of first, over the text as it is now.
        void Rescan(std::size_t first, std::size_t last)
        {
            std::size_t from = first;
            for (std::size_t k = 0; k + 1 < kLongest; ++k) {
                const std::size_t p = PrevLive(from);
                if (p == kNone)
                    break;
                from = p;
            }
            for (auto &set : m_sets) {
                if (set != nullptr)
                    set->ClearRange(from, last);
            }
            m_positions.clear();
            m_bytes.clear();
            std::size_t starts = 0;
            std::size_t after = 0;
            for (std::size_t p = m_live.Next(from); p != kNone && after + 1 < kLongest;
                 p = NextLive(p)) {
                m_positions.push_back(p);
                m_bytes.push_back(m_text[p]);
                if (p <= last)
                    ++starts;
                else
                    ++after;
            }
            for (std::size_t k = 0; k < starts; ++k) {
                PatternsAt(m_bytes.data() + k, m_bytes.size() - k,
                    [&](std::size_t pattern) { Mark(pattern, m_positions[k]); });
                MarkActivity(m_bytes.data() + k, m_bytes.size() - k, m_positions[k]);
            }
        }

        // The byte at p with its pending conversions done. Only bytes that are
        // decoded or returned need this: the conversions map bytes from 0x80
        // to bytes from 0x80, which no pattern and no test here tells apart.
        char Settle(std::size_t p)
        {
            if (m_pending.Active()) {
                if (const std::int64_t k = m_pending.TakeAt(p); k != 0)
                    m_text[p] = Koi8rPower().Apply(m_text[p], static_cast<std::uint64_t>(k));
            }
            return m_text[p];
        }

        static const t_koi8rpower &Koi8rPower()
        {
            static const t_koi8rpower power;
            return power;
        }

        std::string m_text;
        std::size_t m_size;
        t_posset m_live;
        std::unique_ptr<t_posset> m_sets[kPatternCount];
        t_pendingkoi8r m_pending;
        std::vector<std::size_t> m_positions;
        std::vector<char> m_bytes;
    };

    // True when some prefix of the table occurs in the text.
    bool HasAnyPrefix(std::string_view text)
    {
        for (std::size_t p = 0; p < text.size(); ++p) {
            const char c = text[p];
            if (c == '\r' || !kStarts[static_cast<unsigned char>(c)])
                continue;
            bool any = false;
            PatternsAt(text.data() + p, text.size() - p,
                [&](std::size_t pattern) { any = any || pattern < kRowCount; });
            if (any)
                return true;
        }
        return false;
    }

} // namespace

std::string DecodeHeaderWords(std::string_view text)
{
    if (!HasAnyPrefix(text)) {
        std::string work(text);
        DecodeUnlabelled(work);
        return work;
    }
    return t_worddecoder(text).Run();
}

} // namespace quillet
