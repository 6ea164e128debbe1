#include "text/html_to_text.h"

#include "platform/cp1251.h"
#include "text/html_converter_state.h"
#include "text/html_scan_plain.h"
#include "text/text_helpers.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include "text/html_scan_vector.h"
#endif

namespace quillet {

namespace {

    using namespace html_internal;

    constexpr char kEmDash = '\x97';

    struct t_namedentity {
        std::string_view name;
        char value;
    };

    // Looked up in this order, by exact match of the lower-cased reference.
    constexpr t_namedentity kNamedEntities[] = {
        { "&nbsp", ' ' },
        { "&quot", '"' },
        { "&copy", '\xA9' },
        { "&reg", '\xAE' },
        { "&gt", '>' },
        { "&lt", '<' },
        { "&amp", '&' },
        { "&hellip", '\x85' },
        { "&laquo", '\xAB' },
        { "&raquo", '\xBB' },
        { "&ndash", '\x96' },
        { "&mdash", '\x97' },
        { "&sect", '\xA7' },
        { "&bull", '\x95' },
        { "&bdquo", '\x84' },
        { "&ldquo", '\x93' },
        { "&rdquo", '\x94' },
        { "&sup1", '?' },
        { "&sup2", '?' },
        { "&sup3", '?' },
        { "&sbquo", '\x82' },
        { "&lsquo", '\x91' },
        { "&rsquo", '\x92' },
        { "&lsaquo", '\x8B' },
        { "&rsaquo", '\x9B' },
        { "&euro", '\x88' },
        { "&pound", '?' },
        { "&yen", '?' },
        { "&cent", '?' },
        { "&permil", '\x89' },
        { "&deg", '\xB0' },
        { "&plusmn", '\xB1' },
        { "&times", '?' },
        { "&fnof", '?' },
        { "&micro", '\xB5' },
        { "&not", '\xAC' },
        { "&frasl", '?' },
        { "&frac14", '?' },
        { "&frac12", '?' },
        { "&frac34", '?' },
    };

    // A numeric reference is read from at most this many characters after
    // "&#", a hexadecimal one from at most this many digits after the "x".
    constexpr std::size_t kNumericLimit = 1024;
    constexpr std::size_t kHexLimit = 32;

    // Windows-1251 lower case, as a table for the per-byte loops.
    const std::array<char, 256> kLower = [] {
        std::array<char, 256> t {};
        for (unsigned b = 0; b < 256; ++b)
            t[b] = static_cast<char>(LowerChar1251(static_cast<unsigned char>(b)));
        return t;
    }();

    char Lower(char c)
    {
        return kLower[static_cast<unsigned char>(c)];
    }

    // The tags that have an effect; every other name has none.
    enum class t_tagkind {
        Other,
        Script,
        EndScript,
        Head,
        EndHead, // "/head" and "body"
        ListItem,
        LineBreak, // "br", "br/", "tr", "p", "/p", "div"
        Rule,
        Image,
        EndAnchor,
        Text,
        Title, // "title" and "style": the text after them is dropped
    };

    bool IsDigit(char c)
    {
        return c >= '0' && c <= '9';
    }

    // An optional sign and decimal digits within the 32-bit range, or "$" and
    // hexadecimal digits up to 0xFFFFFFFF; nothing else.
    std::optional<std::uint32_t> ReadReferenceNumber(std::string_view t)
    {
        if (!t.empty() && t[0] == '$') {
            t.remove_prefix(1);
            if (t.empty())
                return std::nullopt;
            std::uint64_t value = 0;
            for (char c : t) {
                const int h = HexDigitValue(static_cast<unsigned char>(c));
                if (h < 0)
                    return std::nullopt;
                value = value * 16 + static_cast<unsigned>(h);
                if (value > 0xFFFFFFFFu)
                    return std::nullopt;
            }
            return static_cast<std::uint32_t>(value);
        }
        bool negative = false;
        if (!t.empty() && (t[0] == '+' || t[0] == '-')) {
            negative = t[0] == '-';
            t.remove_prefix(1);
        }
        if (t.empty())
            return std::nullopt;
        std::int64_t value = 0;
        for (char c : t) {
            if (!IsDigit(c))
                return std::nullopt;
            value = value * 10 + (c - '0');
            if (value > 0x80000000LL)
                return std::nullopt;
        }
        if (negative)
            value = -value;
        if (value > 0x7FFFFFFFLL)
            return std::nullopt;
        return static_cast<std::uint32_t>(static_cast<std::int32_t>(value));
    }

