// Hostile shapes of outside input: each must finish quickly with a sane
// result, whatever its size.

#include "mime/mime_parts.h"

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
