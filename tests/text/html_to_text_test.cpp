/*
 * Checks the conversion of HTML to Windows-1251 text in three ways. Tables of small inputs fix the
 * expected output of the conversion and of its helpers for references, link targets and closing
 * tags. Large hostile inputs then check that the output stays right and bounded. Last, random
 * inputs go through every scanner the processor offers and are compared with a slow reference.
 * That reference calls the same helpers as the tables test, so a mistake inside a helper shows in
 * the tables and not in the random comparison.
 */
#include "text/html_to_text.h"

#include "text/text_helpers.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <optional>
#include <ostream>
#include <random>
#include <string>

using namespace quillet;

namespace {

// The explicit length keeps NUL bytes, where building a string from the pointer alone would stop
// at the first: "a\0b" with 3 gives three bytes.
std::string Bytes(const char *s, std::size_t n)
{
    return std::string(s, n);
}

// Control characters and bytes above 0x7F written out, for readable failures.
std::string Visible(const std::string &s)
{
    std::string r;
    // Read as unsigned, since a plain char above 0x7F may be negative: it would pass the test for
    // control characters and print as more than two hex digits.
    for (unsigned char c : s) {
        if (c == '\r')
            r += "\\r";
        else if (c == '\n')
            r += "\\n";
        else if (c < 0x20 || c >= 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            r += hex;
        } else
            r += static_cast<char>(c);
    }
    return r;
}

// The rule takes 44 bytes: 40 dashes in Windows-1251 and a line end on either side. The hostile
// test below counts on this size.
const std::string kRule = "\r\n" + std::string(40, '\x97') + "\r\n";

} // namespace

// The name becomes part of the test's name, so it must be unique and hold only letters, digits and
// underscores, as googletest demands. The two texts are std::string so that a row can contain a
// NUL.
struct t_htmlrow {
    const char *name;
    std::string html;
    std::string text;
};
// Rows print as their names, so test names and failures stay readable.
void PrintTo(const t_htmlrow &row, std::ostream *os)
{
    *os << row.name;
}

class HtmlToTextCases : public testing::TestWithParam<t_htmlrow> { };

TEST_P(HtmlToTextCases, ConvertsToTheExpectedText)
{
    const t_htmlrow &row = GetParam();
    const std::string got = HtmlToText(row.html);
    // Both texts are written out again because the plain comparison would print line ends and
    // Windows-1251 bytes in a form that is hard to tell apart.
    EXPECT_EQ(got, row.text) << "got      " << Visible(got) << "\nexpected " << Visible(row.text);
}

