/*
 * Composes mail messages into a text control and checks the blocks that come out: their text,
 * order, fonts, colours, sizes and kinds. The helpers at the top build messages as raw bytes, from
 * CR LF lines through base64 to bitmaps that may claim more than they hold. A fixture then hands
 * those bytes, or a file's path, to one message object and one view, and the tests read the result
 * back by block index. A fake desktop answers for icons and the browser, so a test fills its
 * tables before the load that is to use them. Several tests also bound memory: the view's budget,
 * the raster bytes decoded and the size of the pictures kept.
 */
#include "app/message_view.h"

#include "app/loaded_file.h"
#include "app/message_prefetch.h"
#include "app/startup_values.h"
#include "platform/desktop_values.h"
#include "platform/message_error.h"
#include "platform/picture.h"
#include "support/fake_desktop.h"
#include "support/picture_samples.h"
#include "view/text_control.h"

#include "support/corpus_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

using namespace quillet;
using quillet::test::t_fakedesktop;

namespace {

// Ends every line with CR LF, the last included, so an empty string in the list gives the blank
// line that closes a header.
std::string Crlf(std::initializer_list<std::string_view> lines)
{
    std::string s;
    for (std::string_view l : lines)
        s.append(l).append("\r\n");
    return s;
}

// bytes in base64, 76-column lines.
std::string Base64(const std::string &bytes)
{
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Takes three bytes into 24 bits and gives four characters of 6 bits each. A short last group
    // is filled with zero bits and marked with '=': "ABC" gives "QUJD", a lone "A" gives "QQ==".
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        // The casts to unsigned char matter: where char is signed, a byte from 0x80 up would
        // otherwise widen to a negative number and set the bits of its neighbours.
        const std::uint32_t n = (static_cast<unsigned char>(bytes[i]) << 16)
            | (i + 1 < bytes.size() ? static_cast<unsigned char>(bytes[i + 1]) << 8 : 0)
            | (i + 2 < bytes.size() ? static_cast<unsigned char>(bytes[i + 2]) : 0);
        out.push_back(kAlphabet[(n >> 18) & 63]);
        out.push_back(kAlphabet[(n >> 12) & 63]);
        out.push_back(i + 1 < bytes.size() ? kAlphabet[(n >> 6) & 63] : '=');
        out.push_back(i + 2 < bytes.size() ? kAlphabet[n & 63] : '=');
        // A full line takes 78 bytes of output, 76 characters and CR LF, so the remainder is 76
        // exactly when a line has just filled up: at 76, then at 154. One line holds 57 input
        // bytes.
        if (out.size() % 78 == 76)
            out.append("\r\n");
    }
    return out;
}

