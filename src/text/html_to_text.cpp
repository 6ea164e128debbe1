#include "text/html_to_text.h"

#include "platform/cp1251.h"
#include "text/text_helpers.h"

#include <array>
#include <cstdint>

namespace quillet {

namespace {

    constexpr char kBullet = '\x95';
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

    std::string Lower(std::string_view s)
    {
        std::string r(s);
        for (char &c : r)
            c = LowerChar1251(c);
        return r;
    }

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

    // Character classes of the fast path: ordinary bytes are copied in runs, a
    // space joins a run when it follows a byte that is not a blank, anything
    // else takes the character-by-character path.
    enum : unsigned char { kOrdinary = 0, kSpecial = 1, kSpace = 2 };
    using t_classes = std::array<unsigned char, 256>;

    constexpr t_classes MakeClasses(std::string_view special, bool spaceJoins)
    {
        t_classes t {};
        for (char c : special)
            t[static_cast<unsigned char>(c)] = kSpecial;
        t[' '] = spaceJoins ? kSpace : kSpecial;
        return t;
    }

    // Text: "<", ">", "&" and the mapped whitespace. Inside a reference a
    // blank and ";" end it too. Inside a tag "&" is an ordinary byte.
    constexpr t_classes kTextClasses = MakeClasses("<>&\t\n\r", true);
    constexpr t_classes kEntityClasses = MakeClasses("<>&;\t\n\r", false);
    constexpr t_classes kTagClasses = MakeClasses("<>\t\n\r", true);

    // Runs of bytes that the per-character rules would each append unchanged
    // to the current destination; returns the end of the run.
    std::size_t ScanRun(
        const char *data, std::size_t i, std::size_t n, const t_classes &classes, bool prevBlank)
    {
        while (i < n) {
            const unsigned char k = classes[static_cast<unsigned char>(data[i])];
            if (k == kOrdinary) {
                prevBlank = false;
            } else if (k == kSpace && !prevBlank) {
                prevBlank = true;
            } else {
                break;
            }
            ++i;
        }
        return i;
    }

    void UpdateDropText(t_htmlstruct &s)
    {
        s.dropText = s.inScript || s.inHead || s.tag == "title" || s.tag == "style";
    }

