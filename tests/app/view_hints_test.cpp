/*
 * Checks the texts shown when the pointer rests on an item of the message view or on the status
 * bar's path. The fixture loads a message into a text control; its tests find an item by kind,
 * work out its middle in client coordinates and ask ViewHintAt for the hint there. The
 * ViewHintTexts tests need no view and call the text functions directly. Expected Russian texts
 * are written as Windows-1251 bytes, and RussianUI, which is global, is put back after each test
 * that changes it.
 */
#include "app/view_hints.h"

#include "app/message_view.h"
#include "mime/mime_parts.h"
#include "platform/desktop_values.h"
#include "support/fake_desktop.h"
#include "view/text_control.h"

#include <gtest/gtest.h>

#include <string>

using namespace quillet;
using quillet::test::t_fakedesktop;

namespace {

class ViewHints : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Saved before anything can fail: GoogleTest runs TearDown even after a fatal failure in
        // SetUp, and it restores this value.
        m_russian = RussianUI;
        RussianUI = false;
        // The only type the fake desktop is given here, so the GIF picture has no description to
        // show.
        m_desktop.Classes["*.pdf"] = "PDF document";
        ConfigureMessageView(m_view);
        // The view is kept low so that the message does not fit and the scrolling test has
        // somewhere to scroll.
        m_view.SetClientSize(500, 80);
        m_message.LoadMessage(m_view, QUILLET_TEST_DATA "/hints/attachment_link.eml");
        ASSERT_EQ(m_message.ErrorText, "");
    }
    void TearDown() override { RussianUI = m_russian; }

    // The first item of the kind, or nullptr.
    const t_block *Find(t_itemkind kind)
    {
        // The result points into the view's own block list, so it must not be used after another
        // message is loaded.
        for (std::size_t i = 0; i < m_view.Blocks().Count(); ++i)
            if (m_view.Blocks().Item(i).ItemKind == kind)
                return &m_view.Blocks().Item(i);
        return nullptr;
    }
    // The client point in the middle of the item.
    t_point Middle(const t_block &item)
    {
        // The device rectangle does not take scrolling into account; subtracting the offsets gives
        // the point inside the window. A point worked out before a scroll is therefore stale after
        // it.
        const t_rect r = m_view.ViewCanvas().LogicalToDevice(item.ItemRect);
        return { (r.Left + r.Right) / 2 - m_view.ScrollX(),
            (r.Top + r.Bottom) / 2 - m_view.ScrollY() };
    }
    std::string HintAt(t_point p, t_rect *area = nullptr)
    {
        return ViewHintAt(m_view, m_message.MimeParts.get(), p.X, p.Y, area);
    }

    // Must stay above the scope: members are built in this order and destroyed in reverse, so the
    // desktop outlives its place in the slot.
    t_fakedesktop m_desktop;
    t_servicescope<t_desktop> m_desktopScope { DesktopSlot, m_desktop };
    bool m_russian = false;
    t_textcontrol m_view;
    t_messageview m_message;
};

} // namespace

TEST_F(ViewHints, AttachmentLineShowsNameTypeSizeAndAction)
{
    const t_block *line = Find(ikAttachment);
    ASSERT_NE(line, nullptr);
    t_rect area;
    // In the expected text, \x8B is the Windows-1251 single angle quote that replaces "<". The
    // literal is split after it because a hex escape takes in every hex digit that follows, and
    // the "d" of "draft" is one.
    const std::string hint = HintAt(Middle(*line), &area);
    // The name's "<" is shown, not taken for a tag.
    EXPECT_EQ(hint,
        "<b>report \x8B"
        "draft>.pdf</b>\r\nPDF document\r\n1,500 bytes\r\n<c=clGray>Double-click to save");
    // The area returned must hold the point asked about, with the left and top edges included and
    // the right and bottom ones excluded.
    const t_point m = Middle(*line);
    EXPECT_LE(area.Left, m.X);
    EXPECT_GT(area.Right, m.X);
    EXPECT_LE(area.Top, m.Y);
    EXPECT_GT(area.Bottom, m.Y);

    RussianUI = true;
    EXPECT_EQ(HintAt(Middle(*line)),
        "<b>report \x8B"
        "draft>.pdf</b>\r\nPDF document\r\n1\xA0"
        "500 \xE1\xE0\xE9\xF2\r\n<c=clGray>\xC4\xE2\xEE\xE9\xED\xEE\xE9 \xF9\xE5\xEB\xF7\xEE\xEA "
        "\x97 \xF1\xEE\xF5\xF0\xE0\xED\xE8\xF2\xFC");
}

// The size is found once, kept in the part, and read from there by every
// later hint: no hint decodes the body again.
TEST_F(ViewHints, SizeIsFoundOnceAndKeptInThePart)
{
    const t_block *line = Find(ikAttachment);
    ASSERT_NE(line, nullptr);
    const t_mimepart &part = *m_message.MimeParts->Items(line->ItemIndex);
    // -1 means the size has not been found yet; loading the message alone does not set it.
    EXPECT_EQ(part.DecodedSize, -1);
    EXPECT_NE(HintAt(Middle(*line)).find("\r\n1,500 bytes\r\n"), std::string::npos);
    EXPECT_EQ(part.DecodedSize, 1500);
    // A size the body does not have: if the next hint shows it, the hint was read from the part
    // and not counted again.
    part.DecodedSize = 1234567;
    EXPECT_NE(HintAt(Middle(*line)).find("\r\n1,234,567 bytes\r\n"), std::string::npos);
}

