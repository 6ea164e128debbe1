#include "app/message_view.h"

#include "app/startup_values.h"
#include "platform/message_error.h"
#include "platform/picture.h"
#include "support/fake_desktop.h"
#include "view/text_control.h"

#include "support/corpus_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace quillet;
using quillet::test::t_fakedesktop;

namespace {

std::string Crlf(std::initializer_list<std::string_view> lines)
{
    std::string s;
    for (std::string_view l : lines)
        s.append(l).append("\r\n");
    return s;
}

// A 24-bit bitmap file, width x height, base64 in 76-column lines.
std::string BmpBase64(int width, int height)
{
    const int row = (width * 3 + 3) / 4 * 4;
    const std::uint32_t size = 54 + static_cast<std::uint32_t>(row * height);
    std::string bmp = "BM";
    auto put = [&bmp](std::uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            bmp.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    put(size, 4);
    put(0, 4);
    put(54, 4);
    put(40, 4);
    put(static_cast<std::uint32_t>(width), 4);
    put(static_cast<std::uint32_t>(height), 4);
    put(1, 2);
    put(24, 2);
    put(0, 4);
    put(size - 54, 4);
    put(2835, 4);
    put(2835, 4);
    bmp.append(8, '\0');
    bmp.append(size - 54, '\x7f');
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bmp.size(); i += 3) {
        const std::uint32_t n = (static_cast<unsigned char>(bmp[i]) << 16)
            | (i + 1 < bmp.size() ? static_cast<unsigned char>(bmp[i + 1]) << 8 : 0)
            | (i + 2 < bmp.size() ? static_cast<unsigned char>(bmp[i + 2]) : 0);
        out.push_back(kAlphabet[(n >> 18) & 63]);
        out.push_back(kAlphabet[(n >> 12) & 63]);
        out.push_back(i + 1 < bmp.size() ? kAlphabet[(n >> 6) & 63] : '=');
        out.push_back(i + 2 < bmp.size() ? kAlphabet[n & 63] : '=');
        if (out.size() % 78 == 76)
            out.append("\r\n");
    }
    return out;
}

class Composition : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_previous = SetDesktop(&m_desktop);
        ConfigureMessageView(m_view);
    }
    void TearDown() override { SetDesktop(m_previous); }

    void Load(std::string bytes) { m_message.LoadMessageFromBytes(m_view, std::move(bytes)); }
    std::vector<std::string> Texts()
    {
        std::vector<std::string> texts;
        for (std::size_t i = 0; i < m_view.Blocks().Count(); ++i) {
            const t_block &b = m_view.Blocks().Item(i);
            texts.push_back(b.BlockType == btPicture ? "<picture>" : b.Text);
        }
        return texts;
    }
    const t_block &Item(std::size_t i) { return m_view.Blocks().Item(i); }
    int Pixels(int logical) { return m_view.ViewCanvas().LogicalToDeviceY(logical); }

    t_fakedesktop m_desktop;
    t_desktop *m_previous = nullptr;
    t_textcontrol m_view;
    t_messageview m_message;
};

const std::string kHeader = Crlf({ "From: =?utf-8?B?0JDQvdC90LA=?= <anna@example.ru>",
    "Subject: =?koi8-r?B?8NLJ18XU?=", "Date: Mon, 21 Dec 2026 10:15:00 +0000",
    "MIME-Version: 1.0" });

} // namespace