// The stray ">" rows follow from two facts: text waits until the next "<", while a tag's effect is
// written at once. In "<p>x > y" the first ">" writes a line end, "x " waits, and the second ">"
// writes another line end ahead of it. The blank after that ">" is kept because the character
// before it is no blank, hence two blanks between x and y.
INSTANTIATE_TEST_SUITE_P(Samples, HtmlToTextCases,
    testing::Values(
        // Tags and whitespace.
        t_htmlrow { "inline_tag_keeps_its_blanks", "a <b>bold</b> text", "a bold text" },
        t_htmlrow { "blank_before_and_after_a_tag_both_survive", "a <b> c", "a  c" },
        t_htmlrow { "whitespace_runs_collapse", "a \t\r\n  b", "a b" },
        t_htmlrow {
            "whitespace_after_a_tag_starting_with_a_line_feed_is_dropped", "<b>\r\n   x", "x" },
        t_htmlrow { "one_blank_after_a_tag_survives", "<b>   x", " x" },
        t_htmlrow { "line_break", "line1<br>line2", "line1\r\nline2" },
        t_htmlrow { "line_break_self_closed", "line1<br/>line2", "line1\r\nline2" },
        t_htmlrow { "line_break_with_blank", "line1<br />line2", "line1\r\nline2" },
        t_htmlrow { "breaking_tags", "<P>a</p><div class=x>b<tr>c", "\r\na\r\n\r\nb\r\nc" },
        t_htmlrow { "list_items", "<ul><li>one<li>two</ul>", "\r\n\x95 one\r\n\x95 two" },
        t_htmlrow { "rule", "a<hr>b", "a" + kRule + "b" },
        t_htmlrow { "unknown_tags_and_comments_vanish", "<span x=1>a</span><!-- c -->b", "ab" },
        t_htmlrow { "unclosed_tag_drops_the_rest", "a<b c d", "a" },
        t_htmlrow { "nul_is_an_ordinary_byte", Bytes("a\0b", 3), Bytes("a\0b", 3) },
        t_htmlrow { "empty_input", "", "" },
        // A stray ">" repeats the last tag's effect ahead of the pending text.
        t_htmlrow { "stray_close_repeats_the_paragraph", "<p>x > y", "\r\n\r\nx  y" },
        t_htmlrow { "stray_close_repeats_the_image", "<img>a>b", " [IMAGE]  [IMAGE] ab" },
        t_htmlrow { "stray_close_before_any_tag", "a>b", "ab" },
        t_htmlrow {
            "stray_closes_all_come_before_the_pending_text", "<p>ab>c>d", "\r\n\r\n\r\nabcd" },
        t_htmlrow { "stray_close_of_a_tag_without_effect", "<p>a<b>c>d", "\r\nacd" },
        t_htmlrow { "pending_text_moves_out_at_the_next_tag", "<p>x>y<b>z>w", "\r\n\r\nxyzw" },
        t_htmlrow { "stray_close_right_after_an_image", "<img>>x", " [IMAGE]  [IMAGE] x" },
        t_htmlrow {
            "stray_close_repeats_the_link_ahead_of_text", "<a href=u>t</a>v>w", "t\ru\r\ru\rvw" },
        // Links.
        t_htmlrow { "link_target_after_its_text", "<a href=page.html?a=1&amp;b=2>site</a>",
            "site\rpage.html?a=1&b=2\r" },
        t_htmlrow { "quoted_link_target", "<a href=\"page.html?a=1&amp;b=2\">site</a>",
            "site\rpage.html?a=1&b=2\r" },
        t_htmlrow { "image_empties_the_link", "<a href=x><img src=y></a>", " [IMAGE] " },
        t_htmlrow { "later_close_repeats_the_target", "<a href=u>x</a>y</a>", "x\ru\ry\ru\r" },
        t_htmlrow {
            "anchor_without_target_clears_it", "<a href=u>1</a><a name=n>2</a>", "1\ru\r2" },
        t_htmlrow { "bare_anchor_keeps_the_target", "<a href=u>1</a><a>2</a>", "1\ru\r2\ru\r" },
        // References.
        t_htmlrow { "unknown_reference", "AT&T rocks", "AT? rocks" },
        t_htmlrow { "lone_ampersand", "a & b", "a ? b" },
        t_htmlrow { "decoded_blanks_do_not_collapse", "&nbsp;&nbsp;", "  " },
        t_htmlrow { "reference_at_the_end_is_lost", "x&amp", "x" },
        t_htmlrow { "reference_ended_by_a_tag", "&amp<b>", "&" },
        t_htmlrow { "reference_ended_by_a_blank", "&lt b", "< b" },
        t_htmlrow { "references_in_capitals", "&LT;&Amp;", "<&" },
        t_htmlrow { "numeric_references", "&#1040;&#x410;&#8212;&#abc;", "\xC0\xC0\x97?" },
        t_htmlrow { "ampersand_inside_a_tag_is_tag_text", "<b title=&amp;>x", "x" },
        // Skipped text.
        t_htmlrow { "title_text_is_dropped", "<title>Subject</title>Hello", "Hello" },
        t_htmlrow { "head_is_dropped", "<head><meta x></head><body>Hi", "Hi" },
        t_htmlrow { "body_ends_the_head", "<head>x<body>Hi", "Hi" },
        t_htmlrow { "script_is_dropped", "<script>var a=1;</script>Hi", "Hi" },
        t_htmlrow { "style_text_is_dropped_up_to_the_next_tag", "<style>p{}<b>c", "c" },
        t_htmlrow { "references_come_through_skipped_text", "<script>&lt;x</script>y", "<y" },
        // Raw text blocks.
        t_htmlrow { "raw_text_block", "<text>a<b>c</text>d", "a<b>cd" },
        t_htmlrow { "raw_text_is_unchanged", "<text>a\r\n  &amp;</TEXT >b", "a\r\n  &amp;b" },
        t_htmlrow { "raw_text_without_close_ends_the_input", "a<text>bc<p>d", "a" }),
    [](const testing::TestParamInfo<t_htmlrow> &info) { return std::string(info.param.name); });

