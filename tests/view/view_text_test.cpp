// The view's text by character offsets and the keyboard's item focus, on the
// plain canvas: every selection made through offsets is the text between
// them, and Tab visits the links and pictures in document order, wrapping and
// scrolling them into view.

#include "support/view_fakes.h"
#include "view/item_focus.h"
#include "view/text_control.h"
#include "view/view_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillet {
namespace {

    using test::t_fakewindow;
    using test::t_testpicture;

    struct ViewTextTest : ::testing::Test {
        ViewTextTest()
        {
            view.Font = { "DejaVu Sans", 9, clWindowText, 0 };
            view.Clear();
            view.SetTextStyle(clBlack, fsBold);
            view.AddText(0, 0, "Subject line");
            view.AddText(0, 0, "Sender");
            view.AddLine(-20, "(date)");
            view.SetTextStyle(clBlack, 0);
            view.AddLines(0, 20,
                "first www.one.example and a@b.example\r\nsecond\r\n\r\nthird www.two.example\r\n",
                0, true);
        }
        t_fakewindow window;
        t_textcontrol view { &window };
    };

    TEST_F(ViewTextTest, TheTextIsTheSelectedTextOfSelectAll)
    {
        t_viewtext text;
        text.Build(view);
        view.SelectAll();
        EXPECT_EQ(text.Text(), view.GetSelectedText());
        EXPECT_NE(text.Text().find("Sender\t(date)"), std::string::npos) << text.Text();
        // Building leaves the selection as it was.
        view.Blocks().AnchorPoint = view.Blocks().CaretPoint = { 5, 5 };
        text.Build(view);
        EXPECT_TRUE(view.SelectionEmpty());
        EXPECT_FALSE(text.Stale(view));
        view.AddText(0, 0, "more");
        EXPECT_TRUE(text.Stale(view));
    }

    TEST_F(ViewTextTest, EverySelectionByOffsetsIsTheTextBetweenThem)
    {
        t_viewtext text;
        text.Build(view);
        const std::string &all = text.Text();
        // The offsets inside runs and at their ends; those inside the line
        // breaks and tabs between runs stand for the next run's start.
        const auto joint = [](char c) { return c == '\r' || c == '\n' || c == '\t'; };
        std::vector<std::size_t> offsets;
        for (std::size_t o = 0; o <= all.size(); ++o)
            if (o == all.size() || !joint(all[o]) || (o > 0 && !joint(all[o - 1])))
                offsets.push_back(o);
        for (std::size_t a : offsets) {
            for (std::size_t b : offsets) {
                if (b < a)
                    continue;
                text.Select(view, a, b);
                ASSERT_EQ(view.GetSelectedText(), all.substr(a, b - a)) << a << " to " << b;
                std::size_t start = 0;
                std::size_t end = 0;
                text.Selection(view, start, end);
                if (a == b) {
                    EXPECT_TRUE(view.SelectionEmpty());
                    continue;
                }
                ASSERT_EQ(start, a) << a << " to " << b;
                ASSERT_EQ(end, b) << a << " to " << b;
            }
        }
    }

    TEST_F(ViewTextTest, EachCharactersPlaceLeadsBackToIt)
    {
        t_viewtext text;
        text.Build(view);
        const std::string &all = text.Text();
        for (std::size_t o = 0; o < all.size(); ++o) {
            if (all[o] == '\r' || all[o] == '\n' || all[o] == '\t')
                continue;
            const t_rect r = text.CharRect(view, o);
            ASSERT_GT(r.Right, r.Left) << o;
            EXPECT_EQ(text.OffsetAt(view, { (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2 }),
                static_cast<long long>(o))
                << o;
        }
        EXPECT_EQ(text.OffsetAt(view, { -100, -100 }), -1);
    }

    TEST_F(ViewTextTest, TabVisitsTheReachableItemsInOrderWrappingAndScrollingThemIntoView)
    {
        // A picture far below, outside the client area.
        t_testpicture picture(40, 40);
        view.AddText(0, 400, "end");
        view.AddPicture(0, 20, picture, 40);
        view.LastItem()->ItemKind = ikPicture;
        // Narrower than the first line: the mail address lies right of it.
        window.Size = { 120, 80 };
        view.Resize();
        t_itemfocus focus(view);
        EXPECT_EQ(focus.Focused(), nullptr);
        std::vector<std::string> seen;
        for (int i = 0; i < 5; ++i) {
            const t_block *item = focus.Move(true);
            ASSERT_NE(item, nullptr);
            EXPECT_EQ(item, focus.Focused());
            seen.push_back(item->ItemKind == ikPicture ? "picture" : std::string(item->Text));
            // In view: the item lies within the client area.
            const t_rect r = view.ToClient(item->ItemRect);
            EXPECT_GE(r.Top, 0) << seen.back();
            EXPECT_LE(r.Bottom, window.Size.Y) << seen.back();
            EXPECT_GE(r.Left, 0) << seen.back();
            EXPECT_LE(r.Right, window.Size.X) << seen.back();
        }
        EXPECT_EQ(seen,
            (std::vector<std::string> { "www.one.example", "a@b.example", "www.two.example",
                "picture", "www.one.example" }));
        EXPECT_EQ(focus.Move(false)->ItemKind, ikPicture);
        focus.Clear();
        EXPECT_EQ(focus.Move(false)->ItemKind, ikPicture) << "backwards starts at the end";
        // A document without such items has nothing to focus.
        view.Clear();
        view.AddText(0, 0, "plain");
        EXPECT_EQ(focus.Move(true), nullptr);
        EXPECT_EQ(focus.Focused(), nullptr);
    }

} // namespace
} // namespace quillet