    template <t_simdlevel Scan>
    inline std::size_t CopyTextRun(
        const char *data, std::size_t i, std::size_t n, bool prevBlank, char *dst)
    {
#if defined(__SSE2__)
        if constexpr (Scan == t_simdlevel::Avx2)
            return CopyTextRunAvx2(data, i, n, prevBlank, dst);
        if constexpr (Scan == t_simdlevel::Sse2)
            return CopyTextRunSse2(data, i, n, prevBlank, dst);
#endif
        return CopyTextRunPlain(data, i, n, prevBlank, dst);
    }

    // The scanner of one conversion.
    template <t_simdlevel Scan, t_runmode Mode>
    inline std::size_t ScanRun(const char *data, std::size_t i, std::size_t n, bool prevBlank)
    {
#if defined(__SSE2__)
        if constexpr (Scan == t_simdlevel::Avx2)
            return ScanRunAvx2<Mode>(data, i, n, prevBlank);
        if constexpr (Scan == t_simdlevel::Sse2)
            return ScanRunSse2<Mode>(data, i, n, prevBlank);
#endif
        return ScanRunPlain<Mode>(data, i, n, prevBlank);
    }

    // Names of up to eight bytes are compared packed into one number, the
    // first byte in the low byte, together with their length.
    constexpr std::size_t kPackedLength = 8;
    constexpr std::uint64_t PackName(std::string_view name)
    {
        std::uint64_t key = 0;
        for (std::size_t k = name.size(); k-- > 0;)
            key = (key << 8) | static_cast<unsigned char>(name[k]);
        return key;
    }

    struct t_entitykeys {
        std::uint64_t key[std::size(kNamedEntities)];
    };
    constexpr t_entitykeys kEntityKeys = [] {
        t_entitykeys t {};
        for (std::size_t k = 0; k < std::size(kNamedEntities); ++k)
            t.key[k] = PackName(kNamedEntities[k].name);
        return t;
    }();

    // The names that have an effect.
    struct t_tagname {
        std::string_view name;
        t_tagkind kind;
    };
    constexpr t_tagname kTagNames[] = {
        { "p", t_tagkind::LineBreak },
        { "li", t_tagkind::ListItem },
        { "br", t_tagkind::LineBreak },
        { "tr", t_tagkind::LineBreak },
        { "/p", t_tagkind::LineBreak },
        { "hr", t_tagkind::Rule },
        { "/a", t_tagkind::EndAnchor },
        { "br/", t_tagkind::LineBreak },
        { "div", t_tagkind::LineBreak },
        { "img", t_tagkind::Image },
        { "head", t_tagkind::Head },
        { "body", t_tagkind::EndHead },
        { "text", t_tagkind::Text },
        { "/head", t_tagkind::EndHead },
        { "title", t_tagkind::Title },
        { "style", t_tagkind::Title },
        { "script", t_tagkind::Script },
        { "/script", t_tagkind::EndScript },
    };

    // A name of fewer than eight bytes as one number: its bytes packed
    // (PackName) and its length in the top byte, so that names with NUL
    // bytes stay apart from shorter ones.
    constexpr std::uint64_t NameKey(std::uint64_t packed, std::size_t length)
    {
        return packed | (std::uint64_t(length) << 56);
    }

    // The names are found in a table of 64 slots indexed by the top bits of
    // the key times a multiplier chosen so that no two names share a slot.
    constexpr unsigned kNameHashShift = 64 - 6;
    struct t_nametable {
        std::uint64_t multiplier = 0;
        std::uint64_t key[64] {}; // empty slots hold 0, the empty name
        t_tagkind kind[64] {};
    };
    constexpr t_nametable kNameTable = [] {
        t_nametable t {};
        for (std::uint64_t m = 0x9E3779B97F4A7C15u;; m += 2) {
            t = t_nametable {};
            t.multiplier = m;
            bool clash = false;
            for (const t_tagname &entry : kTagNames) {
                const std::uint64_t key = NameKey(PackName(entry.name), entry.name.size());
                const std::size_t slot = (key * m) >> kNameHashShift;
                if (t.key[slot] != 0) {
                    clash = true;
                    break;
                }
                t.key[slot] = key;
                t.kind[slot] = entry.kind;
            }
            if (!clash)
                return t;
        }
    }();