// The header of a 24-bit bitmap file, width x height; with rows, its rows too.
std::string Bmp(int width, int height, bool rows = true)
{
    // Rows of a bitmap are padded to a multiple of 4 bytes: 3 pixels take 9 bytes and are stored
    // in 12, while 4 pixels take 12 and need no padding.
    const int row = (width * 3 + 3) / 4 * 4;
    const std::uint32_t size = 54 + static_cast<std::uint32_t>(row * height);
    std::string bmp = "BM";
    // Writes the low n bytes of v, lowest first, as the fields of a bitmap header are stored; 54
    // in 4 bytes becomes 36 00 00 00 in hex.
    auto put = [&bmp](std::uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            bmp.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    put(size, 4);
    put(0, 4);
    // The rows start at byte 54: 14 bytes of file header, then the 40 bytes of picture header
    // whose own length comes next. The order and width of these calls are the file layout, so none
    // can be moved or dropped.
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
    // Without rows the file stops after its 54 header bytes, though its size fields still count
    // the rows. That is how a test gets a bitmap that claims pixels it does not hold.
    if (rows)
        bmp.append(size - 54, '\x7f');
    return bmp;
}

std::string BmpBase64(int width, int height)
{
    return Base64(Bmp(width, height));
}

// A multipart/mixed body of the parts (each its header lines, a blank line and
// its body), boundary "m".
std::string Mixed(const std::vector<std::string> &parts)
{
    // Begins with a header line and closes the header itself, so it has to follow header lines
    // that are not yet ended by a blank line, as kHeader's are.
    std::string s = "Content-Type: multipart/mixed; boundary=m\r\n\r\n";
    // The CR LF put after a part belongs to the boundary line that follows it, so the part's body
    // does not gain a line end.
    for (const std::string &p : parts)
        s += "--m\r\n" + p + "\r\n";
    return s + "--m--\r\n";
}

// A base64 part of type and name.
std::string Attached(const std::string &type, const std::string &name, const std::string &bytes)
{
    // The file name is given only as the name parameter of the type, with no Content-Disposition
    // line. The encoded body cannot be mistaken for a boundary, since base64 has no '-'.
    return "Content-Type: " + type + "; name=\"" + name
        + "\"\r\nContent-Transfer-Encoding: base64\r\n\r\n" + Base64(bytes);
}

// Gives each test a fresh view and message over a fake desktop. The view and the message live
// through the whole test, so a second Load also shows whether anything of the first message is
// left behind.
class Composition : public ::testing::Test {
protected:
    // The view is set up once, before the first load; tests that need another memory budget change
    // it afterwards.
    void SetUp() override { ConfigureMessageView(m_view); }

    void Load(std::string bytes) { m_message.LoadMessageFromBytes(m_view, std::move(bytes)); }
    std::vector<std::string> Texts()
    {
        // One entry per block, in the view's order, so a position in this list is also the index
        // to give to Item(). The strings are copies and stay usable after the next Load.
        std::vector<std::string> texts;
        for (std::size_t i = 0; i < m_view.Blocks().Count(); ++i) {
            const t_block &b = m_view.Blocks().Item(i);
            // Goes by the block's type, so an attachment's small icon shows as "<picture>" here
            // too, while Pictures() goes by the item's kind and leaves such icons out.
            texts.push_back(b.BlockType == btPicture ? "<picture>" : std::string(b.Text));
        }
        return texts;
    }
    const t_block &Item(std::size_t i) { return m_view.Blocks().Item(i); }
    std::vector<const t_block *> Pictures()
    {
        // The pointers lead into the view's own blocks, so use them before the next Load composes
        // the view anew.
        std::vector<const t_block *> pictures;
        for (std::size_t i = 0; i < m_view.Blocks().Count(); ++i)
            if (Item(i).ItemKind == ikPicture)
                pictures.push_back(&Item(i));
        return pictures;
    }
    // Item rectangles are in logical units while the expected sizes are in device pixels. The
    // vertical conversion serves for widths and gaps as well.
    int Pixels(int logical) { return m_view.ViewCanvas().LogicalToDeviceY(logical); }

    // The order of the members matters: the scope is built from the desktop, and the view and
    // message come after both. Destruction runs the other way, so the desktop goes last.
    t_fakedesktop m_desktop;
    t_servicescope<t_desktop> m_desktopScope { DesktopSlot, m_desktop };
    t_textcontrol m_view;
    t_messageview m_message;
};

// Has no closing blank line, so a test goes on with its own Content-Type. Its subject, sender and
// date take blocks 0 to 2, which is why what a test adds starts at index 3. The two encoded words
// use different character sets, UTF-8 and KOI8-R.
const std::string kHeader = Crlf({ "From: =?utf-8?B?0JDQvdC90LA=?= <anna@example.ru>",
    "Subject: =?koi8-r?B?8NLJ18XU?=", "Date: Mon, 21 Dec 2026 10:15:00 +0000",
    "MIME-Version: 1.0" });

} // namespace

