#include "text/html_to_text.h"

#include "platform/cp1251.h"
#include "text/text_helpers.h"

#include <array>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quillet {

namespace {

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

    int HexValue(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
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
                const int h = HexValue(c);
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

    // The fast path copies runs of bytes that the per-character rules would
    // each append unchanged to the current destination. A run ends at a byte
    // that needs the rules ("<", ">", "&", tab, line feed, carriage return;
    // inside a reference also a blank and ";"; inside a tag "&" is ordinary)
    // or at a space that follows a blank, which the rules skip.
    enum class t_runmode { Text, Tag, Entity };

    template <t_runmode Mode> constexpr bool IsStop(unsigned char c)
    {
        if (c == '<' || c == '>' || c == '\t' || c == '\n' || c == '\r')
            return true;
        if (Mode != t_runmode::Tag && c == '&')
            return true;
        return Mode == t_runmode::Entity && (c == ' ' || c == ';');
    }

#if defined(__SSE2__)
    [[gnu::always_inline]] inline __m128i Eq(__m128i v, char c)
    {
        return _mm_cmpeq_epi8(v, _mm_set1_epi8(c));
    }

    // Stop bits of 16 bytes, bit k for byte k; spaces gets the bits of the
    // spaces. before is 1 when the byte ahead of the block is a blank.
    template <t_runmode Mode>
    [[gnu::always_inline]] inline unsigned StopBits(__m128i v, unsigned before, unsigned &spaces)
    {
        // "<" and ">" differ only in bit 1. Every byte below 14 stops the
        // run: tab, line feed and carriage return must, and the other
        // control bytes are rare enough to take the per-character path.
        __m128i stop = Eq(_mm_or_si128(v, _mm_set1_epi8(2)), '>');
        stop = _mm_or_si128(stop, _mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(13)), v));
        if constexpr (Mode != t_runmode::Tag)
            stop = _mm_or_si128(stop, Eq(v, '&'));
        if constexpr (Mode == t_runmode::Entity)
            stop = _mm_or_si128(stop, _mm_or_si128(Eq(v, ' '), Eq(v, ';')));
        auto bits = static_cast<unsigned>(_mm_movemask_epi8(stop));
        spaces = static_cast<unsigned>(_mm_movemask_epi8(Eq(v, ' ')));
        if constexpr (Mode != t_runmode::Entity)
            bits |= spaces & ((spaces << 1) | before);
        return bits;
    }
#endif

    // The end of the run that starts at i; i itself when data[i] needs the
    // rules. prevBlank tells whether the last character taken was a blank.
    template <t_runmode Mode>
    std::size_t ScanRun(const char *data, std::size_t i, std::size_t n, bool prevBlank)
    {
#if defined(__SSE2__)
        unsigned before = prevBlank ? 1 : 0;
        while (i + 16 <= n) {
            unsigned spaces = 0;
            const unsigned bits = StopBits<Mode>(
                _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + i)), before, spaces);
            if (bits != 0)
                return i + static_cast<std::size_t>(__builtin_ctz(bits));
            before = spaces >> 15;
            i += 16;
        }
        if (i < n) {
            // The last bytes, padded with a byte that stops the run.
            alignas(16) char tail[16];
            std::memset(tail, '<', sizeof tail);
            std::memcpy(tail, data + i, n - i);
            unsigned spaces = 0;
            const unsigned bits = StopBits<Mode>(
                _mm_load_si128(reinterpret_cast<const __m128i *>(tail)), before, spaces);
            return i + static_cast<std::size_t>(__builtin_ctz(bits));
        }
        return i;
#else
        for (; i < n; ++i) {
            const auto c = static_cast<unsigned char>(data[i]);
            if (IsStop<Mode>(c) || (c == ' ' && prevBlank))
                break;
            prevBlank = c == ' ';
        }
        return i;