    // The kind of a lower-case name given as NameKey.
    [[gnu::always_inline]] inline t_tagkind Classify(std::uint64_t key)
    {
        const std::size_t slot = (key * kNameTable.multiplier) >> kNameHashShift;
        return kNameTable.key[slot] == key ? kNameTable.kind[slot] : t_tagkind::Other;
    }

    // The character of a reference given with its "&" (see DecodeEntity).
    char DecodeEntityChar(std::string_view reference)
    {
        if (reference.size() <= kPackedLength) {
            std::uint64_t key = 0;
            for (std::size_t k = reference.size(); k-- > 0;)
                key = (key << 8) | static_cast<unsigned char>(Lower(reference[k]));
            for (std::size_t k = 0; k < std::size(kNamedEntities); ++k) {
                if (kEntityKeys.key[k] == key && reference.size() == kNamedEntities[k].name.size())
                    return kNamedEntities[k].value;
            }
        }
        if (reference.size() >= 2 && reference[0] == '&' && reference[1] == '#')
            return DecodeNumericEntity(reference.substr(2, kNumericLimit))[0];
        return '?';
    }

    // ExtractHref into a string whose buffer is reused.
    void ExtractHrefInto(std::string_view tagText, std::string &value)
    {
        value.clear();
        const std::size_t size = tagText.size();
        auto matchesAt = [tagText, size](std::size_t k, std::string_view lowerPattern) {
            if (size - k < lowerPattern.size())
                return false;
            for (std::size_t j = 0; j < lowerPattern.size(); ++j) {
                if (Lower(tagText[k + j]) != lowerPattern[j])
                    return false;
            }
            return true;
        };
        // The first "href=" in any letter case.
        std::size_t href = 0;
        for (; href + 5 <= size; ++href) {
            const char c = tagText[href];
            if ((c == 'h' || c == 'H') && matchesAt(href, "href="))
                break;
        }
        if (href + 5 >= size)
            return;

        std::size_t start = href + 5;
        const bool quoted = tagText[start] == '"';
        if (quoted)
            ++start;
        const char end = quoted ? '"' : ' ';
        const char *base = tagText.data();
        std::size_t stop = size;
        for (const char c : { '>', end }) {
            if (const void *at = std::memchr(base + start, c, stop - start))
                stop = static_cast<std::size_t>(static_cast<const char *>(at) - base);
        }

        // Copied in its own letter case, "&amp;" read as "&".
        std::size_t copied = start;
        for (std::size_t k = start; k + 5 <= stop;) {
            const void *amp = std::memchr(base + k, '&', stop - k);
            if (amp == nullptr)
                break;
            k = static_cast<std::size_t>(static_cast<const char *>(amp) - base);
            if (k + 5 <= stop && matchesAt(k, "&amp;")) {
                value.append(tagText, copied, k + 1 - copied);
                copied = k + 5;
            }
            k += 1;
        }
        value.append(tagText, copied, stop - copied);

        // Blanks and control characters are not part of a target.
        std::size_t first = 0;
        std::size_t last = value.size();
        while (first < last && static_cast<unsigned char>(value[first]) <= ' ')
            ++first;
        while (last > first && static_cast<unsigned char>(value[last - 1]) <= ' ')
            --last;
        value.erase(last);
        value.erase(0, first);
    }

    // out is written through its buffer: its first outSize bytes are the
    // result, and room is made in steps, so that a run can be stored a whole
    // vector block at a time. kSlack bytes stay free beyond any run taken.
    constexpr std::size_t kSlack = 64;
    constexpr std::size_t kRoomStep = 1 << 14;

    // A pointer to at least need + kSlack free bytes at the end of out.
    [[gnu::always_inline]] inline char *OutRoom(t_htmlconverterstate &s, std::size_t need)
    {
        if (s.out.size() - s.outSize < need + kSlack) [[unlikely]]
            s.out.resize(s.outSize + need + kSlack + kRoomStep);
        return s.out.data() + s.outSize;
    }

