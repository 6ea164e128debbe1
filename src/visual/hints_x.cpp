/*
 * Draws or measures small tagged text on a Canvas and works out the size and place of a hint
 * window. DrawMarkup splits the text at line breaks and hands each line to WalkLine, which draws
 * the runs between tabs and tags and passes closed tags to ApplyTag. They share one t_walk, so a
 * font, gap or indent set in one line stays in force in the next. Measuring takes the same path
 * with the drawing left out, and HintWindowSize relies on that. AdoptStatusFont has to run before
 * measuring if the status font is to count.
 */
#include "visual/hints_x.h"

#include "platform/desktop_values.h"
#include "text/text_helpers.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <exception>
#include <optional>

namespace quillet {

namespace {

    // Four entries are given and the other twelve are 0, so "<c=#5>" picks black.
    constexpr std::array<t_color, 16> kPalette = { 0x007700, 0x0464FC, 0xEC6735, 0x0000A4 };

    // The platform's colour names, matched ignoring case.
    struct t_colorname {
        std::string_view Name;
        t_color Value;
    };
    constexpr t_colorname kColorNames[] = {
        { "clBlack", 0x000000 },
        { "clMaroon", 0x000080 },
        { "clGreen", 0x008000 },
        { "clOlive", 0x008080 },
        { "clNavy", 0x800000 },
        { "clPurple", 0x800080 },
        { "clTeal", 0x808000 },
        { "clGray", 0x808080 },
        { "clSilver", 0xC0C0C0 },
        { "clRed", 0x0000FF },
        { "clLime", 0x00FF00 },
        { "clYellow", 0x00FFFF },
        { "clBlue", 0xFF0000 },
        { "clFuchsia", 0xFF00FF },
        { "clAqua", 0xFFFF00 },
        { "clWhite", 0xFFFFFF },
        { "clScrollBar", clScrollBar },
        { "clBackground", clBackground },
        { "clActiveCaption", clActiveCaption },
        { "clInactiveCaption", clInactiveCaption },
        { "clMenu", clMenu },
        { "clWindow", clWindow },
        { "clWindowFrame", clWindowFrame },
        { "clMenuText", clMenuText },
        { "clWindowText", clWindowText },
        { "clCaptionText", clCaptionText },
        { "clActiveBorder", clActiveBorder },
        { "clInactiveBorder", clInactiveBorder },
        { "clAppWorkSpace", clAppWorkSpace },
        { "clHighlight", clHighlight },
        { "clHighlightText", clHighlightText },
        { "clBtnFace", clBtnFace },
        { "clBtnShadow", clBtnShadow },
        { "clGrayText", clGrayText },
        { "clBtnText", clBtnText },
        { "clInactiveCaptionText", clInactiveCaptionText },
        { "clBtnHighlight", clBtnHighlight },
        { "cl3DDkShadow", cl3DDkShadow },
        { "cl3DLight", cl3DLight },
        { "clInfoText", clInfoText },
        { "clInfoBk", clInfoBk },
        { "clNone", clNone },
    };

    bool EqualNoCase(std::string_view a, std::string_view b)
    {
        return a.size() == b.size() && MatchNoCase(a.data(), b, b.size(), a.data() + a.size());
    }

    // The colour a "<c=" value names, or false when it names none: a "#"
    // palette number from 1 to 16, a colour name, or a number that is a plain
    // colour, a system colour or clNone.
    bool ReadColor(std::string_view value, const t_htmlstruct &style, t_color &color)
    {
        if (!value.empty() && value[0] == '#') {
            const std::string_view rest = value.substr(1, 32);
            const std::optional<int> n = ReadMarkupNumber(rest);
            if (!n || *n < 1 || *n > 16)
                return false;
            color = style.Palette[static_cast<std::size_t>(*n - 1)];
            return true;
        }
        for (const t_colorname &c : kColorNames) {
            if (EqualNoCase(value, c.Name)) {
                color = c.Value;
                return true;
            }
        }
        const std::optional<int> n = ReadMarkupNumber(value);
        if (!n)
            return false;
        const auto v = static_cast<t_color>(*n);
        // Above 0xFFFFFF, only clNone and system colours whose low 24 bits are below 25 get
        // through. A refused value leaves color as it was, so the text keeps its current colour.
        if (v > 0xFFFFFF && !(IsSystemColor(v) && (v & 0xFFFFFF) < 25) && v != clNone)
            return false;
        color = v;
        return true;
    }