TEST_F(Composition, SubjectSenderAndDateLines)
{
    Load(kHeader + Crlf({ "Content-Type: text/plain", "", "Body line" }));
    ASSERT_GE(m_view.Blocks().Count(), 4u);
    EXPECT_EQ(m_message.SubjectText, "\xCF\xF0\xE8\xE2\xE5\xF2"); // Привет
    EXPECT_EQ(m_message.SenderText, "\xC0\xED\xED\xE0 <anna@example.ru>");
    EXPECT_EQ(m_view.PrintTitle, m_message.SubjectText);
    const t_block &subject = Item(0);
    const t_block &sender = Item(1);
    const t_block &date = Item(2);
    EXPECT_EQ(subject.RunFont->TextColor, kSubjectColor);
    EXPECT_EQ(subject.RunFont->Style, static_cast<unsigned>(fsBold));
    EXPECT_EQ(subject.RunFont->Name, "Tahoma");
    EXPECT_EQ(sender.RunFont->TextColor, kSenderColor);
    EXPECT_EQ(date.Text, "(2026-12-21 10:15:00)");
    EXPECT_EQ(date.RunFont->TextColor, kDateColor);
    EXPECT_EQ(date.RunFont->Style, 0u);
    // The date stands 20 pixels after the sender, on its line.
    EXPECT_EQ(Pixels(date.ItemRect.Left - sender.ItemRect.Right), 20);
    EXPECT_EQ(date.ItemRect.Top, sender.ItemRect.Top);
    EXPECT_EQ(Texts().back(), "Body line");
    EXPECT_EQ(Item(m_view.Blocks().Count() - 1).RunFont->Name, "Times New Roman");
    EXPECT_EQ(m_view.OwnerMenuCount, 3);
    EXPECT_TRUE(m_message.ErrorText.empty());
}

TEST_F(Composition, NoticesFollowWhichTextPartsExist)
{
    const std::string alternative = kHeader
        + Crlf({ "Content-Type: multipart/alternative; boundary=a", "", "--a",
            "Content-Type: text/plain", "", "plain text", "--a", "Content-Type: text/html", "",
            "<p>html <b>text</b></p>", "--a--" });
    Load(alternative);
    std::vector<std::string> texts = Texts();
    ASSERT_GE(texts.size(), 5u);
    EXPECT_EQ(texts[3], kNoticeBothParts);
    EXPECT_EQ(Item(3).ItemBackground, kNoticeBackground);
    EXPECT_EQ(Item(3).RunFont->TextColor, kNoticeColor);
    EXPECT_EQ(texts.back(), "plain text");
    EXPECT_FALSE(m_message.BrowserKnown) << "no default browser";

    m_desktop.SystemClients["startmenuinternet"] = "browser.desktop";
    Load(kHeader + Crlf({ "Content-Type: text/html", "", "<p>only <b>html</b></p>" }));
    texts = Texts();
    EXPECT_EQ(texts[3], kNoticeHtmlOnly);
    EXPECT_EQ(texts.back(), "only html");
    EXPECT_TRUE(m_message.BrowserKnown);

    Load(kHeader
        + Crlf({ "Content-Type: application/pdf", "Content-Disposition: attachment; filename=a.pdf",
            "", "PDF" }));
    texts = Texts();
    EXPECT_EQ(texts.back(), "a.pdf") << "neither text part: no notice, no body";
}

TEST_F(Composition, AttachmentLinesCarryIconKindAndIndex)
{
    m_desktop.Classes = { { ".pdf", "application/pdf" }, { ".eml", "message/rfc822" } };
    m_desktop.DefaultIcons = { { "application/pdf", "pdf-icon" },
        { "message/rfc822", "mail-icon" } };
    m_desktop.IconSources = { "pdf-icon", "mail-icon" };
    Load(kHeader
        + Crlf({ "Content-Type: multipart/mixed; boundary=m", "", "--m", "Content-Type: text/plain",
            "", "see", "--m", "Content-Type: application/pdf",
            "Content-Disposition: attachment; filename=\"report.pdf\"", "", "PDF", "--m",
            "Content-Type: message/rfc822", "", "Subject: Inner", "", "inner body", "--m--" }));
    const std::vector<std::string> texts = Texts();
    ASSERT_EQ(texts.size(), 8u);
    EXPECT_EQ(texts[3], "<picture>");
    EXPECT_EQ(texts[4], "report.pdf");
    EXPECT_EQ(Item(4).ItemKind, ikAttachment);
    EXPECT_EQ(Item(4).ItemIndex, 2);
    EXPECT_EQ(Item(3).ItemKind, ikPlain) << "the icon is a plain picture";
    EXPECT_EQ(Pixels(Item(3).ItemRect.Height()), kSmallIconHeight);
    EXPECT_EQ(Pixels(Item(4).ItemRect.Left - Item(3).ItemRect.Right), 5);
    EXPECT_EQ(texts[6], "Inner");
    EXPECT_EQ(Item(6).ItemIndex, 3);
    EXPECT_EQ(m_desktop.Asked, (std::vector<std::string> { "pdf-icon#0", "mail-icon#0" }));
    EXPECT_EQ(texts[7], "see");
}