    [[gnu::always_inline]] inline void OutAppend(
        t_htmlconverterstate &s, const char *text, std::size_t size)
    {
        std::memcpy(OutRoom(s, size), text, size);
        s.outSize += size;
    }

    // Text for pending: at the end of out or in pending itself.
    [[gnu::always_inline]] inline void AppendPending(
        t_htmlconverterstate &s, const char *text, std::size_t size)
    {
        if (s.pendingInOut)
            OutAppend(s, text, size);
        else
            s.pending.append(text, size);
    }

    // Appends to out what a tag adds; pending text stays behind it.
    inline void Emit(t_htmlconverterstate &s, std::string_view text)
    {
        if (s.pendingInOut && s.outSize > s.pendingStart) {
            s.pending.assign(s.out.data() + s.pendingStart, s.outSize - s.pendingStart);
            s.outSize = s.pendingStart;
            s.pendingInOut = false;
        }
        OutAppend(s, text.data(), text.size());
        if (s.pendingInOut)
            s.pendingStart = s.outSize;
    }

    // At "<" and at the end: pending text goes to out.
    [[gnu::always_inline]] inline void FlushPending(t_htmlconverterstate &s)
    {
        if (!s.pendingInOut) [[unlikely]] {
            OutAppend(s, s.pending.data(), s.pending.size());
            s.pending.clear();
            s.pendingInOut = true;
        }
        s.pendingStart = s.outSize;
    }

    const std::string kRuleText = "\r\n" + std::string(40, kEmDash) + "\r\n";

    // The kind of a tag from its text (without "<" and ">"): the name is the
    // text before the first blank, lower-cased. An anchor with attributes
    // sets the link target. The text is read in place, never copied.
    t_tagkind KindOfTagText(t_htmlconverterstate &s, std::string_view text)
    {
        const char *p = text.data();
        const std::size_t size = text.size();
        const void *at = size != 0 ? std::memchr(p, ' ', size) : nullptr;
        const std::size_t blank =
            at != nullptr ? static_cast<std::size_t>(static_cast<const char *>(at) - p) : size;
        if (blank >= kPackedLength)
            return t_tagkind::Other;
        std::uint64_t key = 0;
        for (std::size_t k = blank; k-- > 0;)
            key = (key << 8) | static_cast<unsigned char>(Lower(p[k]));
        if (blank == 1 && key == 'a' && blank < size) {
            ExtractHrefInto(text, s.link);
            s.linkShown = false;
        }
        return Classify(NameKey(key, blank));
    }

    // KindOfTagText for the text [p, end) of a tag that holds no ">" and
    // is followed by one, with eight bytes readable at p: the name is found
    // and lower-cased eight bytes at once when it is ASCII.
    [[gnu::always_inline]] inline t_tagkind KindOfTagAt(
        t_htmlconverterstate &s, const char *p, const char *end)
    {
        constexpr std::uint64_t kOnes = 0x0101010101010101u;
        constexpr std::uint64_t kHigh = 0x8080808080808080u;
        std::uint64_t w;
        std::memcpy(&w, p, sizeof w);
        if constexpr (std::endian::native != std::endian::little)
            return KindOfTagText(s, std::string_view(p, static_cast<std::size_t>(end - p)));
        // The lowest zero byte of x is marked exactly; marks above it may be
        // wrong, which does not matter.
        auto zeroBytes = [](std::uint64_t x) { return (x - kOnes) & ~x & kHigh; };
        // The name ends at the first blank or at the ">".
        const std::uint64_t stops = zeroBytes(w ^ (kOnes * ' ')) | zeroBytes(w ^ (kOnes * '>'));
        if (stops == 0)
            return t_tagkind::Other; // eight bytes or more
        const auto length = static_cast<std::size_t>(__builtin_ctzll(stops) / 8);
        const std::uint64_t name = w & ((std::uint64_t(1) << (8 * length)) - 1);
        if ((name & kHigh) != 0)
            return KindOfTagText(s, std::string_view(p, static_cast<std::size_t>(end - p)));
        // ASCII capitals get bit 5: a byte b below 0x80 has b + 0x3F >= 0x80
        // from "A" on and b + 0x25 >= 0x80 from "[" on, without carries.
        const std::uint64_t upper = (name + kOnes * 0x3F) & ~(name + kOnes * 0x25) & kHigh;
        const std::uint64_t key = NameKey(name | (upper >> 2), length);
        if (key == NameKey('a', 1) && p + 1 < end) [[unlikely]] {
            ExtractHrefInto(std::string_view(p, static_cast<std::size_t>(end - p)), s.link);
            s.linkShown = false;
        }
        return Classify(key);
    }