    // One run of DrawMarkup: the state that tags change.
    struct t_walk {
        Canvas &C;
        const t_htmlstruct &Style;
        bool MeasureOnly = false;
        int Scale = 1; // X
        int StartX = 0;
        int X = 0;
        int Top = 0;
        int LineGap = 0;
        int Indent = 0;
        t_fontrecord Font;
    };

    enum class t_tag {
        BoldOn,
        BoldOff,
        UnderlineOn,
        UnderlineOff,
        ItalicOn,
        ItalicOff,
        ColorOff,
        Color,
        Image,
        Gap,
        GapOff,
        Size,
        Name,
        Move,
        Place,
        SizeOff,
        NameOff,
        Reset,
        Id,
        Indent,
        IndentOff,
    };

    struct t_tagrow {
        std::string_view Text;
        // How many characters of Text must match. "</b>" has 3, so "</b" with anything after it up
        // to ">" turns bold off.
        std::size_t K;
        t_tag Tag;
    };
    // Tried in this order; the first whose first K characters match wins.
    constexpr t_tagrow kTags[] = {
        { "<b>", 3, t_tag::BoldOn },
        { "</b>", 3, t_tag::BoldOff },
        { "<u>", 3, t_tag::UnderlineOn },
        { "</u>", 3, t_tag::UnderlineOff },
        { "<i>", 3, t_tag::ItalicOn },
        { "</i>", 3, t_tag::ItalicOff },
        { "</c>", 3, t_tag::ColorOff },
        { "<c=", 3, t_tag::Color },
        { "<img=", 5, t_tag::Image },
        { "<m=", 3, t_tag::Gap },
        { "</m>", 3, t_tag::GapOff },
        { "<s=", 3, t_tag::Size },
        { "<n=", 3, t_tag::Name },
        { "<t=", 3, t_tag::Move },
        { "<x=", 3, t_tag::Place },
        { "</s>", 3, t_tag::SizeOff },
        { "</n>", 3, t_tag::NameOff },
        { "<r>", 3, t_tag::Reset },
        { "<id=", 4, t_tag::Id },
        { "<o=", 3, t_tag::Indent },
        { "</o>", 4, t_tag::IndentOff },
    };

    int Scaled(std::int64_t v, int scale)
    {
        // A quarter of the int range leaves room for later plain int sums such as w.X + ext.X; the
        // product itself is formed in 64 bits.
        return static_cast<int>(std::clamp<std::int64_t>(v * scale, INT_MIN / 4, INT_MAX / 4));
    }