// The reference is passed with its "&" but without the ";", and has to match as a whole, in either
// letter case: a trailing ";" or blank already gives "?". So does a known name whose character
// Windows-1251 lacks, such as "&pound". A non-breaking space comes out as an ordinary blank.
TEST(DecodeEntity, NamedReferencesFollowTheTable)
{
    struct t_row {
        const char *reference;
        char expected;
    };
    const t_row rows[] = {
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
        { "&NBSP", ' ' },
        { "&Copy", '\xA9' },
        { "&#65", 'A' },
        { "&#X41", 'A' },
        { "&#", '?' },
        { "&", '?' },
        { "&foo", '?' },
        { "&amp;", '?' },
        { "&nbsp ", '?' },
    };
    for (const t_row &row : rows) {
        SCOPED_TRACE(row.reference);
        EXPECT_EQ(DecodeEntity(row.reference), std::string(1, row.expected));
    }
}

TEST(DecodeEntity, LongNumericReferenceIsReadFromItsFirstCharacters)
{
    // The first 1024 digits count. With 1022 zeros the closing 65 just fits and gives "A"; with
    // 1024 zeros it falls outside and the value is 0.
    EXPECT_EQ(DecodeEntity("&#" + std::string(1024, '0') + "65"), std::string(1, '\0'));
    EXPECT_EQ(DecodeEntity("&#" + std::string(1022, '0') + "65"), "A");
    EXPECT_EQ(DecodeEntity("&" + std::string(1 << 20, 'a')), "?");
}

// The text is what follows "&#", with "x", "X" or "$" before hexadecimal digits. 65601 is 65536 +
// 65, so its low sixteen bits are 65 and give "A". x1F600 leaves F600, which has no Windows-1251
// character and gives "?". x100000041 would leave 41 too, but a value beyond 32 bits is refused
// instead of cut.
TEST(DecodeNumericEntity, LowSixteenBitsBecomeOneWindows1251Character)
{
    struct t_row {
        const char *text;
        std::string expected;
    };
    const t_row rows[] = {
        { "1040", "\xC0" },
        { "x410", "\xC0" },
        { "X410", "\xC0" },
        { "8212", "\x97" },
        { "160", "\xA0" },
        { "+65", "A" },
        { "$41", "A" },
        { "65601", "A" },
        { "0", Bytes("", 1) },
        { "abc", "?" },
        { "", "?" },
        { "x", "?" },
        { "-", "?" },
        { "65a", "?" },
        { "-65", "?" },
        { "x1F600", "?" },
        { "xFFFFFFFF", "?" },
        { "x100000041", "?" },
        { "99999999999", "?" },
        { "x-41", "?" },
        { "-$41", "?" },
        // Only 32 digits after the "x" are read.
        { "x0000000000000000000000000000000041", Bytes("", 1) },
        { "x00000000000000000000000000000041", "A" },
    };
    for (const t_row &row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(DecodeNumericEntity(row.text), row.expected);
    }
}