TEST_F(ViewHints, PictureShowsItsPartAndUnknownTypesLeaveTheDescriptionOut)
{
    const t_block *picture = Find(ikPicture);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(
        HintAt(Middle(*picture)), "<b>image.gif</b>\r\n42 bytes\r\n<c=clGray>Double-click to save");
}

TEST_F(ViewHints, LinkShowsItsTarget)
{
    const t_block *link = Find(ikUrl);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->Text, "www.example.org/report");
    EXPECT_EQ(HintAt(Middle(*link)), "http://www.example.org/report");
}

TEST_F(ViewHints, FollowsScrollingAndIsEmptyOffItems)
{
    const t_block *link = Find(ikUrl);
    ASSERT_NE(link, nullptr);
    // Plain text and empty space have no hint.
    EXPECT_EQ(HintAt({ 499, 79 }), "");
    // The link's own column but near the top of the view, so a match by x alone would be caught.
    EXPECT_EQ(HintAt({ Middle(*link).X, 2 }), "");
    m_view.VerticalScroll(scLineDown);
    // Without a real scroll the link would stay where it was and the last check would prove
    // nothing.
    ASSERT_GT(m_view.ScrollY(), 0);
    EXPECT_EQ(HintAt(Middle(*link)), "http://www.example.org/report");
}

TEST(ViewHintTexts, LinkTargets)
{
    struct t_row {
        std::string_view Text;
        t_itemkind Kind;
        std::string_view Target;
    };
    const t_row rows[] = {
        { "www.example.org", ikUrl, "http://www.example.org" },
        { "WWW.example.org", ikUrl, "http://WWW.example.org" },
        { "https://example.org/a?b", ikUrl, "https://example.org/a?b" },
        { "ftp://example.org", ikUrl, "ftp://example.org" },
        { "ann@example.org", ikMail, "mailto:ann@example.org" },
        // Not a web address a double-click opens: shown as it is.
        { "news:example.org", ikUrl, "news:example.org" },
    };
    for (const t_row &row : rows) {
        SCOPED_TRACE(row.Text);
        EXPECT_EQ(LinkTarget(row.Text, row.Kind), row.Target);
    }
}

TEST(ViewHintTexts, ByteCounts)
{
    struct t_row {
        std::uint64_t Count;
        std::string_view English;
        std::string_view Russian;
    };
    // English has a singular for 1 only. In Russian, 3 and 22 take the ending \xE0, but 12 does
    // not although it too ends in 2. Thousands are parted by commas in English and by the no-break
    // space \xA0 in Russian.
    const t_row rows[] = {
        { 0, "0 bytes", "0 \xE1\xE0\xE9\xF2" },
        { 1, "1 byte", "1 \xE1\xE0\xE9\xF2" },
        { 3, "3 bytes", "3 \xE1\xE0\xE9\xF2\xE0" },
        { 12, "12 bytes", "12 \xE1\xE0\xE9\xF2" },
        { 22, "22 bytes", "22 \xE1\xE0\xE9\xF2\xE0" },
        { 999, "999 bytes", "999 \xE1\xE0\xE9\xF2" },
        { 1234567, "1,234,567 bytes",
            "1\xA0"
            "234\xA0"
            "567 \xE1\xE0\xE9\xF2" },
    };
    const bool russian = RussianUI;
    for (const t_row &row : rows) {
        SCOPED_TRACE(row.Count);
        RussianUI = false;
        EXPECT_EQ(ByteCountText(row.Count), row.English);
        RussianUI = true;
        EXPECT_EQ(ByteCountText(row.Count), row.Russian);
    }
    RussianUI = russian;
}

TEST(ViewHintTexts, StatusPathOnlyWhenItDoesNotFit)
{
    // The two numbers are the path's width and the room for it: 200 does not fit in 100, so there
    // is a hint, while exactly 100 in 100 fits and gives none.
    EXPECT_EQ(StatusPathHint("/mail/a<b>.eml", 200, 100),
        "/mail/a\x8B"
        "b>.eml");
    EXPECT_EQ(StatusPathHint("/mail/a.eml", 100, 100), "");
}

TEST(ViewHintTexts, StatusPathBreaksAfterSlashesToFitTheHintWidth)
{
    // One pixel a byte.
    const auto bytes = [](std::string_view text) { return static_cast<int>(text.size()); };
    // At width 12, "/home/user/" takes 11 bytes and "mail/" would make it 16, so the line breaks
    // before "mail/". At width 6, "/home/" fills the line exactly and still fits.
    const struct {
        const char *path;
        int width;
        const char *hint;
    } rows[] = {
        { "/home/user/mail/inbox/a.eml", 100, "/home/user/mail/inbox/a.eml" },
        { "/home/user/mail/inbox/a.eml", 12, "/home/user/\r\nmail/inbox/\r\na.eml" },
        { "/home/user/mail/inbox/a.eml", 6, "/home/\r\nuser/\r\nmail/\r\ninbox/\r\na.eml" },
        // A piece wider than the hint stays whole on a line of its own.
        { "/a/very-long-folder-name/b", 8, "/a/\r\nvery-long-folder-name/\r\nb" },
        { "no-slash-at-all", 4, "no-slash-at-all" },
        { "/mail/a<b>.eml", 7,
            "/mail/\r\na\x8B"
            "b>.eml" },
    };
    for (const auto &row : rows)
        EXPECT_EQ(StatusPathHint(row.path, 200, 100, row.width, bytes), row.hint)
            << row.path << " in " << row.width;
    // A width of 2 would force line breaks, but the path fits the bar, and that is decided first.
    EXPECT_EQ(StatusPathHint("/a/b", 100, 100, 2, bytes), "") << "it fits the bar";
}