TEST_F(Composition, SubjectSenderAndDateLines)
{
    Load(kHeader + Crlf({ "Content-Type: text/plain", "", "Body line" }));
    // Stops the test here if blocks are missing, because the lines below index them without a
    // check.
    ASSERT_GE(m_view.Blocks().Count(), 4u);
    // The KOI8-R subject and the UTF-8 sender name are both expected in code page 1251, one byte a
    // letter, whatever set the header used.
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
    // The same message in both forms. The body must come from the plain part, and the notice must
    // say that both exist.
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

    // Registered only now, between two loads: the first must find no browser and the second must
    // find this one, so the lookup cannot be done once and kept.
    m_desktop.SystemClients["startmenuinternet"] = "browser.desktop";
    Load(kHeader + Crlf({ "Content-Type: text/html", "", "<p>only <b>html</b></p>" }));
    texts = Texts();
    EXPECT_EQ(texts[3], kNoticeHtmlOnly);
    // The bold word does not split the body here: the tags are gone and the line is one block,
    // "only html".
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
    // The icon is found in steps: the file's extension gives a class, the class names its default
    // icon, and the icon must be among the sources the desktop can load. A type left out of one
    // table breaks the chain for that type.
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
    // Subject, sender, date, then an icon and a name for each of the two attachments, then the
    // body: 3 + 4 + 1 = 8.
    ASSERT_EQ(texts.size(), 8u);
    EXPECT_EQ(texts[3], "<picture>");
    EXPECT_EQ(texts[4], "report.pdf");
    EXPECT_EQ(Item(4).ItemKind, ikAttachment);
    // Parts are numbered from 1 in message order, and the multipart container does not count: the
    // text is 1, the PDF 2 and the enclosed message 3.
    EXPECT_EQ(Item(4).ItemIndex, 2);
    EXPECT_EQ(Item(3).ItemKind, ikPlain) << "the icon is a plain picture";
    EXPECT_EQ(Pixels(Item(3).ItemRect.Height()), kSmallIconHeight);
    EXPECT_EQ(Pixels(Item(4).ItemRect.Left - Item(3).ItemRect.Right), 5);
    // The enclosed message has no file name, so its line shows its own Subject.
    EXPECT_EQ(texts[6], "Inner");
    EXPECT_EQ(Item(6).ItemIndex, 3);
    // The default icons name no index, and the desktop is asked for number 0 of each. One request
    // per attachment, in part order, is expected.
    EXPECT_EQ(m_desktop.Asked, (std::vector<std::string> { "pdf-icon#0", "mail-icon#0" }));
    EXPECT_EQ(texts[7], "see");
}