// The tag is passed without its angle brackets. Only double quotes delimit a target; single quotes
// stay part of it, and an unquoted one ends at a blank or ">". Blanks around a quoted target are
// trimmed. Only "&amp;" is decoded, in any letter case and only with its ";", so "&lt;" stays as
// written.
TEST(ExtractHref, ReadsTheTargetInItsOwnLetterCase)
{
    struct t_row {
        const char *tag;
        const char *expected;
    };
    const t_row rows[] = {
        { "a href=page.html", "page.html" },
        { "a HREF=\"Page.HTML\" title=x", "Page.HTML" },
        { "a href=\"x y\"", "x y" },
        { "a href=\"unterminated", "unterminated" },
        { "a href=x>rest", "x" },
        { "a href='q' x", "'q'" },
        { "a href=\"  x  \"", "x" },
        { "a href=u&AMP;v&amp;w", "u&v&w" },
        { "a href=u&amp", "u&amp" },
        { "a href=&lt;", "&lt;" },
        { "a href=", "" },
        { "a href=\"\"", "" },
        { "a name=x", "" },
        { "a data-href=first href=second", "first" },
    };
    for (const t_row &row : rows) {
        SCOPED_TRACE(row.tag);
        EXPECT_EQ(ExtractHref(row.tag), row.expected);
    }
}

// The result is the offset of the tag's "<", counted from the start of the text and not from where
// the search began. In "</text>a</text>" a search from 1 misses the first "<" and gives 8. The
// whole tag must lie before the end of the range: "a</text>" is eight bytes long, so with an end
// of 7 its ">" is out of reach.
TEST(FindClosingTag, FindsTheFirstTagOfThatName)
{
    struct t_row {
        const char *name;
        std::string html;
        std::size_t from;
        std::size_t to;
        std::optional<std::size_t> expected;
    };
    const std::size_t all = std::string::npos;
    const t_row rows[] = {
        { "plain", "a</text>b", 0, all, 1 },
        { "capitals_and_blank", "a</TEXT x>b", 0, all, 1 },
        { "longer_name_does_not_match", "</textarea>x</text>", 0, all, 12 },
        { "line_feed_ends_the_name", "</text\n>", 0, all, 0 },
        { "tab_does_not_end_the_name", "</text\t>", 0, all, std::nullopt },
        { "second_open_restarts_the_tag", "<a</text>", 0, all, 2 },
        { "stray_close_is_ignored", "x>y</text>", 0, all, 3 },
        { "search_starts_at_from", "</text>a</text>", 1, all, 8 },
        { "search_stops_at_to", "a</text>", 0, 7, std::nullopt },
        { "nothing", "abc", 0, all, std::nullopt },
    };
    for (const t_row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(FindClosingTag(row.html, row.from, row.to, "/text"), row.expected);
    }
}

// Hostile bodies: each would take time or memory growing with the square of
// its size if the conversion rescanned or repeated without bound.
TEST(HtmlToTextHostile, PathologicalBodiesConvertInOnePass)
{
    // Two mebibytes. No time is measured: a conversion with quadratic cost would show as a test
    // that hardly ends.
    const std::size_t size = 2 << 20;
    EXPECT_EQ(HtmlToText(std::string(size, '<')), "");
    // Each ">" repeats the effect of the last tag, whose name is two million letters long here, so
    // handling the name anew every time would be quadratic.
    EXPECT_EQ(HtmlToText("<" + std::string(size, 'a') + std::string(size, '>')), "");
    EXPECT_EQ(HtmlToText("<text>" + std::string(size, '<')), "");
    // Each "<" starts the tag afresh, so the last one makes this a "text" tag. It has no closing
    // tag, and everything after it is dropped.
    EXPECT_EQ(HtmlToText(std::string(size / 8, '<') + "text>" + std::string(size, 'x')), "");
    // A reference still open at the end of the input is lost, however long it is.
    EXPECT_EQ(HtmlToText("&" + std::string(size, 'a')), "");
    EXPECT_EQ(HtmlToText(std::string(size, '&')), "");

    std::string raw;
    for (int k = 0; k < 100000; ++k)
        raw += "<text>a</text>";
    // Each search for a closing tag must stop at the nearest one; running on to the end for every
    // block would be quadratic.
    EXPECT_EQ(HtmlToText(raw), std::string(100000, 'a'));

    const std::string rules = HtmlToText("<hr>" + std::string(1000, '>'));
    // The tag itself writes one rule and each stray ">" one more: 1001 rules of 44 bytes, 44044 in
    // all.
    EXPECT_EQ(rules.size(), 1001 * kRule.size());
}