    // Applies the tag from tag ("<") to close (">"), within the line ending at
    // lineEnd; run is the current run's rectangle, for "<img=".
    void ApplyTag(t_walk &w, const char *tag, const char *close, const char *lineEnd, int lineTop,
        int lineHeight)
    {
        const t_tagrow *row = nullptr;
        for (const t_tagrow &r : kTags) {
            if (MatchNoCase(tag, r.Text, r.K, lineEnd)) {
                row = &r;
                break;
            }
        }
        if (row == nullptr)
            return;
        // The value: between the prefix (the row's text up to its "=") and ">".
        const std::size_t prefix = row->Text.back() == '=' ? row->Text.size() : 0;
        // For "<c=#2>" the prefix is 3 and ">" is at offset 5, so value is the two characters
        // "#2". Tags without "=" leave it empty.
        std::string_view value;
        if (prefix != 0 && tag + prefix <= close)
            value = std::string_view(tag + prefix, static_cast<std::size_t>(close - tag) - prefix);
        // Read for every tag but used only by those that take a number. Without a readable number
        // the state stays, so "<s=big>" keeps the size.
        const std::optional<int> n = ReadMarkupNumber(value);
        const int x = w.Scale;
        switch (row->Tag) {
        case t_tag::BoldOn:
            w.Font.Style |= fsBold;
            break;
        case t_tag::BoldOff:
            w.Font.Style &= ~unsigned(fsBold);
            break;
        case t_tag::UnderlineOn:
            w.Font.Style |= fsUnderline;
            break;
        case t_tag::UnderlineOff:
            w.Font.Style &= ~unsigned(fsUnderline);
            break;
        case t_tag::ItalicOn:
            w.Font.Style |= fsItalic;
            break;
        case t_tag::ItalicOff:
            w.Font.Style &= ~unsigned(fsItalic);
            break;
        case t_tag::ColorOff:
            w.Font.Color = w.Style.FontColor;
            break;
        case t_tag::Color:
            ReadColor(value, w.Style, w.Font.Color);
            break;
        case t_tag::Image: {
            // The rectangle starts with no width and the line height measured so far; its Left
            // comes back moved past the image. The image adds nothing to the line's height, so a
            // taller one reaches beyond the line above and below.
            w.C.SetFont(w.Font);
            t_rect run { w.X, lineTop, w.X, lineTop + lineHeight };
            DrawMarkupImage(w.C, value, run, w.MeasureOnly);
            w.X = run.Left;
            break;
        }
        case t_tag::Gap:
            if (n)
                w.LineGap = Scaled(*n, x);
            break;
        case t_tag::GapOff:
            w.LineGap = Scaled(w.Style.LineGap, x);
            break;
        case t_tag::Size:
            if (n)
                w.Font.Size = Scaled(*n, x);
            break;
        case t_tag::Name:
            w.Font.Name = std::string(value);
            break;
        case t_tag::Move:
            if (n)
                w.X = Scaled(std::int64_t(w.X) + Scaled(*n, x), 1);
            break;
        case t_tag::Place:
            // Counts from the text's left edge and ignores the indent: with StartX 3 and scale 1,
            // "<x=50>" goes to 53.
            if (n)
                w.X = Scaled(std::int64_t(w.StartX) + Scaled(*n, x), 1);
            break;
        case t_tag::SizeOff:
            w.Font.Size = Scaled(w.Style.FontSize, x);
            break;
        case t_tag::NameOff:
            w.Font.Name = w.Style.FontName;
            break;
        case t_tag::Reset:
            // Face and indent are left alone here; "</n>" and "</o>" restore those.
            w.Font.Size = Scaled(w.Style.FontSize, x);
            w.Font.Color = w.Style.FontColor;
            w.Font.Style = 0;
            w.LineGap = Scaled(w.Style.LineGap, x);
            break;
        case t_tag::Id:
            break;
        case t_tag::Indent:
            if (n)
                w.Indent = Scaled(*n, x);
            break;
        case t_tag::IndentOff:
            w.Indent = Scaled(w.Style.Indent, x);
            break;
        }
    }