// A body past the view's budget stops with the notice line; the attachment
// lines before it and the pictures after it are all there. Two ways to get
// there: many short lines that spend the budget on their items, and a source
// longer than a quarter of the budget, cut before it is decoded.
TEST_F(Composition, ABodyPastTheBudgetEndsWithTheNoticeAndThePartsStillCome)
{
    struct t_row {
        const char *name;
        std::string body;
        std::size_t budget;
    };
    // 100000 lines of one letter come to 300000 bytes, well below a quarter of the 4 MiB budget,
    // so the source is not cut. It is the blocks that use the budget up: 4 MiB leaves under 42
    // bytes for each line.
    std::string lines;
    for (int i = 0; i < 100000; ++i)
        lines += "a\r\n";
    // In the second row a quarter of the budget is 50000 bytes and the source is 300002, so the
    // cut comes before decoding.
    const t_row rows[] = {
        { "many short lines", lines, std::size_t(4) << 20 },
        { "a long source", std::string(300000, 'b') + "\r\n", 200000 },
    };
    for (const bool russian : { false, true }) {
        for (const t_row &row : rows) {
            SCOPED_TRACE(row.name);
            // This flag belongs to neither the fixture nor the view, so it outlasts the test and
            // is set back to false after the loops for the tests that follow.
            RussianUI = russian;
            // Set before the load, which composes against the budget in force at that time. The
            // same view serves all four runs.
            m_view.MemoryBudget = row.budget;
            Load(kHeader
                + Mixed({ "Content-Type: text/plain\r\n\r\n" + row.body,
                    "Content-Type: application/pdf\r\nContent-Disposition: attachment; "
                    "filename=a.pdf\r\n\r\nPDF",
                    "Content-Type: image/bmp\r\nContent-Transfer-Encoding: base64\r\n\r\n"
                        + BmpBase64(4, 3) }));
            const std::vector<std::string> texts = Texts();
            ASSERT_GE(texts.size(), 3u);
            const auto notice = std::find(texts.begin(), texts.end(),
                std::string(russian ? kNoticeTooLongRu : kNoticeTooLongEn));
            ASSERT_NE(notice, texts.end());
            // The notice's position in the list of texts is its block index, so its colours can be
            // checked without a search through the blocks.
            const t_block &item = Item(static_cast<std::size_t>(notice - texts.begin()));
            EXPECT_EQ(item.ItemBackground, kNoticeBackground);
            EXPECT_EQ(item.RunFont->TextColor, kNoticeColor);
            EXPECT_EQ(std::count(texts.begin(), notice, "a.pdf"), 1) << "the attachment line";
            // The distance counts the notice itself, so 2 means the notice and one more block, the
            // picture.
            EXPECT_EQ(texts.end() - notice, 2) << "only the picture after the notice";
            EXPECT_EQ(Pictures().size(), 1u);
            // Past the budget by at most the chunk of items the last line began.
            EXPECT_LT(m_view.Blocks().MemoryUsed(),
                row.budget + 4096 * sizeof(t_block) + (std::size_t(64) << 10));
            EXPECT_TRUE(m_message.ErrorText.empty());
        }
    }
    RussianUI = false;

    // Within the budget: the whole body, no notice.
    m_view.MemoryBudget = kViewMemoryBudget;
    Load(kHeader + Mixed({ "Content-Type: text/plain\r\n\r\n" + lines }));
    const std::vector<std::string> texts = Texts();
    // An exact count: each line has its own block and none is dropped or joined when the budget is
    // large enough.
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "a"), 100000);
    EXPECT_EQ(texts.back(), "a");
}

TEST_F(Composition, PicturesAreAtMost500High)
{
    // One picture above the limit, one below it and one that is no bitmap: "QUJD" decodes to the
    // three letters "ABC". The 1200-pixel picture is brought down to 500, and the 300-pixel one is
    // not enlarged.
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
    // With no text part in this message, the first picture is part 1.
    EXPECT_EQ(pictures[0]->ItemIndex, 1);
    EXPECT_EQ(Pixels(pictures[1]->ItemRect.Height()), 300);
    EXPECT_EQ(pictures[1]->ItemIndex, 2);
    EXPECT_TRUE(m_message.ErrorText.empty());
}

TEST_F(Composition, AnErrorEndsTheViewWithItsLine)
{
    m_desktop.Classes = { { ".odd", "x/odd" } };
    // What follows the comma in an icon's place is read as its number, so "abc" makes the
    // conversion fail while the attachment's line is being composed.
    m_desktop.DefaultIcons = { { "x/odd", "icons,abc" } };
    Load(kHeader
        + Crlf({ "Content-Type: multipart/mixed; boundary=m", "", "--m", "Content-Type: text/plain",
            "", "body", "--m", "Content-Type: application/x-odd",
            "Content-Disposition: attachment; filename=file.odd", "", "x", "--m--" }));
    EXPECT_EQ(Texts().back(), "<error> 'abc' is not a valid integer value");
    EXPECT_EQ(m_message.ErrorText, "'abc' is not a valid integer value");
    // Attachment lines are composed before the body, so an error in one means that the body,
    // though it comes first in the message, is never reached.
    for (const std::string &t : Texts())
        EXPECT_NE(t, "body") << "nothing after the failing step";

    // An empty message is an error of its own. The error line must be the only block, which also
    // shows that the blocks of the load before are gone.
    Load("");
    EXPECT_EQ(Texts(), (std::vector<std::string> { "<error> Not found mime parts in file " }));

    m_message.LoadMessage(m_view, "/nonexistent/x.eml");
    EXPECT_EQ(Texts(),
        (std::vector<std::string> {
            "<error> Cannot open file /nonexistent/x.eml: No such file or directory" }));
    // A file that cannot be opened leaves no parts at all, not those of an earlier message.
    EXPECT_EQ(m_message.MimeParts, nullptr);
}

