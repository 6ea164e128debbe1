// Multi-line text and link detection: lines split from one text, blank lines
// turned into space, and web and mail addresses cut out as runs of their own.

#include "view/link_detection.h"

#include "text/byte_scan_vector.h"
#include "text/text_helpers.h"
#include "view/link_scan_vector.h"
#include "view/text_control.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>

namespace quillet {

namespace {

    // Separators: set A ends a mail address and marks where a plain segment may
    // be cut; set B, without ':' and ';', ends a web address.
    constexpr t_byteset kSetA(std::string_view("\b\t\r \"'(),:;<>[]{}", 17));
    constexpr t_byteset kSetB(std::string_view("\b\t\r \"'(),<>[]{}", 15));

    constexpr std::array<std::string_view, 5> kLinkPrefixes = { "http://", "https://", "ftp://",
        "ftps://", "www." };

    // The prefixes are compared case-folded here, so that the line needs no
    // lower-case copy: folding changes letters only, and no separator or '@'
    // is a letter.
    bool PrefixAt(std::string_view line, int position)
    {
        // Every prefix begins with 'h', 'f' or 'w'; only Latin capitals fold
        // to those.
        const char first = line[static_cast<std::size_t>(position - 1)];
        if (first != 'h' && first != 'f' && first != 'w' && first != 'H' && first != 'F'
            && first != 'W')
            return false;
        const std::string_view rest = line.substr(static_cast<std::size_t>(position - 1));
        for (std::string_view prefix : kLinkPrefixes)
            if (rest.size() >= prefix.size()
                && std::equal(prefix.begin(), prefix.end(), rest.begin(),
                    [](char p, char c) { return LowerChar1251(c) == p; }))
                return true;
        return false;
    }

    char At(std::string_view s, int position)
    {
        return s[static_cast<std::size_t>(position - 1)];
    }

} // namespace

int ScanLink(std::string_view lower, int start, int &position)
{
    // lower may also be the line as it is: the scan finds the same segments.
    const int length = static_cast<int>(lower.size());
    position = start;
    int kind = 0;
    int separator = 0;
    while (position <= length) {
        const char c = At(lower, position);
        if (kSetA.Has(c))
            separator = position;
        if (c == '@' && position > start) {
            if (separator > 0) {
                position = separator + 1;
                kind = 0;
            } else {
                while (position <= length && !kSetA.Has(At(lower, position)))
                    ++position;
                kind = 2;
            }
            break;
        }
        if (PrefixAt(lower, position)) {
            if (position == start) {
                while (position <= length && !kSetB.Has(At(lower, position)))
                    ++position;
                kind = 1;
            }
            break;
        }
        ++position;
    }
    if (position > length)
        position = length + 1;
    return kind;
}

void t_textcontrol::AddLinkedText(int indent, int spacing, std::string_view text)
{
    const t_color color = Font.Color;
    const unsigned style = Font.Style;
    // The font's look is the same afterwards, whatever an add raises.
    struct t_restore {
        t_textcontrol &Control;
        t_color Color;
        unsigned Style;
        ~t_restore() { Control.SetTextStyle(Color, Style); }
    } restore { *this, color, style };

    // Most lines of mail hold no link: one plain segment, as the scan below
    // would find it.
    if (!text.empty() && !MayHoldLink(text)) {
        AddText(indent, spacing, text);
        if (t_block *last = LastItem())
            last->ItemKind = ikPlain;
        return;
    }

    // ScanLink folds case itself: the line is scanned as it is.
    const int length = static_cast<int>(text.size());
    bool first = true;
    // Adds text[from, to) (1-based) as one segment of the kind.
    auto add = [&](int from, int to, int kind) {
        if (kind != 0)
            SetTextStyle(LinkColor, style | fsUnderline);
        const std::string_view segment =
            text.substr(static_cast<std::size_t>(from - 1), static_cast<std::size_t>(to - from));
        if (first)
            AddText(indent, spacing, segment);
        else
            AddLine(0, segment);
        first = false;
        if (t_block *last = LastItem())
            last->ItemKind = t_itemkind { static_cast<unsigned char>(kind) };
        SetTextStyle(color, style);
    };
    // Neighbouring segments in the same look would merge into one run, which
    // is then measured again whole for every segment; they are joined first,
    // the joined run taking the last segment's kind as the merge would, so a
    // line of many short segments costs one measurement.
    int pendingStart = 1;
    int pendingEnd = 1;
    int pendingKind = 0;
    int position = 1;
    while (position <= length) {
        const int start = position;
        const int kind = ScanLink(text, start, position);
        if (pendingEnd > pendingStart && (kind != 0) != (pendingKind != 0)) {
            add(pendingStart, pendingEnd, pendingKind);
            pendingStart = start;
        }
        pendingEnd = position;
        pendingKind = kind;
    }
    if (pendingEnd > pendingStart)
        add(pendingStart, pendingEnd, pendingKind);
}

namespace {

