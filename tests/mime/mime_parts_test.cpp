/*
 * Checks how a message held in memory is split into a flat list of MIME parts, and what the
 * lookups on those parts answer. The hand-written cases build a block of bytes, split it, and
 * compare part counts, bodies, header values and the positions where parts begin and end. Parts
 * hold pointers into the block, not copies, so the block has to outlive the list and stay
 * unchanged. Malformed input is expected to give fewer parts or empty bodies, not an error. The
 * last test runs the same calls over real messages and checks that the positions stay within the
 * block.
 */
#include "mime/mime_parts.h"

#include "app/message_file.h"

#include "support/corpus_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace quillet;

namespace {

// Joins lines with CR LF, the canonical line end of message files.
std::string Crlf(std::initializer_list<std::string_view> lines)
{
    std::string s;
    for (std::string_view l : lines) {
        s.append(l);
        s.append("\r\n");
    }
    return s;
}

// Owns the bytes together with the part list that points into them. Members are initialised in
// declaration order, so block has to stay above parts: parts is built from the member block, after
// the argument has been moved into it.
struct t_split {
    std::string block;
    t_mimeparts parts;
    explicit t_split(std::string b)
        : block(std::move(b))
        , parts(block.data(), block.size())
    {
    }
    // Gives the media types in list order, so one comparison checks both the number of parts and
    // their sequence.
    [[nodiscard]] std::vector<std::string> Types() const
    {
        std::vector<std::string> types;
        for (int i = 0; i < parts.Count(); ++i)
            types.push_back(GetContentType(*parts.Items(i)));
        return types;
    }
    [[nodiscard]] std::string Body(int i) const { return std::string(parts.Items(i)->Body()); }
    // Turns a position into a byte offset from the start of the block. A null position gives -1,
    // which no real offset can equal, so an unset position fails a comparison instead of crashing
    // it.
    [[nodiscard]] long Offset(const char *p) const { return p == nullptr ? -1 : p - block.data(); }
};

// Two levels: the outer multipart holds an inner multipart and a PDF, and the inner one holds a
// text and an HTML part. One boundary is quoted and the other is not. Text outside the parts
// appears twice, as the outer preamble and the inner epilogue.
const std::string kNested = Crlf({
    "From: a@b.c",
    "Content-Type: multipart/mixed; boundary=\"outer\"",
    "",
    "preamble text",
    "--outer",
    "Content-Type: multipart/alternative; boundary=inner",
    "",
    "--inner",
    "Content-Type: text/plain",
    "",
    "plain body",
    "--inner",
    "Content-Type: text/html",
    "",
    "<b>html</b>",
    "--inner--",
    "inner epilogue",
    "--outer",
    "Content-Type: application/pdf; name=a.pdf",
    "",
    "PDF",
    "--outer--",
});

} // namespace

TEST(MimeParts, NestedMultipartsGiveThePreOrderList)
{
    const t_split s(kNested);
    // A multipart comes before its sub-parts, and these come before its next sibling. The inner
    // multipart is therefore item 1, its two children are 2 and 3, and the PDF is 4.
    EXPECT_EQ(s.Types(),
        (std::vector<std::string> { "multipart/mixed", "multipart/alternative", "text/plain",
            "text/html", "application/pdf" }));
    // The CR LF in front of a delimiter belongs to the delimiter, so these bodies end without a
    // line break.
    EXPECT_EQ(s.Body(2), "plain body");
    EXPECT_EQ(s.Body(3), "<b>html</b>");
    EXPECT_EQ(s.Body(4), "PDF");
    // The preamble and the nested epilogue belong to no part; the message's body
    // starts at its first sub-part and ends before the closing delimiter.
    const t_mimepart &msg = *s.parts.Items(0);
    EXPECT_EQ(
        s.Offset(msg.BodyBegin), static_cast<long>(kNested.find("Content-Type: multipart/alt")));
    // The message's body stops at the CR LF before the closing delimiter, while the part itself
    // runs to the end of the block, closing delimiter included.
    EXPECT_EQ(s.Offset(msg.BodyEnd), static_cast<long>(kNested.find("\r\n--outer--")));
    EXPECT_EQ(s.Offset(msg.PartEnd), static_cast<long>(kNested.size()));
    for (int i = 0; i < s.parts.Count(); ++i)
        EXPECT_EQ(s.parts.Items(i)->PartBegin, s.parts.Items(i)->HeaderBegin);
    // The search looks through the whole list, so it finds a text part two levels down.
    EXPECT_EQ(s.parts.FindPlainTextPart(), s.parts.Items(2));
    EXPECT_EQ(s.parts.FindHtmlPart(), s.parts.Items(3));
}