// A picture that fails only when first measured or decoded (an icon file is
// decoded lazily) is no picture; the parts after it are still shown.
TEST_F(Composition, ADamagedIconIsNoPictureAndThePicturesAfterItAreShown)
{
    using namespace quillet::test;
    // The header of the icon's bitmap claims 65535 x 65535 pixels.
    std::string huge = MakeIco(1, { { 16, 16, 0, 32, PatternImage(16, 16, 6), {} } });
    // In a file with one icon the bitmap header starts at byte 22, after 6 bytes of file header
    // and one 16-byte entry. Width and height lie 4 and 8 bytes into it, lowest byte first, so
    // setting two bytes of each to FF makes 65535.
    for (std::size_t at : { 22 + 4, 22 + 8 }) {
        huge[at] = static_cast<char>(0xFF);
        huge[at + 1] = static_cast<char>(0xFF);
    }
    t_icoimage png { 32, 32, 0, 32, PatternImage(32, 32, 6), {} };
    png.Png = true;
    const std::string cutPng = MakeIco(1, { png });
    const std::string jpeg = MakeJpeg(PatternImage(16, 8, 6), t_jpegkind::Rgb);
    const std::pair<const char *, std::string> rows[] = {
        { "65535 x 65535 header", huge },
        { "PNG image cut short", cutPng.substr(0, cutPng.size() - 50) },
    };
    for (const auto &[name, icon] : rows) {
        SCOPED_TRACE(name);
        Load(kHeader
            + Mixed({ "Content-Type: text/plain\r\n\r\nbody text",
                Attached("image/x-icon", "broken.ico", icon),
                Attached("image/jpeg", "photo.jpg", jpeg) }));
        EXPECT_EQ(m_message.ErrorText, "");
        const std::vector<std::string> texts = Texts();
        // The damaged icon loses its picture but keeps its attachment line.
        EXPECT_NE(std::find(texts.begin(), texts.end(), "broken.ico"), texts.end());
        EXPECT_NE(std::find(texts.begin(), texts.end(), "photo.jpg"), texts.end());
        EXPECT_NE(std::find(texts.begin(), texts.end(), "body text"), texts.end());
        const std::vector<const t_block *> pictures = Pictures();
        ASSERT_EQ(pictures.size(), 1u);
        // The text is part 1 and the icon part 2. A part that gives no picture still uses up its
        // number.
        EXPECT_EQ(pictures[0]->ItemIndex, 3) << "the JPEG";
        EXPECT_EQ(pictures[0]->Picture->Raster().Width, 16);
    }
}