    // The first position from i on that holds no blank, tab, line feed or
    // carriage return.
    [[gnu::always_inline]] inline std::size_t SkipWhite(
        const char *data, std::size_t i, std::size_t n)
    {
        while (i < n && (data[i] == ' ' || data[i] == '\t' || data[i] == '\n' || data[i] == '\r'))
            ++i;
        return i;
    }

    // The effects of a tag of the given kind whose ">" is at position i (also
    // of a stray ">", which repeats the last tag). Returns the position to go
    // on with: i + 1, the start of the closing tag of a raw "text" block, or
    // npos to stop reading.
    std::size_t ApplyTag(
        t_htmlconverterstate &s, t_tagkind kind, std::string_view html, std::size_t i)
    {
        std::size_t next = i + 1;
        switch (kind) {
        case t_tagkind::Script:
            s.inScript = true;
            break;
        case t_tagkind::EndScript:
            s.inScript = false;
            break;
        case t_tagkind::Head:
            s.inHead = true;
            break;
        case t_tagkind::EndHead:
            s.inHead = false;
            break;
        case t_tagkind::ListItem:
            Emit(s, "\r\n\x95 ");
            break;
        case t_tagkind::LineBreak:
            Emit(s, "\r\n");
            break;
        case t_tagkind::Rule:
            Emit(s, kRuleText);
            break;
        case t_tagkind::Image:
            Emit(s, " [IMAGE] ");
            s.link.clear();
            break;
        case t_tagkind::EndAnchor:
            if (!s.link.empty()) {
                bool show = true;
                if (s.linkShown) {
                    show = s.link.size() <= s.repeatBudget;
                    if (show)
                        s.repeatBudget -= s.link.size();
                }
                if (show) {
                    Emit(s, "\r");
                    Emit(s, s.link);
                    Emit(s, "\r");
                    s.linkShown = true;
                }
            }
            break;
        case t_tagkind::Text: {
            const std::optional<std::size_t> close = FindClosingTag(html, i, html.size(), "/text");
            if (!close)
                return std::string::npos;
            Emit(s, html.substr(i + 1, *close - i - 1));
            next = *close;
            break;
        }
        case t_tagkind::Title:
        case t_tagkind::Other:
            break;
        }
        s.dropText = s.inScript || s.inHead || kind == t_tagkind::Title;

        // Whitespace right after ">" is dropped when it starts with a tab, line
        // feed or carriage return; a single leading blank survives.
        if (i + 1 < html.size() && html[i + 1] != ' ') {
            s.prev = ' ';
            // With prev a blank the rules skip all the whitespace that
            // follows; it is skipped here in one go.
            if (next == i + 1)
                next = SkipWhite(html.data(), next, html.size());
        }
        return next;
    }