// Unbounded, 100000 closing tags would repeat a 65536-byte target into more than six gigabytes. By
// the reference's rule the first showing is free and repeats may use up to the input's size, here
// 465546 bytes. That pays for seven repeats, so the target appears eight times.
TEST(HtmlToTextHostile, RepeatedLinkTargetsAreBoundedByTheInputSize)
{
    const std::string target(1 << 16, 'u');
    std::string html = "<a href=" + target + ">x";
    for (int k = 0; k < 100000; ++k)
        html += "</a>";
    const std::string text = HtmlToText(html);
    EXPECT_EQ(text.substr(0, target.size() + 3), "x\r" + target + "\r");
    EXPECT_LE(text.size(), 2 * html.size());
    // The lower bound proves that repeats do happen: a single showing gives about 65 KB, well
    // under half the input.
    EXPECT_GT(text.size(), html.size() / 2);
}

namespace {

// The conversion written out character by character, without the run copying
// and the in-place pending text of the real one, to check those against.
std::string ReferenceHtmlToText(std::string_view html)
{
    // Text gathers in pending and moves to out at the next "<", while tag effects go straight to
    // out. The tag keeps its name after its ">" until the next "<", which lets a stray ">" repeat
    // it and lets a title or style drop the text that follows.
    std::string out, pending, tag, entity, link;
    char prev = '\0';
    bool inTag = false, inEntity = false, inScript = false, inHead = false;
    bool linkShown = false;
    // The bytes that repeated link targets may still take.
    std::size_t budget = html.size();
    auto lower = [](std::string t) {
        for (char &c : t)
            c = LowerChar1251(c);
        return t;
    };
    for (std::size_t i = 0; i < html.size();) {
        char c = html[i];
        if (c == '\t' || c == '\n' || c == '\r')
            c = ' ';
        // Done before the modes are told apart, so runs of whitespace also shrink to one blank
        // inside tags, link targets and skipped text.
        if (prev == ' ' && c == ' ') {
            ++i;
            continue;
        }
        prev = c;
        if (!inTag) {
            if (c == '&') {
                inEntity = true;
            } else if (inEntity && (c == ' ' || c == ';' || c == '<')) {
                // The decoded character goes to pending without touching prev, so two "&nbsp;" in
                // a row stay two blanks. It also skips the script and head test below, which is
                // why "<script>&lt;x</script>y" gives "<y".
                pending += DecodeEntity(lower(entity));
                entity.clear();
                inEntity = false;
                // Only the ";" is swallowed. A blank or "<" that ends a reference still has its
                // own work to do: "&lt b" gives "< b".
                if (c == ';') {
                    ++i;
                    continue;
                }
            }
        }
        if (c == '<') {
            // A "<" inside an open tag lands here too and discards what the tag held so far.
            inTag = true;
            out += pending;
            pending.clear();
            tag.clear();
        } else if (c == '>') {
            inTag = false;
            const std::size_t blank = tag.find(' ');
            // A blank is present only the first time a tag closes, as the tag is then cut to its
            // name. A stray ">" therefore never reads the target again, and a bare "<a>" keeps the
            // earlier one, while an anchor without href clears it.
            if (blank != std::string::npos) {
                const std::string name = lower(tag.substr(0, blank));
                if (name == "a") {
                    link = ExtractHref(tag);
                    linkShown = false;
                }
                tag = name;
            } else {
                tag = lower(tag);
            }
            std::size_t next = i + 1;
            // Script and head are flags that last through other tags until they are closed, and
            // tags inside them still have their effect. Title and style hold only while they are
            // the last tag.
            if (tag == "script")
                inScript = true;
            else if (tag == "/script")
                inScript = false;
            else if (tag == "head")
                inHead = true;
            else if (tag == "/head" || tag == "body")
                inHead = false;
            else if (tag == "li")
                out += "\r\n\x95 ";
            else if (tag == "br" || tag == "br/" || tag == "tr" || tag == "p" || tag == "/p"
                || tag == "div")
                out += "\r\n";
            else if (tag == "hr")
                out += kRule;
            else if (tag == "img") {
                out += " [IMAGE] ";
                // With the target gone, the "</a>" after a picture writes nothing.
                link.clear();
            } else if (tag == "/a" && !link.empty()) {
                // A link's first showing is free, however long; later ones must fit in the budget.
                // A repeat that does not fit is left out whole, never cut.
                const bool show = !linkShown || link.size() <= budget;
                if (show) {
                    if (linkShown)
                        budget -= link.size();
                    out += "\r" + link + "\r";
                    linkShown = true;
                }
            } else if (tag == "text") {
                const std::optional<std::size_t> close =
                    FindClosingTag(html, i, html.size(), "/text");
                if (!close) {
                    // Marks the end of the conversion: a raw block that is never closed drops the
                    // rest, so "a<text>bc<p>d" gives "a".
                    next = std::string::npos;
                } else {
                    // Copies the bytes between the ">" and the closing "<" unchanged. In
                    // "<text>a<b>c</text>d" these are at 5 and 11, so five bytes are taken. The
                    // loop goes on at the closing tag itself, which has no effect of its own.
                    out += html.substr(i + 1, *close - i - 1);
                    next = *close;
                }
            }
            if (next == std::string::npos)
                break;
            // Looks at the raw byte, before tabs and line ends count as blanks. In "<b>\r\n   x"
            // the next byte is no blank, so prev becomes one and the whole run is dropped. In "<b>
            // x" it is a blank, so one survives.
            if (i + 1 < html.size() && html[i + 1] != ' ')
                prev = ' ';
            i = next;
            continue;
        } else if (inEntity) {
            // The "&" itself is stored too, as DecodeEntity expects it.
            entity += c;
        } else if (inTag) {
            tag += c;
        } else if (!inScript && !inHead && tag != "title" && tag != "style") {
            pending += c;
        }
        ++i;
    }
    // Waiting text is kept, but an open tag or reference is not: "x&amp" gives "x".
    return out + pending;
}

// The text from every scanner the processor has, against the reference.
bool AllScannersAgree(const std::string &html)
{
    const std::string expected = ReferenceHtmlToText(html);
    for (const t_simdlevel scan : { t_simdlevel::Plain, t_simdlevel::Sse2, t_simdlevel::Avx2 }) {
        // A level the processor lacks must not be called, as its instructions would stop the
        // program.
        if (!SimdLevelAvailable(scan))
            continue;
        const std::string got = HtmlToText(html, scan);
        if (got != expected) {
            ADD_FAILURE() << "scanner  " << static_cast<int>(scan) << "\ninput    " << Visible(html)
                          << "\ngot      " << Visible(got) << "\nexpected " << Visible(expected);
            // The callers stop at the first false, so one bad rule does not fill the log with
            // thousands of reports.
            return false;
        }
    }
    return HtmlToText(html) == expected;
}

} // namespace