// A hundred copies of the 2.6 KB run-length icon whose header claims 1 x 58
// million rows: each decodes to 232 MB, so the budget of the message admits
// four; the rest are no pictures, and the view keeps 32-pixel copies only.
TEST_F(Composition, AHundredRunLengthIconsComposeWithinTheRasterBudget)
{
    std::ifstream in(std::filesystem::path(QUILLET_TEST_DATA) / "pictures/rle_icon_58m_rows.ico",
        std::ios::binary);
    std::ostringstream icon;
    icon << in.rdbuf();
    // A missing data file would otherwise give a hundred empty attachments and a misleading
    // failure further down.
    ASSERT_FALSE(icon.str().empty());
    std::vector<std::string> parts { "Content-Type: text/plain\r\n\r\nicons" };
    for (int i = 0; i < 100; ++i)
        parts.push_back(Attached("image/x-icon", "i" + std::to_string(i) + ".ico", icon.str()));
    Load(kHeader + Mixed(parts));
    EXPECT_EQ(m_message.ErrorText, "");
    EXPECT_LE(m_message.RasterBytesDecoded, kMessageRasterBudget);
    // An exact sum: 58 million pixels of 4 bytes are 232 MB, and four icons make 928 MB. A refused
    // icon must add nothing, or the total would be higher.
    EXPECT_EQ(m_message.RasterBytesDecoded, 4u * 58'000'000 * 4);
    const std::vector<const t_block *> pictures = Pictures();
    ASSERT_EQ(pictures.size(), 4u);
    for (const t_block *p : pictures) {
        EXPECT_EQ(Pixels(p->ItemRect.Height()), 32);
        // 32 x 32 pixels is the most a kept copy may hold; the large decoded raster must not stay
        // with the block.
        EXPECT_LE(p->Picture->Raster().Pixels.size(), 32u * 32);
    }
}

// Uncompressed bitmaps whose headers claim large pictures without holding
// their rows are refused from the header: nothing is decoded for them.
TEST_F(Composition, AHundredBitmapsWithoutTheirRowsDecodeNothing)
{
    using namespace quillet::test;
    const std::string icon = [] {
        std::string ico = MakeIco(1, { { 16, 16, 0, 32, PatternImage(16, 16, 6), {} } });
        // The DIB claims 8000 x 8000 (16000 rows with the mask).
        for (int i = 0; i < 2; ++i) {
            // Two bytes each, lowest first: 8000 is 40 1F in hex and 16000 is 80 3E. An icon's
            // bitmap states twice its height because the mask's rows follow the picture's.
            ico[22 + 4 + i] = static_cast<char>((8000 >> (8 * i)) & 0xFF);
            ico[22 + 8 + i] = static_cast<char>((16000 >> (8 * i)) & 0xFF);
        }
        return ico;
    }();
    std::vector<std::string> parts { "Content-Type: text/plain\r\n\r\nlying" };
    for (int i = 0; i < 50; ++i) {
        // The bitmap claims 192 MB of rows and holds 54 bytes in all.
        parts.push_back(
            Attached("image/bmp", "b" + std::to_string(i) + ".bmp", Bmp(8000, 8000, false)));
        parts.push_back(Attached("image/x-icon", "i" + std::to_string(i) + ".ico", icon));
    }
    Load(kHeader + Mixed(parts));
    EXPECT_EQ(m_message.ErrorText, "");
    EXPECT_TRUE(Pictures().empty());
    // Zero is the point of the test: a picture that was decoded and then thrown away would show up
    // here even though the view has none.
    EXPECT_EQ(m_message.RasterBytesDecoded, 0u);
    const std::vector<std::string> texts = Texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "i49.ico"), texts.end());
    EXPECT_EQ(texts.back(), "lying") << "the body, and no picture after it";
}