    // The ">" at position i ends a tag, or, when none is open, repeats the
    // last one. Only the kind of the last tag is kept: its name has no other
    // use after its ">".
    std::size_t EndOfTag(
        t_htmlconverterstate &s, t_tagkind &kind, std::string_view html, std::size_t i)
    {
        if (s.inTag) {
            s.inTag = false;
            kind = KindOfTagText(s, s.tag);
        }
        return ApplyTag(s, kind, html, i);
    }

} // namespace

std::string DecodeEntity(std::string_view reference)
{
    return { DecodeEntityChar(reference) };
}

std::string DecodeNumericEntity(std::string_view text)
{
    std::string number;
    if (!text.empty() && Lower(text[0]) == 'x') {
        number = "$";
        number += text.substr(1, kHexLimit);
    } else {
        number = text;
    }
    const std::optional<std::uint32_t> value = ReadReferenceNumber(number);
    if (!value)
        return "?";
    return { UnicodeToCp1251(static_cast<char32_t>(*value & 0xFFFFu)) };
}

std::string ExtractHref(std::string_view tagText)
{
    std::string value;
    ExtractHrefInto(tagText, value);
    return value;
}

std::optional<std::size_t> FindClosingTag(
    std::string_view html, std::size_t from, std::size_t to, std::string_view tagName)
{
    if (to > html.size())
        to = html.size();
    auto isBlank = [](char c) { return c == ' ' || c == '\n' || c == '\r'; };
    bool inTag = false;
    std::size_t open = 0;
    for (std::size_t k = from; k < to; ++k) {
        const char c = html[k];
        if (c == '<') {
            inTag = true;
            open = k;
        } else if (c == '>' && inTag) {
            inTag = false;
            // The name is the collected text [open + 1, k) up to its first
            // blank; compare only as far as tagName reaches.
            const std::size_t textStart = open + 1;
            const std::size_t textLength = k - textStart;
            if (tagName.size() > textLength)
                continue;
            bool same = true;
            for (std::size_t j = 0; j < tagName.size() && same; ++j) {
                const char t = html[textStart + j];
                same = !isBlank(t) && Lower(t) == Lower(tagName[j]);
            }
            if (same && (tagName.size() == textLength || isBlank(html[textStart + tagName.size()])))
                return open;
        }
    }
    return std::nullopt;
}

std::string HtmlToText(std::string_view html)
{
    return HtmlToText(html, BestSimdLevel());
}

namespace {

    // The conversion with one scanner; the vector scanners are meant to be
    // inlined into it (see ConvertAvx2).
    // The fast path: the run of bytes from i that would each go to the same
    // place, taken at once; returns where it ends.
    template <t_simdlevel Scan>
    [[gnu::always_inline]] inline std::size_t TakeRun(
        t_htmlconverterstate &s, const char *data, std::size_t i, std::size_t n)
    {
        const bool prevBlank = s.prev == ' ';
        std::size_t runEnd;
        if (!s.inTag && !s.inEntity && !s.dropText && s.pendingInOut) {
            // The usual case: text that goes straight to the end of out.
            runEnd = CopyTextRun<Scan>(data, i, n, prevBlank, OutRoom(s, kRunRoom));
            s.outSize += runEnd - i;
        } else if (s.inTag) {
            runEnd = ScanRun<Scan, t_runmode::Tag>(data, i, n, prevBlank);
            s.tag.append(data + i, runEnd - i);
        } else if (s.inEntity) {
            runEnd = ScanRun<Scan, t_runmode::Entity>(data, i, n, prevBlank);
            s.entity.append(data + i, runEnd - i);
        } else {
            runEnd = ScanRun<Scan, t_runmode::Text>(data, i, n, prevBlank);
            if (!s.dropText)
                AppendPending(s, data + i, runEnd - i);
        }
        if (runEnd > i)
            s.prev = data[runEnd - 1];
        return runEnd;
    }

    // The "<" at i, outside a reference, starts a tag; returns where the
    // conversion goes on (npos: at the end).
    template <t_simdlevel Scan>
    [[gnu::always_inline]] inline std::size_t OpenTag(
        t_htmlconverterstate &s, t_tagkind &kind, std::string_view html, std::size_t i)
    {
        const char *data = html.data();
        const std::size_t n = html.size();
        FlushPending(s);
        // A tag whose text holds no byte that needs the rules is taken whole,
        // read in place; otherwise its text so far is collected and the rules
        // go on at the byte that stopped the scan.
        const std::size_t end = ScanRun<Scan, t_runmode::Tag>(data, i + 1, n, false);
        if (end < n && data[end] == '>') {
            s.inTag = false;
            s.prev = '>';
            kind = end + 8 <= n ? KindOfTagAt(s, data + i + 1, data + end)
                                : KindOfTagText(s, std::string_view(data + i + 1, end - i - 1));
            if (kind == t_tagkind::Other) {
                // ApplyTag of a tag without effect.
                s.dropText = s.inScript || s.inHead;
                i = end + 1;
                if (i < n && data[i] != ' ') {
                    s.prev = ' ';
                    // The line break and indentation after a tag go here
                    // rather than one step of the loop each.
                    i = SkipWhite(data, i, n);
                }
                return i;
            }
            return ApplyTag(s, kind, html, end);
        }
        s.inTag = true;
        s.tag.assign(data + i + 1, end - i - 1);
        s.prev = end > i + 1 ? data[end - 1] : '<';
        return end;
    }