TEST(HtmlToTextRandom, AgreesWithTheCharacterByCharacterRules)
{
    const char *const pieces[] = { "<", ">", "&", ";", " ", "  ", "\t", "\r\n", "\r\n    ", "a",
        "B", "word", "\xC0\xE1", "/", "#", "=", "\"", "\0", "<p>", "<P class=x>", "</p>", "<br>",
        "<br />", "<li>", "<hr>", "<img src=y>", "<a href=", "<a href=\"u v\">", "<A HREF=Q>",
        "<a name=n>", "</a>", "<text>", "</text>", "</TEXT >", "<script>", "</script>", "<head>",
        "</head>", "<body>", "<title>", "</title>", "<style>", "<div>", "<tr>", "&amp;", "&nbsp;",
        "&#65;", "&#x410;", "&lt", "&bogus;", "&#", "0123456789abcdef", "http://example.com/" };
    // Long runs of text and blanks, so that runs cross the 16-byte blocks of
    // the scanner at every offset.
    const char *const textPieces[] = { "abcdefghijklmno", "x", " ", "  ", "\t", "<b>", "&amp;",
        "<a href=0123456789abcdefghijklmnopqrstuvwxyz>" };
    // The fixed seed gives the same inputs in every run, so a failure can be repeated.
    std::mt19937 random(5);
    for (int round = 0; round < 20000; ++round) {
        std::string html;
        // Odd rounds build long plain runs from the second list, even rounds dense markup from the
        // first.
        const bool text = round % 2 == 1;
        const std::size_t count = random() % (text ? 80 : 40);
        for (std::size_t k = 0; k < count; ++k) {
            const std::string_view piece = text ? textPieces[random() % std::size(textPieces)]
                                                : pieces[random() % std::size(pieces)];
            // The "\0" piece reads as an empty string through its pointer, so an empty piece
            // stands for a single NUL byte.
            html += piece.empty() ? std::string_view("\0", 1) : piece;
        }
        if (!AllScannersAgree(html))
            break;
    }
}