// A 6000 x 4000 photo is decoded at 1/8 (750 x 500, not 96 MB) and the view
// keeps that copy only.
TEST_F(Composition, ALargeJpegIsDecodedAtTheShownSize)
{
    using namespace quillet::test;
    t_raster photo;
    photo.Width = 6000;
    photo.Height = 4000;
    photo.Pixels.resize(6000u * 4000);
    // A board of squares of 1000 pixels, red where the column and row numbers add up to an even
    // number: x 1500, y 500 is column 1, row 0, so blue.
    for (int y = 0; y < 4000; ++y)
        for (int x = 0; x < 6000; ++x)
            photo.Pixels[static_cast<std::size_t>(y) * 6000 + static_cast<std::size_t>(x)] =
                (x / 1000 + y / 1000) % 2 == 0 ? kRed : kBlue;
    Load(kHeader
        + Mixed({ Attached("image/jpeg", "photo.jpg", MakeJpeg(photo, t_jpegkind::Rgb, 50)) }));
    EXPECT_EQ(m_message.ErrorText, "");
    const std::vector<const t_block *> pictures = Pictures();
    ASSERT_EQ(pictures.size(), 1u);
    EXPECT_EQ(Pixels(pictures[0]->ItemRect.Height()), 500);
    EXPECT_EQ(Pixels(pictures[0]->ItemRect.Width()), 750);
    const t_raster &kept = pictures[0]->Picture->Raster();
    EXPECT_EQ(kept.Width, 750);
    EXPECT_EQ(kept.Height, 500);
    // Counts the reduced raster only: 750 x 500 x 4 is 1.5 MB, against 96 MB at full size.
    // Decoding in full and shrinking afterwards would give the same picture but fail here.
    EXPECT_EQ(m_message.RasterBytesDecoded, 750u * 500 * 4);
}

// Every real-world message composes without a crash or a hang; the count of
// views that end in an error line is printed.
TEST_F(Composition, CorpusMessagesCompose)
{
    // The messages lie outside the tests, so a machine without them skips the test and does not
    // fail it.
    const auto corpus = quillet::test::CorpusMessages();
    if (corpus.empty())
        GTEST_SKIP() << "no corpus at " << QUILLET_CORPUS;
    int files = 0;
    int errors = 0;
    for (const auto &path : corpus) {
        SCOPED_TRACE(path.filename().string());
        m_message.LoadMessage(m_view, path.string());
        ++files;
        // An error line is counted and printed but is no failure, since a real message may well be
        // broken. What must hold for each is that it composes and can be selected.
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

// A message file read ahead on its own thread composes what reading it at
// composition time composes, an unreadable one included, and keeps what the
// path named; the viewer's prefetch goes only to the window of its path.
TEST_F(Composition, AFileReadAheadComposesAsReadingItThen)
{
    // The missing file comes first, so the error path is covered even without a corpus and the
    // list is never empty for the back() calls below. Every ninth corpus message is enough of a
    // sample.
    std::vector<std::string> paths { "/nonexistent/x.eml" };
    const auto corpus = quillet::test::CorpusMessages();
    for (std::size_t i = 0; i < corpus.size(); i += 9)
        paths.push_back(corpus[i].string());
    for (const std::string &path : paths) {
        SCOPED_TRACE(path);
        // The plain load goes first and gives the text and error that the read-ahead load must
        // match.
        m_message.LoadMessage(m_view, path);
        m_view.SelectAll();
        const std::string read = m_view.GetSelectedText();
        const std::string error = m_message.ErrorText;

        t_messageprefetch prefetch(path);
        t_prefetchedmessage ahead = prefetch.Take();
        const t_loadedfile kept = KeepLoadedFile(path);
        // Compared before the load below, which moves the prefetched message away.
        EXPECT_EQ(ahead.File.Known, kept.Known);
        EXPECT_EQ(ahead.File.Identity, kept.Identity);
        m_message.LoadPrefetchedMessage(m_view, path, std::move(ahead));
        m_view.SelectAll();
        EXPECT_EQ(m_view.GetSelectedText(), read);
        EXPECT_EQ(m_message.ErrorText, error);
    }

    // A prefetch is held for one path. Asking for another path gives nothing and also drops it, so
    // it has to be started again before it can be taken.
    StartMessagePrefetch(paths.back());
    EXPECT_EQ(TakeMessagePrefetch("/another.eml"), nullptr);
    EXPECT_EQ(TakeMessagePrefetch(paths.back()), nullptr) << "dropped for another path";
    StartMessagePrefetch(paths.back());
    const std::unique_ptr<t_messageprefetch> taken = TakeMessagePrefetch(paths.back());
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(TakeMessagePrefetch(paths.back()), nullptr) << "taken once";
}