TEST(MimeParts, EpilogueOfTheMessageBecomesATopLevelPart)
{
    const t_split s(Crlf({ "Content-Type: multipart/mixed; boundary=b", "", "--b",
        "Content-Type: text/plain", "", "x", "--b--", "", "epilogue" }));
    // The message, its one sub-part and the epilogue.
    ASSERT_EQ(s.parts.Count(), 3);
    EXPECT_EQ(s.Body(1), "x");
    // The epilogue area starts two bytes after the closing "--".
    EXPECT_EQ(
        std::string(s.parts.Items(2)->PartBegin, s.parts.Items(2)->PartEnd), "\r\nepilogue\r\n");
    // A closing delimiter with only its line break after it adds no part.
    const t_split t(
        Crlf({ "Content-Type: multipart/mixed; boundary=b", "", "--b", "", "x", "--b--" }));
    // Only the two bytes of CR LF follow the closing "--" here, so there is no epilogue and the
    // list is the message and its sub-part.
    EXPECT_EQ(t.parts.Count(), 2);
}

TEST(MimeParts, QuotedAndUnquotedBoundariesSplitAlike)
{
    // Builds the same message around a differently written boundary parameter. The temporary
    // string in the list lives until the whole return expression is done, so the view made from it
    // is valid while Crlf copies it.
    auto make = [](std::string_view param) {
        return Crlf(
            { std::string("Content-Type: multipart/mixed; boundary=").append(param), "", "--xyz",
                "Content-Type: text/plain", "", "one", "--xyz", "X: 1", "", "two", "--xyz--" });
    };
    const t_split quoted(make("\"xyz\""));
    const t_split bare(make("xyz"));
    ASSERT_EQ(quoted.parts.Count(), 3);
    ASSERT_EQ(bare.parts.Count(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(quoted.Body(i), bare.Body(i));
    EXPECT_EQ(bare.Body(2), "two");
}

TEST(MimeParts, MalformedStructureGivesFewerPartsOrEmptyBodies)
{
    {
        SCOPED_TRACE("sub-part without header lines: its header runs to its end");
        const t_split s(
            Crlf({ "Content-Type: multipart/mixed; boundary=b", "", "--b", "", "text", "--b--" }));
        ASSERT_EQ(s.parts.Count(), 2);
        // The header starts right after the delimiter's line break. Here it opens with a single CR
        // LF, and an empty line is recognised only by two in a row, so no header end is found and
        // "text" counts as header.
        EXPECT_EQ(
            std::string(s.parts.Items(1)->HeaderBegin, s.parts.Items(1)->HeaderEnd), "\r\ntext");
        EXPECT_EQ(s.Body(1), "");
    }
    {
        SCOPED_TRACE("missing closing delimiter: the last sub-part runs to the end");
        const std::string b =
            Crlf({ "Content-Type: multipart/mixed; boundary=b", "", "--b", "X: 1", "", "last" });
        const t_split s(b);
        ASSERT_EQ(s.parts.Count(), 2);
        // With no delimiter after it, the final CR LF belongs to the body.
        EXPECT_EQ(s.Body(1), "last\r\n");
        EXPECT_EQ(s.Offset(s.parts.Items(0)->PartEnd), static_cast<long>(b.size()));
        // The end of the body is set by a closing delimiter. Without one it stays null although
        // the end of the part is known, so code reading BodyEnd directly has to allow for null.
        EXPECT_EQ(s.parts.Items(0)->BodyEnd, nullptr);
    }
    {
        SCOPED_TRACE("boundary without any delimiter: a multipart without body");
        const t_split s(Crlf({ "Content-Type: multipart/mixed; boundary=b", "", "text" }));
        ASSERT_EQ(s.parts.Count(), 1);
        // The text after the header is not offered as a body when the boundary never occurs: the
        // position is null and Body() gives an empty string.
        EXPECT_EQ(s.parts.Items(0)->BodyBegin, nullptr);
        EXPECT_EQ(s.Body(0), "");
    }
    {
        SCOPED_TRACE("no empty line: all header");
        const std::string b = "Subject: x\r\nFrom: y\r\n";
        const t_split s(b);
        ASSERT_EQ(s.parts.Count(), 1);
        EXPECT_EQ(s.Offset(s.parts.Items(0)->HeaderEnd), static_cast<long>(b.size()));
        EXPECT_EQ(s.Body(0), "");
    }
    {
        SCOPED_TRACE("LF-only lines: one part, all header");
        const std::string b = "Subject: x\nFrom: y\n\nbody\n";
        const t_split s(b);
        ASSERT_EQ(s.parts.Count(), 1);
        EXPECT_EQ(s.Offset(s.parts.Items(0)->HeaderEnd), static_cast<long>(b.size()));
        EXPECT_EQ(s.Body(0), "");
        // The first line's field is found and runs to the end of the header.
        EXPECT_EQ(GetHeaderValue(*s.parts.Items(0), "Subject"), " x\nFrom: y\n\nbody\n");
        // A field after the first line is found only behind CR LF. "From" follows a bare LF, so it
        // is not seen as a field of its own.
        EXPECT_EQ(GetHeaderValue(*s.parts.Items(0), "From"), "");
    }
    {
        SCOPED_TRACE("delimiter as the very last bytes");
        // No line break follows the delimiter, so there is nothing to skip and no sub-part to add.
        // The position check guards against stepping over the end of the block.
        const t_split s("Content-Type: multipart/mixed; boundary=b\r\n\r\n\r\n--b");
        ASSERT_EQ(s.parts.Count(), 1);
        EXPECT_LE(s.parts.Items(0)->BodyBegin, s.block.data() + s.block.size());
    }
    {
        SCOPED_TRACE("a space after the boundary moves the sub-part onto the LF");
        // Two bytes are skipped after the boundary, normally CR and LF. Here they are the space
        // and the CR, so the sub-part starts on the LF and its Content-Type line no longer begins
        // where a field name is looked for.
        const t_split s(Crlf({ "Content-Type: multipart/mixed; boundary=b", "", "--b ",
            "Content-Type: text/html", "", "x", "--b--" }));
        ASSERT_EQ(s.parts.Count(), 2);
        EXPECT_EQ(*s.parts.Items(1)->HeaderBegin, '\n');
        EXPECT_EQ(GetContentType(*s.parts.Items(1)), "");
    }
}

TEST(MimeParts, EmptyBlockAndIndexesOutOfRange)
{
    // An empty block gives no part at all, so even index 0 is out of range and the searches have
    // nothing to return.
    const t_split empty("");
    EXPECT_EQ(empty.parts.Count(), 0);
    EXPECT_EQ(empty.parts.Items(0), nullptr);
    EXPECT_EQ(empty.parts.FindPlainTextPart(), nullptr);
    const t_split one("Subject: hi\r\n\r\nbody");
    // Indexes below zero and at Count() give null, so a caller may test the result instead of the
    // index.
    EXPECT_EQ(one.parts.Items(-1), nullptr);
    EXPECT_EQ(one.parts.Items(one.parts.Count()), nullptr);
}

TEST(MimeParts, PlainTextPartChoice)
{
    {
        SCOPED_TRACE("no MIME fields: the message itself");
        const t_split s("Subject: hi\r\n\r\nbody");
        // A message without a Content-Type counts as plain text.
        EXPECT_EQ(s.parts.FindPlainTextPart(), s.parts.Items(0));
        EXPECT_EQ(s.parts.FindHtmlPart(), nullptr);
    }
    // Makes a message with two plain text parts, items 1 and 2, whose bodies are the arguments.
    auto two = [](std::string_view first, std::string_view second) {
        return Crlf(
            { "Content-Type: multipart/mixed; boundary=b", "", "--b", "Content-Type: text/plain",
                "", first, "--b", "Content-Type: text/plain", "", second, "--b--" });
    };
    {
        SCOPED_TRACE("first blank: the second");
        const t_split s(two("  \t ", "text"));
        EXPECT_EQ(s.parts.FindPlainTextPart(), s.parts.Items(2));
    }
    {
        SCOPED_TRACE("both blank: the last");
        const t_split s(two(" ", "\t"));
        // When no candidate has visible text, the search still returns a part, the last one it
        // met, and not null.
        EXPECT_EQ(s.parts.FindPlainTextPart(), s.parts.Items(2));
    }
    {
        SCOPED_TRACE("first visible: the first");
        const t_split s(two("a", "b"));
        EXPECT_EQ(s.parts.FindPlainTextPart(), s.parts.Items(1));
    }
    {
        SCOPED_TRACE("media type in capitals with parameters");
        const t_split s(Crlf({ "Content-Type: TEXT/HTML; charset=utf-8", "", "<p>x" }));
        EXPECT_EQ(s.parts.FindHtmlPart(), s.parts.Items(0));
    }
}

TEST(MimeParts, VisibleBodyCountsBytesAbove13ExceptSpace)
{
    struct Row {
        const char *name;
        std::string body;
        bool visible;
    };
    // Byte 14 is the lowest that counts; tab (9), LF (10), CR (13) and NUL do not, and the space
    // is the one exception above 13. The last row gives its length explicitly because a NUL would
    // otherwise end the string at once.
    const std::vector<Row> rows = {
        { "blank", " \t\r\n", false },
        { "control 14 counts", "\x0e", true },
        { "letter", "  a ", true },
        { "NUL and 13", std::string("\0\r", 2), false },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const t_split s("X: y\r\n\r\n" + row.body);
        EXPECT_EQ(t_mimeparts::HasVisibleBody(*s.parts.Items(0)), row.visible);
    }
}

TEST(MimeParts, HeaderFieldLookup)
{
    struct Row {
        const char *name;
        std::string header;
        const char *field;
        std::string value;
    };
    // Values keep the blank after the colon; trimming is left to the caller. Most rows start with
    // "X: 1" because the first line is treated apart: it is used only when no later line has the
    // field. A fold loses its line break and its indentation, so " first" and "half" become "
    // firsthalf".
    const std::vector<Row> rows = {
        { "name in small letters finds capitals", "X: 1\r\nSUBJECT: hi\r\n", "subject", " hi" },
        { "later line wins over the first line", "Subject: first\r\nX: 1\r\nSubject: later\r\n",
            "Subject", " later" },
        { "first line used when alone", "Content-Type: text/plain\r\nX: 1\r\n", "Content-Type",
            " text/plain" },
        { "space before the colon is not the field", "X: 1\r\nSubject : hi\r\n", "Subject", "" },
        { "fold joined without a space", "X: 1\r\nSubject: first\r\n\thalf\r\n", "Subject",
            " firsthalf" },
        { "all indentation lost", "X: 1\r\nSubject: a\r\n      b\r\n", "Subject", " ab" },
        { "absent field", "X: 1\r\n", "Subject", "" },
        { "name must start a line", "X: 1 Subject: no\r\n", "Subject", "" },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // The row's header already ends in CR LF, so one more makes the empty line that ends the
        // header.
        const t_split s(row.header + "\r\nbody");
        EXPECT_EQ(GetHeaderValue(*s.parts.Items(0), row.field), row.value);
    }
}

TEST(MimeParts, HeaderParameters)
{
    struct Row {
        const char *name;
        std::string field; // the Content-Type line without its name
        const char *parameter;
        std::string value;
    };
    // An empty parameter name asks for the text before the first semicolon. The value is cut at
    // the next semicolon before its quotation marks are removed, so "a;b" shrinks to "a and then
    // to a. A closing mark is removed only as the very last character: with a blank behind it, it
    // stays in the value.
    const std::vector<Row> rows = {
        { "media type without parameters", " TEXT/Plain; charset=KOI8-R", "", " TEXT/Plain" },
        { "charset kept in its case", " TEXT/Plain; charset=KOI8-R", "charset", "KOI8-R" },
        { "spaces around the equals sign", " text/plain; charset = koi8-r", "charset", "koi8-r" },
        { "quotation marks removed", " text/plain; charset=\"utf-8\"", "charset", "utf-8" },
        { "quoted boundary keeps a trailing blank", " multipart/mixed; boundary=\"b\" ", "boundary",
            "b\" " },
        { "RFC 2231 pieces joined", " text/plain; name*0=a; name*1=b", "name", "ab" },
        { "quoted value cut at its semicolon", " text/plain; name=\"a;b\"", "name", "a" },
        { "no semicolon: no parameter", " text/plain charset=x", "charset", "" },
        { "no semicolon: empty parameter gives all", " text/plain", "", " text/plain" },
        { "name not found inside filename", " a/b; filename=x.txt", "name", "" },
        { "name found after filename", " a/b; filename=x.txt; name=y.txt", "name", "y.txt" },
        { "encoded form returned as it stands", " a/b; name*=utf-8''%D0%90", "name",
            "utf-8''%D0%90" },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const t_split s("X: 1\r\nContent-Type:" + row.field + "\r\n\r\nbody");
        EXPECT_EQ(GetHeaderParameter(*s.parts.Items(0), "Content-Type", row.parameter), row.value);
    }
    const t_split s(Crlf({ "X: 1", "Content-Type: TEXT/Plain; charset=KOI8-R", "", "x" }));
    // Unlike the plain lookup, which gives " TEXT/Plain" for this field, the content type comes
    // back trimmed and in small letters.
    EXPECT_EQ(GetContentType(*s.parts.Items(0)), "text/plain");
}

TEST(MimeParts, DeepNestingIsBoundedAndSaneDepthsSplitFully)
{
    // Wraps one text part in the given number of multiparts. The "x" after the number keeps one
    // boundary from being the start of another: "b1" would also match "b10", but "b1x" does not
    // match "b10x".
    auto nested = [](int depth) {
        std::string open;
        std::string close;
        for (int i = 0; i < depth; ++i) {
            const std::string b = "b" + std::to_string(i) + "x";
            open += "Content-Type: multipart/mixed; boundary=" + b + "\r\n\r\n--" + b + "\r\n";
        }
        // The innermost multipart has to be closed first, so the numbers run downwards.
        for (int i = depth - 1; i >= 0; --i)
            close += "\r\n--b" + std::to_string(i) + "x--";
        return open + "Content-Type: text/plain\r\n\r\nleaf" + close;
    };
    {
        const t_split s(nested(20));
        // Twenty multiparts and the leaf, which is therefore item 20.
        ASSERT_EQ(s.parts.Count(), 21);
        EXPECT_EQ(GetContentType(*s.parts.Items(20)), "text/plain");
        EXPECT_EQ(s.Body(20), "leaf");
    }
    {
        // 100,000 levels: past the bound the multipart becomes a single part.
        const t_split s(nested(100000));
        // Items 0 to kMaxDepth are a chain of multiparts. The last of them is not split any
        // further, so it keeps its type and has the remaining levels as its body.
        ASSERT_EQ(s.parts.Count(), t_mimeparts::kMaxDepth + 1);
        EXPECT_EQ(GetContentType(*s.parts.Items(t_mimeparts::kMaxDepth)), "multipart/mixed");
        EXPECT_FALSE(s.Body(t_mimeparts::kMaxDepth).empty());
    }
}

TEST(MimeParts, ManyTinyPartsSplitInOrder)
{
    std::string b = "Content-Type: multipart/mixed; boundary=z\r\n\r\n";
    const int n = 20000;
    for (int i = 0; i < n; ++i)
        b += "--z\r\nX: 1\r\n\r\n" + std::to_string(i) + "\r\n";
    b += "--z--\r\n";
    const t_split s(b);
    // The message is item 0, so sub-part i of the loop is item i + 1 and the last body reads
    // 19999. The line break after the closing delimiter adds nothing to the count.
    ASSERT_EQ(s.parts.Count(), n + 1);
    EXPECT_EQ(s.Body(1), "0");
    EXPECT_EQ(s.Body(n), std::to_string(n - 1));
}

// Every real-world message of the shared corpus goes through the part list and
// every field the viewer reads, on every part.
TEST(MimeParts, CorpusMessagesSplitAndAnswerEveryLookup)
{
    const auto corpus = quillet::test::CorpusMessages();
    if (corpus.empty())
        GTEST_SKIP() << "no corpus at " << QUILLET_CORPUS;
    int files = 0;
    long parts = 0;
    for (const auto &path : corpus) {
        SCOPED_TRACE(path.filename().string());
        const std::string block = ReadMessageFile(path.string());
        const t_mimeparts list(block.data(), block.size());
        ++files;
        parts += list.Count();
        // An empty file may have no parts; any other content has to give at least the message
        // itself.
        if (!block.empty()) {
            EXPECT_GE(list.Count(), 1);
        }
        const char *blockEnd = block.data() + block.size();
        for (int i = 0; i < list.Count(); ++i) {
            const t_mimepart &p = *list.Items(i);
            for (const char *pos :
                { p.PartBegin, p.PartEnd, p.HeaderBegin, p.HeaderEnd, p.BodyBegin, p.BodyEnd }) {
                // Null is a valid answer for a position that was not found. A position equal to
                // blockEnd is valid too, since ends point one past the last byte.
                if (pos != nullptr) {
                    EXPECT_GE(pos, block.data());
                    EXPECT_LE(pos, blockEnd);
                }
            }
            (void)GetHeaderValue(p, "From");
            (void)GetHeaderValue(p, "Subject");
            (void)GetHeaderValue(p, "Date");
            (void)GetContentType(p);
            // The results are discarded: real headers have no expected values here, so this only
            // shows that the lookups return on whatever they meet.
            for (const char *param : { "boundary", "charset", "name" })
                (void)GetHeaderParameter(p, "Content-Type", param);
            (void)GetHeaderParameter(p, "Content-Disposition", "filename");
            (void)GetHeaderParameter(p, "Content-Transfer-Encoding", "");
            (void)t_mimeparts::HasVisibleBody(p);
        }
        (void)list.FindPlainTextPart();
        (void)list.FindHtmlPart();
    }
    EXPECT_GT(files, 0);
    std::printf("corpus: %d messages, %ld parts\n", files, parts);
}
