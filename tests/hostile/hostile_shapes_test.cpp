// Hostile shapes of outside input: each must finish quickly with a sane
// result, whatever its size.

#include "app/message_view.h"
#include "codec/header_words.h"
#include "mime/mime_parts.h"
#include "text/html_to_text.h"
#include "view/text_control.h"

#include <gtest/gtest.h>

#include <string>

using namespace quillet;

TEST(HostileShapes, HeaderOfAMillionFieldsIsSearchedInOnePass)
{
    std::string block;
    block.reserve(12 << 20);
    for (int i = 0; i < 1000000; ++i)
        block += "X-F: v\r\n";
    block += "Subject: last\r\nContent-Type: text/plain; charset=koi8-r\r\n\r\nbody";
    const t_mimeparts parts(block.data(), block.size());
    ASSERT_EQ(parts.Count(), 1);
    const t_mimepart &p = *parts.Items(0);
    EXPECT_EQ(GetHeaderValue(p, "subject"), " last");
    EXPECT_EQ(GetHeaderParameter(p, "Content-Type", "charset"), "koi8-r");
    EXPECT_EQ(GetHeaderValue(p, "From"), "");
    EXPECT_EQ(p.Body(), "body");
}

TEST(HostileShapes, MessageOfAMillionTinyPartsSplitsLinearly)
{
    std::string block = "Content-Type: multipart/mixed; boundary=z\r\n\r\n";
    block.reserve(8 << 20);
    for (int i = 0; i < 1000000; ++i)
        block += "--z\r\n\r\n";
    block += "--z--\r\n";
    const t_mimeparts parts(block.data(), block.size());
    // The message and one (empty) part between each two delimiters; the area
    // between the last delimiter and the closing one is empty and not cut.
    EXPECT_EQ(parts.Count(), 1000000);
    EXPECT_EQ(parts.FindHtmlPart(), nullptr);
}

TEST(HostileShapes, FieldFoldedAMillionTimesUnfoldsLinearly)
{
    std::string block = "Subject: a";
    for (int i = 0; i < 1000000; ++i)
        block += "\r\n b";
    block += "\r\n\r\n";
    const t_mimeparts parts(block.data(), block.size());
    EXPECT_EQ(GetHeaderValue(*parts.Items(0), "Subject").size(), 1000002u);
}

TEST(HostileShapes, SubjectOfTwentyThousandEncodedWordsDecodesInOnePass)
{
    // 20,000 KOI8-R words of "Привет" (base64 8NLJ18XU), one space apart: the
    // spaces between encoded words go, the words join.
    std::string subject;
    subject.reserve(1 << 20);
    while (subject.size() < (1 << 20) - 64) {
        subject += "=?koi8-r?B?8NLJ18XU?= ";
    }
    const std::size_t words = subject.size() / 22;
    ASSERT_GE(words, 20000u);
    std::string expected;
    for (std::size_t i = 0; i < words; ++i)
        expected += "\xCF\xF0\xE8\xE2\xE5\xF2";
    std::string decoded = DecodeHeaderWords(subject);
    while (!decoded.empty() && decoded.back() == ' ')
        decoded.pop_back();
    EXPECT_EQ(decoded, expected);
}

TEST(HostileShapes, HtmlBodyOfTenMegabytesOfOpeningBracketsConvertsToNothing)
{
    EXPECT_EQ(HtmlToText(std::string(10 << 20, '<')), "");
}

namespace {

t_textcontrol &Composed(t_textcontrol &view, t_messageview &message, std::string bytes)
{
    ConfigureMessageView(view);
    message.LoadMessageFromBytes(view, std::move(bytes));
    return view;
}

} // namespace

// Logical coordinates are clamped (at 2^29), so a run far wider than any
// screen keeps sane rectangles and extents instead of overflowing.
TEST(HostileShapes, BodyLineOfFiftyMegabytesWithoutSpacesStaysOneClampedRun)
{
    const std::size_t size = 50u << 20;
    std::string bytes = "Subject: long\r\nContent-Type: text/plain\r\n\r\n";
    bytes.append(size, 'a');
    t_textcontrol view;
    t_messageview message;
    Composed(view, message, std::move(bytes));
    EXPECT_TRUE(message.ErrorText.empty());
    const t_block &body = *view.LastItem();
    EXPECT_EQ(body.Text.size(), size);
    EXPECT_GT(body.ItemRect.Right, body.ItemRect.Left);
    EXPECT_LE(body.ItemRect.Right, 1 << 29);
    EXPECT_LE(view.Blocks().ExtentWidth, 1 << 29);
    EXPECT_GT(view.Blocks().ExtentWidth, 0);
    view.SelectAll();
    // "long", CR LF, the empty line of the 20-pixel gap, the body line.
    EXPECT_EQ(view.GetSelectedText().size(), 4 + 2 + 2 + size);
}

TEST(HostileShapes, PictureClaimingSixtyFiveThousandSquareIsNoPicture)
{
    // A bitmap header announcing 65535 x 65535 at 32 bits (16 GiB) and no pixels.
    std::string bmp = "BM";
    auto put = [&bmp](std::uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            bmp.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    put(54, 4);
    put(0, 4);
    put(54, 4);
    put(40, 4);
    put(65535, 4);
    put(65535, 4);
    put(1, 2);
    put(32, 2);
    bmp.append(24, '\0');
    std::string b64;
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (std::size_t i = 0; i + 2 < bmp.size(); i += 3) {
        const std::uint32_t n = (static_cast<unsigned char>(bmp[i]) << 16)
            | (static_cast<unsigned char>(bmp[i + 1]) << 8)
            | static_cast<unsigned char>(bmp[i + 2]);
        for (int k = 18; k >= 0; k -= 6)
            b64.push_back(kAlphabet[(n >> k) & 63]);
    }
    t_textcontrol view;
    t_messageview message;
    Composed(view, message,
        "Subject: huge\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\nContent-Type: "
        "image/bmp\r\n"
        "Content-Transfer-Encoding: base64\r\n\r\n"
            + b64 + "\r\n--b--\r\n");
    EXPECT_TRUE(message.ErrorText.empty());
    for (std::size_t i = 0; i < view.Blocks().Count(); ++i)
        EXPECT_NE(view.Blocks().Item(i).ItemKind, ikPicture);
    // The attachment line still lists it.
    EXPECT_EQ(view.LastItem()->Text, "image.bmp");
}