    // Walks one line [p, lineEnd); returns the line's height (the fallback
    // height when no run was taller than 0).
    int WalkLine(t_walk &w, const char *p, const char *lineEnd)
    {
        static constexpr t_byteset kTabOrTag("\t<");
        static constexpr t_byteset kClose(">");
        w.C.SetFont(w.Font);
        // Measured with the font in force at the line's start. It gives blank lines, and lines of
        // tags alone, their height.
        const int fallback = w.C.TextExtent("H").Y;
        int height = 0;
        // Tab stops are one inch apart in logical units; the lower bound of 1 prevents a division
        // by zero below.
        const int tab = std::max(1, w.C.DeviceToLogicalX(w.C.PixelsPerInchX()));
        auto lineHeight = [&] { return height >= 1 ? height : fallback; };
        while (p < lineEnd) {
            const char *stop = FindCharIn(p, kTabOrTag, lineEnd);
            const char *runEnd = stop != nullptr ? stop : lineEnd;
            if (runEnd > p) {
                // Runs without characters are neither measured nor drawn: they
                // would give the line a height it has no text for.
                const std::string_view run(p, static_cast<std::size_t>(runEnd - p));
                w.C.SetFont(w.Font);
                const t_point ext = w.C.TextExtent(run);
                // Raised before the cell is built, so that the cell is high enough for this run.
                height = std::max(height, ext.Y);
                const t_rect cell { w.X, w.Top, w.X + ext.X, w.Top + lineHeight() };
                if (!w.MeasureOnly)
                    w.C.TextOut(cell, run, clNone);
                w.X = Scaled(std::int64_t(w.X) + ext.X, 1);
            }
            if (stop == nullptr)
                break;
            if (*stop == '\t') {
                // Goes to the next multiple of tab counted from the canvas's 0, not from StartX:
                // with tab 96, both 96 and 100 move to 192.
                w.X = static_cast<int>((std::int64_t(w.X) + tab) / tab * tab);
                p = stop + 1;
                continue;
            }
            const char *close = FindCharIn(stop, kClose, lineEnd);
            if (close == nullptr)
                break; // an unclosed "<" drops the rest of the line
            try {
                ApplyTag(w, stop, close, lineEnd, w.Top, lineHeight());
            } catch (const std::exception &) {
                // A tag that fails changes nothing more.
            }
            p = close + 1;
        }
        return lineHeight();
    }

} // namespace

std::optional<int> ReadMarkupNumber(std::string_view s)
{
    bool negative = false;
    // The sign comes before "$": "-$10" is -16, while "$-10" is refused.
    if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
        negative = s[0] == '-';
        s.remove_prefix(1);
    }
    if (!s.empty() && s[0] == '$') {
        s.remove_prefix(1);
        if (s.empty() || s.size() > 8)
            return std::nullopt;
        std::uint32_t v = 0;
        for (char c : s) {
            const char l = LowerChar1251(c);
            int digit = 0;
            if (c >= '0' && c <= '9')
                digit = c - '0';
            else if (l >= 'a' && l <= 'f')
                digit = l - 'a' + 10;
            else
                return std::nullopt;
            v = v << 4 | static_cast<std::uint32_t>(digit);
        }
        // Negated as unsigned, where wrap-around is defined, since "$80000000" has no positive int
        // counterpart.
        if (negative)
            v = 0u - v;
        return static_cast<int>(v);
    }
    if (s.empty())
        return std::nullopt;
    std::int64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            return std::nullopt;
        v = v * 10 + (c - '0');
        // One past INT_MAX is let through so that -2147483648 can be read; the check after the
        // sign refuses it for positive numbers. Stopping here also keeps v from overflowing on
        // long digit strings.
        if (v > std::int64_t(INT_MAX) + 1)
            return std::nullopt;
    }
    if (negative)
        v = -v;
    if (v > INT_MAX || v < INT_MIN)
        return std::nullopt;
    return static_cast<int>(v);
}

t_htmlstruct DefaultMarkupStyle { "Verdana", 8, 0x444444, 2, kPalette, 0 };
t_htmlstruct HintMarkupStyle { "MS Sans Serif", 8, 0x000000, 2, kPalette, 0 };

void AdoptStatusFont()
{
    HintMarkupStyle.FontName = StatusFont.Name;
    HintMarkupStyle.FontSize = StatusFont.Size;
}

void DrawMarkup(
    Canvas &canvas, t_rect &r, std::string_view text, const t_htmlstruct *style, bool measureOnly)
{
    const t_htmlstruct &s = style != nullptr ? *style : DefaultMarkupStyle;
    // A copy, because the walk changes the canvas's font; it is set again after the catch, so a
    // failed drawing restores it too.
    const t_fontrecord saved = canvas.Font();
    try {
        int scale = 1;
        if (canvas.ScaledX()) {
            scale = std::max(1, canvas.DeviceToLogicalX(1));
            // From here on r is in logical units, and it is returned in them without being
            // converted back.
            r = canvas.DeviceToLogical(r);
        }
        t_walk w { canvas, s, measureOnly, scale, r.Left, r.Left, r.Top, Scaled(s.LineGap, scale),
            Scaled(s.Indent, scale),
            t_fontrecord { s.FontName, Scaled(s.FontSize, scale), s.FontColor, 0 } };
        const int startTop = r.Top;
        int bottom = r.Top;
        int widest = 0;
        static constexpr t_byteset kBreak("\r\n");
        const char *p = text.data();
        const char *end = p + text.size();
        // A break at the very end opens no further line: "a" and LF is one line. Two breaks in a
        // row give an empty line of the fallback height.
        while (p < end) {
            const char *found = FindCharIn(p, kBreak, end);
            const char *lineEnd = found != nullptr ? found : end;
            const int height = WalkLine(w, p, lineEnd);
            // Taken before X returns to the left. It is a coordinate, not a width: text starting
            // at 3 and 100 wide gives 103. A line moved back by "<t=" counts where it ends, not
            // its farthest point.
            widest = std::max(widest, w.X);
            bottom = Scaled(std::int64_t(w.Top) + height, 1);
            w.X = Scaled(std::int64_t(w.StartX) + w.Indent, 1);
            w.Top = Scaled(std::int64_t(bottom) + w.LineGap, 1);
            p = lineEnd;
            // CR LF is tested first, or its LF would count as another empty line. The check of p +
            // 1 keeps the look-ahead inside the text.
            if (p < end && *p == '\r' && p + 1 < end && p[1] == '\n')
                p += 2;
            else if (p < end)
                ++p;
        }
        r.Left = w.X;
        r.Top = startTop;
        r.Right = widest;
        r.Bottom = bottom;
    } catch (const std::exception &) {
        // Drawing stops where it failed; the rectangle keeps what it had.
    }
    canvas.SetFont(saved);
}