    [[gnu::always_inline]] inline bool IsWhite(char c)
    {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r';
    }

    // One character at i by the full rules (not a ">", nor a "<" that opens
    // a tag); returns where the conversion goes on (npos: at the end).
    [[gnu::always_inline]] inline std::size_t CharacterStep(
        t_htmlconverterstate &s, t_tagkind &kind, std::string_view html, std::size_t i)
    {
        const char *data = html.data();
        const std::size_t n = html.size();
        char c = data[i];
        if (c == '\t' || c == '\n' || c == '\r')
            c = ' ';
        if (s.prev == ' ' && c == ' ') {
            // Skipping leaves prev a blank: the whole run of whitespace goes.
            ++i;
            while (i < n && IsWhite(data[i]))
                ++i;
            return i;
        }
        s.prev = c;
        if (!s.inTag) {
            if (c == '&') {
                s.inEntity = true;
            } else if (s.inEntity && (c == ' ' || c == ';' || c == '<')) {
                const char decoded = DecodeEntityChar(s.entity);
                AppendPending(s, &decoded, 1);
                s.entity.clear();
                s.inEntity = false;
                if (c == ';')
                    return i + 1;
            }
        }
        if (c == '<') {
            s.inTag = true;
            FlushPending(s);
            s.tag.clear();
        } else if (c == '>') {
            return EndOfTag(s, kind, html, i);
        } else if (s.inEntity) {
            s.entity += c;
        } else if (s.inTag) {
            s.tag += c;
        } else if (!s.dropText) {
            AppendPending(s, &c, 1);
        }
        ++i;
        if (c == ' ') {
            // prev is now a blank: the whitespace that follows is skipped.
            while (i < n && IsWhite(data[i]))
                ++i;
        }
        return i;
    }

    template <t_simdlevel Scan> std::string Convert(std::string_view html)
    {
        t_htmlconverterstate s;
        t_tagkind kind = t_tagkind::Other; // the kind of the last tag
        s.repeatBudget = html.size();
        s.out.reserve(html.size() + kSlack + kRoomStep);
        const std::size_t n = html.size();
        std::size_t i = 0;
        while (i < n) {
            i = TakeRun<Scan>(s, html.data(), i, n);
            if (i == n)
                break;
            const char c = html[i];
            if (c == '>') {
                // ">" always ends a tag, open or not, reference or not.
                s.prev = '>';
                i = EndOfTag(s, kind, html, i);
            } else if (c == '<' && !s.inEntity) {
                // "<" outside a reference only starts a tag.
                i = OpenTag<Scan>(s, kind, html, i);
            } else {
                i = CharacterStep(s, kind, html, i);
            }
            if (i == std::string::npos)
                break;
        }
        // A reference still open at the end is dropped.
        FlushPending(s);
        s.out.resize(s.outSize);
        return std::move(s.out);
    }

    __attribute__((flatten)) std::string ConvertPlain(std::string_view html)
    {
        return Convert<t_simdlevel::Plain>(html);
    }

#if defined(__SSE2__)
    // flatten inlines the scanners and the rest of the conversion into one
    // loop; the AVX2 scanners may be inlined only here, where AVX2 code may
    // run.
    __attribute__((target("avx2"), flatten)) std::string ConvertAvx2(std::string_view html)
    {
        return Convert<t_simdlevel::Avx2>(html);
    }

    __attribute__((flatten)) std::string ConvertSse2(std::string_view html)
    {
        return Convert<t_simdlevel::Sse2>(html);
    }
#endif

} // namespace

std::string HtmlToText(std::string_view html, t_simdlevel level)
{
    if (!SimdLevelAvailable(level))
        level = t_simdlevel::Plain;
    level = SimdLevelAtMost(level, t_simdlevel::Avx2);
#if defined(__SSE2__)
    if (level == t_simdlevel::Avx2)
        return ConvertAvx2(html);
    if (level == t_simdlevel::Sse2 || level == t_simdlevel::Ssse3)
        return ConvertSse2(html);
#endif
    return ConvertPlain(html);
}

} // namespace quillet