#endif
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

    // The kind of a lower-case tag name given packed (PackName) with its
    // length.
    t_tagkind Classify(std::uint64_t key, std::size_t length)
    {
        auto is = [key](std::string_view name) { return key == PackName(name); };
        switch (length) {
        case 1:
            return is("p") ? t_tagkind::LineBreak : t_tagkind::Other;
        case 2:
            if (is("li"))
                return t_tagkind::ListItem;
            if (is("br") || is("tr") || is("/p"))
                return t_tagkind::LineBreak;
            if (is("hr"))
                return t_tagkind::Rule;
            return is("/a") ? t_tagkind::EndAnchor : t_tagkind::Other;
        case 3:
            if (is("br/") || is("div"))
                return t_tagkind::LineBreak;
            return is("img") ? t_tagkind::Image : t_tagkind::Other;
        case 4:
            if (is("head"))
                return t_tagkind::Head;
            if (is("body"))
                return t_tagkind::EndHead;
            return is("text") ? t_tagkind::Text : t_tagkind::Other;
        case 5:
            if (is("/head"))
                return t_tagkind::EndHead;
            return is("title") || is("style") ? t_tagkind::Title : t_tagkind::Other;
        case 6:
            return is("script") ? t_tagkind::Script : t_tagkind::Other;
        case 7:
            return is("/script") ? t_tagkind::EndScript : t_tagkind::Other;
        default:
            return t_tagkind::Other;
        }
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

    std::string &PendingText(t_htmlstruct &s)
    {
        return s.pendingInOut ? s.out : s.pending;
    }

    // Appends to out what a tag adds; pending text stays behind it.
    inline void Emit(t_htmlstruct &s, std::string_view text)
    {
        if (s.pendingInOut && s.out.size() > s.pendingStart) {
            s.pending.assign(s.out, s.pendingStart);
            s.out.resize(s.pendingStart);
            s.pendingInOut = false;
        }
        s.out += text;
        if (s.pendingInOut)
            s.pendingStart = s.out.size();
    }

    // At "<" and at the end: pending text goes to out.
    void FlushPending(t_htmlstruct &s)
    {
        if (!s.pendingInOut) {
            s.out += s.pending;
            s.pending.clear();
            s.pendingInOut = true;
        }
        s.pendingStart = s.out.size();
    }

    const std::string kRuleText = "\r\n" + std::string(40, kEmDash) + "\r\n";

    // The kind of a tag from its text (without "<" and ">"): the name is the
    // text before the first blank, lower-cased. An anchor with attributes
    // sets the link target. The text is read in place, never copied.
    t_tagkind KindOfTagText(t_htmlstruct &s, std::string_view text)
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
        return Classify(key, blank);
    }

    // The effects of a tag of the given kind whose ">" is at position i (also
    // of a stray ">", which repeats the last tag). Returns the position to go
    // on with: i + 1, the start of the closing tag of a raw "text" block, or
    // npos to stop reading.
    std::size_t ApplyTag(t_htmlstruct &s, t_tagkind kind, std::string_view html, std::size_t i)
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
        if (i + 1 < html.size() && html[i + 1] != ' ')
            s.prev = ' ';
        return next;
    }

    // The ">" at position i ends a tag, or, when none is open, repeats the
    // last one. Only the kind of the last tag is kept: its name has no other
    // use after its ">".
    std::size_t EndOfTag(t_htmlstruct &s, t_tagkind &kind, std::string_view html, std::size_t i)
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
    return std::string(1, DecodeEntityChar(reference));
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
    return std::string(1, UnicodeToCp1251(static_cast<char32_t>(*value & 0xFFFFu)));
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
    t_htmlstruct s;
    t_tagkind kind = t_tagkind::Other; // the kind of the name in s.tag
    s.repeatBudget = html.size();
    s.out.reserve(html.size() + 64);
    const char *data = html.data();
    const std::size_t n = html.size();
    std::size_t i = 0;
    while (i < n) {
        // Fast path: a run of bytes that would each go to the same place.
        const bool prevBlank = s.prev == ' ';
        std::size_t runEnd;
        if (s.inTag)
            runEnd = ScanRun<t_runmode::Tag>(data, i, n, prevBlank);
        else if (s.inEntity)
            runEnd = ScanRun<t_runmode::Entity>(data, i, n, prevBlank);
        else
            runEnd = ScanRun<t_runmode::Text>(data, i, n, prevBlank);
        if (runEnd > i) {
            const std::string_view run(data + i, runEnd - i);
            if (s.inTag)
                s.tag += run;
            else if (s.inEntity)
                s.entity += run;
            else if (!s.dropText)
                PendingText(s) += run;
            s.prev = data[runEnd - 1];
            i = runEnd;
            if (i == n)
                break;
        }

        // One character by the full rules.
        char c = data[i];
        // ">" always ends a tag, open or not, reference or not.
        if (c == '>') {
            s.prev = '>';
            i = EndOfTag(s, kind, html, i);
            if (i == std::string::npos)
                break;
            continue;
        }
        // "<" outside a reference only starts a tag.
        if (c == '<' && !s.inEntity) {
            FlushPending(s);
            // A tag whose text holds no byte that needs the rules is taken
            // whole, read in place; otherwise its text so far is collected
            // and the rules go on at the byte that stopped the scan.
            const std::size_t end = ScanRun<t_runmode::Tag>(data, i + 1, n, false);
            if (end < n && data[end] == '>') {
                s.inTag = false;
                s.prev = '>';
                kind = KindOfTagText(s, std::string_view(data + i + 1, end - i - 1));
                i = ApplyTag(s, kind, html, end);
                if (i == std::string::npos)
                    break;
                continue;
            }
            s.inTag = true;
            s.tag.assign(data + i + 1, end - i - 1);
            s.prev = end > i + 1 ? data[end - 1] : '<';
            i = end;
            continue;
        }
        if (c == '\t' || c == '\n' || c == '\r')
            c = ' ';
        if (s.prev == ' ' && c == ' ') {
            // Skipping leaves prev a blank: the whole run of whitespace goes.
            ++i;
            while (
                i < n && (data[i] == ' ' || data[i] == '\t' || data[i] == '\n' || data[i] == '\r'))
                ++i;
            continue;
        }
        s.prev = c;
        if (!s.inTag) {
            if (c == '&') {
                s.inEntity = true;
            } else if (s.inEntity && (c == ' ' || c == ';' || c == '<')) {
                PendingText(s) += DecodeEntityChar(s.entity);
                s.entity.clear();
                s.inEntity = false;
                if (c == ';') {
                    ++i;
                    continue;
                }
            }
        }
        if (c == '<') {
            s.inTag = true;
            FlushPending(s);
            s.tag.clear();
        } else if (c == '>') {
            i = EndOfTag(s, kind, html, i);
            if (i == std::string::npos)
                break;
            continue;
        } else if (s.inEntity) {
            s.entity += c;
        } else if (s.inTag) {
            s.tag += c;
        } else if (!s.dropText) {
            PendingText(s) += c;
        }
        ++i;
        if (c == ' ') {
            // prev is now a blank: the whitespace that follows is skipped.
            while (
                i < n && (data[i] == ' ' || data[i] == '\t' || data[i] == '\n' || data[i] == '\r'))
                ++i;
        }
    }
    // A reference still open at the end is dropped.
    FlushPending(s);
    return std::move(s.out);
}

} // namespace quillet
