// The windows' titles and their place inside the screen's available area.

#include "app/window_layout.h"
#include "platform/cp1251.h"
#include "platform/desktop_values.h"

#include <gtest/gtest.h>

namespace quillet {
namespace {

    TEST(WindowLayout, TitlesNameTheSubject)
    {
        // RussianUI is global, so the value found here is put back at the end for the tests that
        // follow.
        const bool russian = RussianUI;
        EXPECT_EQ(Cp1251ToUtf8(
                      WindowTitleText(Utf8ToCp1251("Добро пожаловать в Quillet"), "Quillet 0.1")),
            "Добро пожаловать в Quillet — Quillet 0.1");
        // With no subject the dash goes too, leaving the caption alone.
        EXPECT_EQ(WindowTitleText("", "Quillet 0.1"), "Quillet 0.1");
        RussianUI = false;
        EXPECT_EQ(SourceTitleText("Hello"), "Source: Hello");
        RussianUI = true;
        EXPECT_EQ(Cp1251ToUtf8(SourceTitleText(Utf8ToCp1251("Привет"))), "Исходный текст: Привет");
        RussianUI = russian;
    }

    TEST(WindowLayout, TheWindowStaysInsideTheAvailableArea)
    {
        struct Row {
            const char *name;
            t_rect available;
            // When empty, the window is centred in the available area.
            std::optional<t_point> at;
            t_rect placed;
        };
        // Rectangles are left, top, right, bottom. For the first row, (1920 - 704) / 2 = 608 and
        // (1080 - 572) / 2 = 254. In the second, the top is 32 + (992 - 572) / 2 = 242, counted
        // from the area's own top. For the place past the edge, 900 + 704 exceeds 1024, so the
        // left becomes 1024 - 704 = 320 and the top 768 - 572 = 196.
        const Row rows[] = {
            { "centred on a large screen", { 0, 0, 1920, 1080 }, {}, { 608, 254, 1312, 826 } },
            { "centred in an area beside a panel", { 0, 32, 1280, 1024 }, {},
                { 288, 242, 992, 814 } },
            // 1280 x 1024 at a scale factor of 2, a panel of 30 logical pixels.
            { "smaller than a small screen", { 0, 30, 640, 512 }, {}, { 0, 30, 640, 512 } },
            { "at a given place", { 0, 0, 1920, 1080 }, t_point { 100, 120 },
                { 100, 120, 804, 692 } },
            { "a given place past the edge moves back", { 0, 0, 1024, 768 }, t_point { 900, 700 },
                { 320, 196, 1024, 768 } },
            { "a given place above the area", { 0, 40, 1024, 768 }, t_point { -50, 0 },
                { 0, 40, 704, 612 } },
        };
        for (const Row &row : rows) {
            SCOPED_TRACE(row.name);
            EXPECT_EQ(PlaceWindow(row.available, { 704, 572 }, row.at), row.placed);
        }
    }

    TEST(WindowLayout, TheGivenPlaceIsReadStrictly)
    {
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        EXPECT_EQ(ParseWindowAt("12,-34"), (t_point { 12, -34 }));
        // Exactly two numbers and one comma are accepted; even a space before the comma makes the
        // text invalid.
        for (const char *bad : { "", "12", "12,", ",3", "1,2,3", "a,b", "1 ,2" })
            EXPECT_FALSE(ParseWindowAt(bad).has_value()) << bad;
    }

} // namespace
} // namespace quillet
