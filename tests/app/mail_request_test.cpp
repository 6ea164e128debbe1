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