void DrawMarkupImage(Canvas &canvas, std::string_view name, t_rect &run, bool measureOnly)
{
    try {
        t_raster image = LoadMarkupImage(name);
        if (image.IsEmpty())
            return;
        const int width = canvas.DeviceToLogicalX(image.Width);
        const int height = canvas.DeviceToLogicalY(image.Height);
        // Centres the image on the line: for a line from 10 to 26 and an image 32 high, top is (36
        // - 32) / 2 = 2 and the bottom is 34.
        const int top = static_cast<int>((std::int64_t(run.Top) + run.Bottom - height) / 2);
        const t_rect place { run.Left, top, run.Left + width, top + height };
        if (!measureOnly) {
            // The colour of the top-left pixel is the transparent one.
            const t_pixel key = image.Pixels[0] & 0x00FFFFFF;
            // Matching pixels anywhere in the image are cleared, not just those joined to the
            // corner; alpha is left out of the comparison.
            for (t_pixel &px : image.Pixels)
                if ((px & 0x00FFFFFF) == key)
                    px = 0;
            canvas.DrawRaster(canvas.LogicalToDevice(place), image);
        }
        run.Left += width;
        run.Right = std::max(run.Right, run.Left);
    } catch (const std::exception &) {
        // An image that cannot be drawn is left out.
    }
}

std::string MarkupLiteral(std::string_view text)
{
    std::string out(text);
    // Each byte is replaced by one byte, so the length stays and CR LF becomes two blanks. ">" can
    // stay, as it means something only after a "<".
    for (char &c : out) {
        if (c == '<')
            c = '\x8B';
        else if (c == '\r' || c == '\n' || c == '\t')
            c = ' ';
    }
    return out;
}

// Hint window geometry -------------------------------------------------------

t_point HintWindowSize(Canvas &canvas, std::string_view text)
{
    t_rect r { 1, 0, 0, 0 };
    r.Left += 2;
    DrawMarkup(canvas, r, text, &HintMarkupStyle, true);
    r.Right += 2;
    r.Left -= 2;
    r.Right += 2;
    r.Top -= 1;
    r.Bottom += 1;
    r.Right += 2;
    return { r.Width(), r.Height() };
}

t_rect HintTextRect(const t_rect &client)
{
    // DrawMarkup takes only the left and top from this rectangle, so Right and Bottom do not limit
    // the text.
    t_rect r { client.Left + 1, client.Top + 2, client.Right + 1, client.Bottom + 2 };
    r.Left += 2;
    return r;
}

t_point HintPlacement(t_point pointer, t_point size, const t_rect &screen, int pointerHeight)
{
    t_point at { pointer.X, pointer.Y + pointerHeight };
    // With the pointer at Y 1000, pointerHeight 20, a hint 30 high and the screen's bottom at
    // 1040, the hint would end at 1050, so it goes to 1000 - 30 - 2 = 968.
    if (at.Y + size.Y > screen.Bottom)
        at.Y = pointer.Y - size.Y - 2; // above the pointer
    at.X = std::min(at.X, screen.Right - size.X);
    // The left limit comes after the right one, and top after bottom, so a hint larger than the
    // screen still shows its top-left corner.
    at.X = std::max(at.X, screen.Left);
    at.Y = std::min(at.Y, screen.Bottom - size.Y);
    at.Y = std::max(at.Y, screen.Top);
    return at;
}

} // namespace quillet