    // The ">" at position i ends a tag (or, when none is open, repeats the
    // last one). Returns the position to go on with: i + 1, the start of the
    // closing tag of a raw "text" block, or npos to stop reading.
    std::size_t EndOfTag(t_htmlstruct &s, std::string_view html, std::size_t i)
    {
        if (s.inTag) {
            s.inTag = false;
            const std::size_t blank = s.tag.find(' ');
            if (blank != std::string::npos) {
                std::string name = Lower(std::string_view(s.tag).substr(0, blank));
                if (name == "a") {
                    s.link = ExtractHref(s.tag);
                    s.linkShown = false;
                }
                s.tag = std::move(name);
            } else {
                for (char &c : s.tag)
                    c = LowerChar1251(c);
            }
        }
        // Outside a tag, tag already holds a lower-case name without blanks,
        // which the steps above would leave as it is.

        const std::string &t = s.tag;
        std::size_t next = i + 1;
        if (t == "script") {
            s.inScript = true;
        } else if (t == "/script") {
            s.inScript = false;
        } else if (t == "head") {
            s.inHead = true;
        } else if (t == "/head" || t == "body") {
            s.inHead = false;
        } else if (t == "li") {
            s.out += "\r\n";
            s.out += kBullet;
            s.out += ' ';
        } else if (t == "br" || t == "br/" || t == "tr" || t == "p" || t == "/p" || t == "div") {
            s.out += "\r\n";
        } else if (t == "hr") {
            s.out += "\r\n";
            s.out.append(40, kEmDash);
            s.out += "\r\n";
        } else if (t == "img") {
            s.out += " [IMAGE] ";
            s.link.clear();
        } else if (t == "/a" && !s.link.empty()) {
            bool show = true;
            if (s.linkShown) {
                show = s.link.size() <= s.repeatBudget;
                if (show)
                    s.repeatBudget -= s.link.size();
            }
            if (show) {
                s.out += '\r';
                s.out += s.link;
                s.out += '\r';
                s.linkShown = true;
            }
        } else if (t == "text") {
            const std::optional<std::size_t> close = FindClosingTag(html, i, html.size(), "/text");
            if (!close)
                return std::string::npos;
            s.out.append(html.substr(i + 1, *close - i - 1));
            next = *close;
        }
        UpdateDropText(s);

        // Whitespace right after ">" is dropped when it starts with a tab, line
        // feed or carriage return; a single leading blank survives.
        if (i + 1 < html.size() && html[i + 1] != ' ')
            s.prev = ' ';
        return next;
    }

} // namespace

std::string DecodeEntity(std::string_view reference)
{
    // No named reference is longer than a few bytes, and a numeric one is
    // read from its first characters only.
    const std::string lower = Lower(reference.substr(0, 2 + kNumericLimit));
    if (lower.size() == reference.size()) {
        for (const t_namedentity &e : kNamedEntities) {
            if (lower == e.name)
                return std::string(1, e.value);
        }
    }
    if (lower.size() >= 2 && lower[0] == '&' && lower[1] == '#')
        return DecodeNumericEntity(std::string_view(lower).substr(2, kNumericLimit));
    return "?";
}

std::string DecodeNumericEntity(std::string_view text)
{
    std::string number;
    if (!text.empty() && LowerChar1251(text[0]) == 'x') {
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
    const std::string lower = Lower(tagText);
    const std::size_t href = lower.find("href=");
    if (href == std::string::npos || href + 5 >= tagText.size())
        return {};
    std::size_t start = href + 5;
    std::size_t stop;
    if (tagText[start] == '"') {
        ++start;
        stop = tagText.find_first_of("\">", start);
    } else {
        stop = tagText.find_first_of(" >", start);
    }
    if (stop == std::string_view::npos)
        stop = tagText.size();

    std::string value;
    value.reserve(stop - start);
    for (std::size_t k = start; k < stop;) {
        if (tagText[k] == '&' && std::string_view(lower).substr(k, 5) == "&amp;" && k + 5 <= stop) {
            value += '&';
            k += 5;
        } else {
            value += tagText[k++];
        }
    }

    // Blanks and control characters are not part of a target.
    std::size_t first = 0;
    std::size_t last = value.size();
    while (first < last && static_cast<unsigned char>(value[first]) <= ' ')
        ++first;
    while (last > first && static_cast<unsigned char>(value[last - 1]) <= ' ')
        --last;
    return value.substr(first, last - first);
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
                same = !isBlank(t) && LowerChar1251(t) == LowerChar1251(tagName[j]);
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
    s.repeatBudget = html.size();
    s.out.reserve(html.size() / 2 + 16);
    const char *data = html.data();
    const std::size_t n = html.size();
    std::size_t i = 0;
    while (i < n) {
        // Fast path: a run of bytes that would each go to the same place.
        const t_classes &classes =
            s.inEntity ? kEntityClasses : (s.inTag ? kTagClasses : kTextClasses);
        const std::size_t runEnd = ScanRun(data, i, n, classes, s.prev == ' ');
        if (runEnd > i) {
            const std::string_view run(data + i, runEnd - i);
            if (s.inEntity)
                s.entity += run;
            else if (s.inTag)
                s.tag += run;
            else if (!s.dropText)
                s.pending += run;
            s.prev = data[runEnd - 1];
            i = runEnd;
            continue;
        }

        // One character by the full rules.
        char c = data[i];
        if (c == '\t' || c == '\n' || c == '\r')
            c = ' ';
        if (s.prev == ' ' && c == ' ') {
            ++i;
            continue;
        }
        s.prev = c;
        if (!s.inTag) {
            if (c == '&') {
                s.inEntity = true;
            } else if (s.inEntity && (c == ' ' || c == ';' || c == '<')) {
                s.pending += DecodeEntity(s.entity);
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
            s.out += s.pending;
            s.pending.clear();
            s.tag.clear();
        } else if (c == '>') {
            i = EndOfTag(s, html, i);
            if (i == std::string::npos)
                break;
            continue;
        } else if (s.inEntity) {
            s.entity += c;
        } else if (s.inTag) {
            s.tag += c;
        } else if (!s.dropText) {
            s.pending += c;
        }
        ++i;
    }
    // A reference still open at the end is dropped.
    s.out += s.pending;
    return std::move(s.out);
}

} // namespace quillet