    // Marks the control as adding lines (its scroll bars wait, its measuring
    // surface stays set up) until the end of the scope, however it ends.
    struct t_addinglines {
        bool &Adding;
        Canvas *&ListCanvas;
        std::function<void()> Done;
        ~t_addinglines()
        {
            Adding = false;
            ListCanvas = nullptr;
            Done();
        }
    };

} // namespace

void t_textcontrol::AddListLine(t_linelist &list, std::string_view line)
{
    if (!line.empty()) {
        const int gap = (list.Seen ? list.LineGap : list.FirstGap) + list.Extra;
        if (list.DetectLinks)
            AddLinkedText(list.Indent, gap, line);
        else
            AddText(list.Indent, gap, line);
        list.Seen = true;
        list.Extra = 0;
    } else {
        // A blank line widens the gap above the next line by the height
        // of a line in the font applied last.
        Canvas &c = ViewCanvas();
        list.Extra += c.LogicalToDeviceY(c.TextExtent("I").Y);
    }
}

bool t_textcontrol::AddLineListOf(int indent, int firstGap,
    const std::vector<std::string_view> &lines, int lineGap, bool detectLinks)
{
    m_addingLines = true;
    const t_addinglines done { m_addingLines, m_listCanvas, [this] { SyncScrollBars(); } };
    m_listCanvas = &ViewCanvas();
    t_linelist list { indent, firstGap, lineGap, detectLinks };
    for (std::string_view line : lines) {
        if (Full())
            return false;
        AddListLine(list, line);
    }
    return true;
}

bool t_textcontrol::AddLineList(
    int indent, int firstGap, const std::vector<std::string> &lines, int lineGap, bool detectLinks)
{
    const std::vector<std::string_view> views(lines.begin(), lines.end());
    return AddLineListOf(indent, firstGap, views, lineGap, detectLinks);
}

bool t_textcontrol::AddLines(
    int indent, int firstGap, std::string_view text, int lineGap, bool detectLinks)
{
    // A NUL ends the text.
    text = text.substr(0, text.find('\0'));
    // Each line is added as it is found: a list of millions of lines is
    // never held.
    m_addingLines = true;
    const t_addinglines done { m_addingLines, m_listCanvas, [this] { SyncScrollBars(); } };
    m_listCanvas = &ViewCanvas();
    t_linelist list { indent, firstGap, lineGap, detectLinks };
    const char *const begin = text.data();
    const char *const end = begin + text.size();
    std::size_t start = 0;
    for (const char *p = FindLineEnd(begin, end); p < end; p = FindLineEnd(p, end)) {
        if (Full())
            return false;
        const auto i = static_cast<std::size_t>(p - begin);
        AddListLine(list, text.substr(start, i - start));
        p += (*p == '\r' && p + 1 < end && p[1] == '\n') ? 2 : 1;
        start = static_cast<std::size_t>(p - begin);
    }
    // A line end at the very end adds no empty line after it.
    if (start < text.size()) {
        if (Full())
            return false;
        AddListLine(list, text.substr(start));
    }
    return true;
}

} // namespace quillet
