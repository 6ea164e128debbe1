/*
 * Checks, by tables of exact strings, how a sender's text is split into name and address and how a
 * mailto request is built from it and a subject. MailRequestText keeps the name, blanks and
 * Windows-1251 bytes as they are, while MailtoUri drops the name when it can split one off and
 * writes percent-coded UTF-8.
 */
#include "app/mail_request.h"

#include <gtest/gtest.h>

using namespace quillet;

TEST(MailRequest, SplitMailAddress)
{
    struct Row {
        const char *name;
        const char *text;
        t_mailaddress expected;
    };
    const Row rows[] = {
        { "name and address", "Sales Desk <desk_box>", { "Sales Desk", "desk_box" } },
        { "short address not split", "Desk <abc>", { "Desk <abc>", "Desk <abc>" } },
        { "no brackets", "desk@example.org", { "desk@example.org", "desk@example.org" } },
        { "nothing before the bracket", "<desk_box>", { "desk_box", "desk_box" } },
        { "only quotes and blanks before", "\" \" <desk_box>", { "desk_box", "desk_box" } },
        { "quoted name", "\"Petr\" <p@x.ru>", { "Petr", "p@x.ru" } },
        { "last brackets count", "a <b> c <dd@e.f>", { "a <b> c", "dd@e.f" } },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(SplitMailAddress(row.text), row.expected);
    }
}

// In the subject "&" becomes %26 and "?" becomes %3F, so neither can start a new field, while
// blanks and colons stay. The name loses its "?" instead: "Who?" comes out as "Who".
TEST(MailRequest, MailRequestEscapesWhatCouldAddFields)
{
    EXPECT_EQ(MailRequestText("Sales Desk <desk_box>", "Re: a & b"),
        "mailto:Sales Desk <desk_box>?subject=Re: a %26 b");
    EXPECT_EQ(MailRequestText("Who? <w@x.org>", "100%?#\r\n"),
        "mailto:Who <w@x.org>?subject=100%25%3F%23%0D%0A");
    // Windows-1251 letters pass unchanged.
    EXPECT_EQ(
        MailRequestText("a@b.cd", "\xcf\xf0\xe8"), "mailto:a@b.cd <a@b.cd>?subject=\xcf\xf0\xe8");
}

// Letters go from Windows-1251 through UTF-8 into percent codes: byte CE becomes D0 9E, written
// %D0%9E. A comma in the address is coded because a plain one would separate recipients.
TEST(MailtoUri, EncodesAsRfc6068Says)
{
    struct {
        const char *name;
        std::string address;
        std::string subject;
        const char *uri;
    } rows[] = {
        { "Cyrillic name and subject", "\xC0\xED\xED\xE0 <anna@example.ru>", "\xCE\xF2\xF7\xB8\xF2",
            "mailto:anna@example.ru?subject=%D0%9E%D1%82%D1%87%D1%91%D1%82" },
        { "fields cannot be added", "a@b.ru", "x&cc=evil@x.ru#?",
            "mailto:a@b.ru?subject=x%26cc%3Devil@x.ru%23%3F" },
        { "a second recipient cannot be added", "Desk <a@b.ru,evil@x.ru>", "s",
            "mailto:a@b.ru%2Cevil@x.ru?subject=s" },
        { "no brackets", "desk@example.org", "100% done",
            "mailto:desk@example.org?subject=100%25%20done" },
        { "line breaks become one blank each run", "desk@example.org",
            "a\r\nBcc: evil@x.ru\nb\r\rc\r\n",
            "mailto:desk@example.org?subject=a%20Bcc:%20evil@x.ru%20b%20c%20" },
        { "in the address too", "Desk <a@b.ru\r\nx>", "s", "mailto:a@b.ru%20x?subject=s" },
        { "short brackets stay whole", "Desk <abc>", "", "mailto:Desk%20%3Cabc%3E?subject=" },
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(MailtoUri(row.address, row.subject), row.uri);
    }
}