TEST(HtmlToTextRandom, EveryScannerAgreesOnLongRunsAndEveryByte)
{
    // A stop byte at every offset of a 32-byte block, in each of the text,
    // tag and reference modes, after a run of ordinary bytes or of blanks.
    const char stops[] = { '<', '>', '&', ';', ' ', '\t', '\n', '\r', '\0', '\x01', '\x0D', '\x0E',
        '\x3C', '\x3E', '\x7F', '\x80', '\xFF' };
    // Each lead puts the scanner in its mode before the run starts: plain text, an open tag, a
    // reference, a link target or a run of blanks.
    const char *const leads[] = { "", "<", "&", "<a href=", "<p ", "  ", "&#" };
    for (const char *lead : leads) {
        // Offsets up to 69 carry the stop byte past two whole 32-byte blocks.
        for (std::size_t offset = 0; offset < 70; ++offset) {
            for (const char stop : stops) {
                for (const char filler : { 'x', ' ', '\xC0' }) {
                    std::string html = lead;
                    html += std::string(offset, filler);
                    html += stop;
                    html += std::string(offset % 37, 'y');
                    // Closes a tag left open by the lead, and its "<" ends an open reference, so a
                    // wrong state after the stop byte shows in the output.
                    html += ">z <b>w";
                    if (!AllScannersAgree(html))
                        return;
                }
            }
        }
    }
    // Runs longer than the piece a scanner takes at once.
    for (std::size_t length = 4090; length < 4200; length += 7) {
        for (const char *stop : { "", " ", "  ", "<b>", "&amp;", "\r\n" }) {
            // The last part checks a blank run of about 2000 bytes after a tag, which must shrink
            // to the one blank before "z".
            const std::string html = std::string(length, 'x') + stop + std::string(length, 'y')
                + "<p>" + std::string(length / 2, ' ') + "z";
            if (!AllScannersAgree(html))
                return;
        }
    }
    // Every byte value in every position, with long runs between.
    std::mt19937 random(11);
    for (int round = 0; round < 3000; ++round) {
        std::string html;
        const std::size_t count = random() % 12;
        for (std::size_t k = 0; k < count; ++k) {
            // Up to 99 copies of a letter, a blank or one of three markup bytes, so the random
            // byte after them falls at varying offsets and in varying modes.
            html += std::string(random() % 100, "a <&;"[random() % 5]);
            html += static_cast<char>(random() % 256);
            if (random() % 3 == 0)
                html += "<tag attr=v>";
        }
        if (!AllScannersAgree(html))
            return;
    }
}