TEST_F(Composition, PicturesAreAtMost500High)
{
    Load(kHeader
        + Crlf({ "Content-Type: multipart/mixed; boundary=m", "", "--m", "Content-Type: image/bmp",
            "Content-Transfer-Encoding: base64", "", BmpBase64(3, 1200), "--m",
            "Content-Type: image/bmp", "Content-Transfer-Encoding: base64", "", BmpBase64(4, 300),
            "--m", "Content-Type: image/bmp", "Content-Transfer-Encoding: base64", "", "QUJD",
            "--m--" }));
    std::vector<const t_block *> pictures;
    for (std::size_t i = 0; i < m_view.Blocks().Count(); ++i) {
        if (Item(i).ItemKind == ikPicture)
            pictures.push_back(&Item(i));
    }
    ASSERT_EQ(pictures.size(), 2u) << "the damaged third picture is no picture";
    EXPECT_EQ(Pixels(pictures[0]->ItemRect.Height()), 500);
    EXPECT_EQ(pictures[0]->ItemIndex, 1);
    EXPECT_EQ(Pixels(pictures[1]->ItemRect.Height()), 300);
    EXPECT_EQ(pictures[1]->ItemIndex, 2);
    EXPECT_TRUE(m_message.ErrorText.empty());
}

TEST_F(Composition, AnErrorEndsTheViewWithItsLine)
{
    m_desktop.Classes = { { ".odd", "x/odd" } };
    m_desktop.DefaultIcons = { { "x/odd", "icons,abc" } };
    Load(kHeader
        + Crlf({ "Content-Type: multipart/mixed; boundary=m", "", "--m", "Content-Type: text/plain",
            "", "body", "--m", "Content-Type: application/x-odd",
            "Content-Disposition: attachment; filename=file.odd", "", "x", "--m--" }));
    EXPECT_EQ(Texts().back(), "<error> 'abc' is not a valid integer value");
    EXPECT_EQ(m_message.ErrorText, "'abc' is not a valid integer value");
    for (const std::string &t : Texts())
        EXPECT_NE(t, "body") << "nothing after the failing step";

    Load("");
    EXPECT_EQ(Texts(), (std::vector<std::string> { "<error> Not found mime parts in file " }));

    m_message.LoadMessage(m_view, "/nonexistent/x.eml");
    EXPECT_EQ(
        Texts(), (std::vector<std::string> { "<error> Cannot open file /nonexistent/x.eml" }));
    EXPECT_EQ(m_message.MimeParts, nullptr);
}

// Every real-world message composes without a crash or a hang; the count of
// views that end in an error line is printed.
TEST_F(Composition, CorpusMessagesCompose)
{
    const auto corpus = quillet::test::CorpusMessages();
    if (corpus.empty())
        GTEST_SKIP() << "no corpus at " << QUILLET_CORPUS;
    int files = 0;
    int errors = 0;
    for (const auto &path : corpus) {
        SCOPED_TRACE(path.filename().string());
        m_message.LoadMessage(m_view, path.string());
        ++files;
        if (!m_message.ErrorText.empty()) {
            ++errors;
            std::printf(
                "error line: %s: %s\n", path.filename().c_str(), m_message.ErrorText.c_str());
        }
        m_view.SelectAll();
        // A message may compose to nothing (no subject, sender or body).
        EXPECT_EQ(m_view.GetSelectedText().empty(), m_view.Blocks().Count() == 0);
    }
    std::printf("corpus: %d messages composed, %d ended in an error line\n", files, errors);
    EXPECT_GT(files, 0);
}
