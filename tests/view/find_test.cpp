// Finding in the view's document: forwards and backwards with the wrap, the
// case of Latin and Cyrillic letters, matches across the runs of a line (a
// link inside a sentence, the sender and the date), the selection and the
// marks a match leaves, the scrolling to it, and the bar's messages.

#include "platform/cp1251.h"
#include "platform/desktop_values.h"
#include "support/view_fakes.h"
#include "view/text_control.h"
#include "view/text_find.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillet {
namespace {

    using test::t_fakewindow;

    // The order of members matters: the find object refers to the view and the view to the window,
    // so each is built after the one it needs and destroyed before it.
    struct FindTest : ::testing::Test {
        FindTest()
        {
            view.Font = { "DejaVu Sans", 9, clWindowText, 0 };
            view.Clear();
        }
        void Lines(const std::vector<std::string> &lines)
        {
            view.AddLineList(0, 0, lines, 0, true);
        }
        // The view's text is in code page 1251; converting it lets the tests compare with the
        // UTF-8 literals in this source.
        std::string Selected() { return Cp1251ToUtf8(view.GetSelectedText()); }
        t_fakewindow window;
        t_textcontrol view { &window };
        t_textfind find { view };
    };

    TEST_F(FindTest, GoesForwardsAndBackwardsAndWrapsAtEitherEnd)
    {
        Lines({ "one fish", "two fish", "red fish", "blue fish" });
        struct Step {
            const char *name;
            // A pointer to member lets one table drive both directions. The steps form one walk,
            // each starting from the match where the one before stopped, so their order cannot be
            // changed.
            t_findresult (t_textfind::*go)();
            t_findresult result;
            std::size_t number;
        };
        // Setting the pattern searches at once and selects the first match, which is why the walk
        // below begins with number 2.
        ASSERT_EQ(find.SetPattern("fish"), t_findresult::Found);
        EXPECT_EQ(find.MatchCount(), 4U);
        EXPECT_EQ(find.CurrentNumber(), 1U);
        const Step steps[] = {
            { "next", &t_textfind::Next, t_findresult::Found, 2 },
            { "next", &t_textfind::Next, t_findresult::Found, 3 },
            { "next", &t_textfind::Next, t_findresult::Found, 4 },
            { "next past the end", &t_textfind::Next, t_findresult::Wrapped, 1 },
            { "previous past the start", &t_textfind::Previous, t_findresult::WrappedBack, 4 },
            { "previous", &t_textfind::Previous, t_findresult::Found, 3 },
        };
        for (const Step &step : steps) {
            SCOPED_TRACE(step.name);
            EXPECT_EQ((find.*step.go)(), step.result);
            EXPECT_EQ(find.CurrentNumber(), step.number);
            EXPECT_EQ(Selected(), "fish");
        }
        // The current match is the selection: the third line's.
        EXPECT_EQ(view.Blocks().AnchorPoint.Y, view.Blocks().Item(2).ItemRect.Bottom);
        // The other three are marked.
        EXPECT_EQ(view.Blocks().Marks().size(), 3U);
    }

    TEST_F(FindTest, TypingMoreKeepsTheMatchAndAShorterPatternFindsFromIt)
    {
        Lines({ "alpha beta", "alphabet", "alpine" });
        // Without a pattern there is nothing to step to, and the result says so rather than
        // reporting a failed search.
        ASSERT_EQ(find.Next(), t_findresult::Empty);
        EXPECT_EQ(find.SetPattern("al"), t_findresult::Found);
        EXPECT_EQ(find.Next(), t_findresult::Found);
        EXPECT_EQ(find.CurrentNumber(), 2U); // "alphabet"
        // A changed pattern is searched from the start of the current match and not from behind
        // it. "alphabet" still fits "alp", so it stays number 2 while the user goes on typing.
        EXPECT_EQ(find.SetPattern("alp"), t_findresult::Found);
        EXPECT_EQ(find.CurrentNumber(), 2U);
        EXPECT_EQ(find.SetPattern("alphab"), t_findresult::Found);
        // Numbers count the matches of the present pattern, so the same place goes from 2 to 1
        // once "alpha beta" and "alpine" drop out.
        EXPECT_EQ(find.CurrentNumber(), 1U); // "alphabet" is the only match
        EXPECT_EQ(Selected(), "alphab");
        EXPECT_EQ(find.SetPattern("alpi"), t_findresult::Found);
        EXPECT_EQ(Selected(), "alpi");
        EXPECT_EQ(find.SetPattern("alpx"), t_findresult::NotFound);
        // A failed search must also remove the marks of the pattern before it, or they would
        // highlight text that no longer matches.
        EXPECT_TRUE(view.Blocks().Marks().empty());
        EXPECT_EQ(find.SetPattern(""), t_findresult::Empty);
    }

    TEST_F(FindTest, IgnoresTheCaseOfLatinAndCyrillicLettersAndTakesYoForYe)
    {
        Lines({ Utf8ToCp1251("Ещё ПИСЬМО от Ивана"), Utf8ToCp1251("письмо Quillet"),
            Utf8ToCp1251("Її і Ґґ ЎЎ"), "QUILLET" });
        struct Row {
            const char *pattern; // UTF-8
            std::size_t count;
        };
        const Row rows[] = {
            { "письмо", 2 },
            { "ПиСьМо", 2 },
            { "еще", 1 },
            { "ЕЩЁ", 1 },
            { "quillet", 2 },
            { "її", 1 },
            { "ґҐ", 1 },
            { "ўў", 1 },
            { "иван", 1 },
            { "петр", 0 },
        };
        for (const Row &row : rows) {
            SCOPED_TRACE(row.pattern);
            // No Stop is needed between rows: the count covers the whole document, wherever the
            // search happens to start.
            find.SetPattern(Utf8ToCp1251(row.pattern));
            EXPECT_EQ(find.MatchCount(), row.count);
        }
        // Folding a folded byte must change nothing, for all 256 values. Capital Ё shows why: it
        // has to go straight to е, since stopping at ё would give a letter that folds once more,
        // and two spellings of a word could then differ.
        for (int c = 0; c < 256; ++c) {
            const auto folded = FoldCase1251(static_cast<unsigned char>(c));
            EXPECT_EQ(FoldCase1251(folded), folded) << c;
        }
    }

    TEST_F(FindTest, FindsAcrossTheRunsOfALine)
    {
        // A link inside a sentence is a run of its own between two others.
        Lines({ "first line", "see www.example.com/page now" });
        // The sender and the date, apart on one line.
        view.AddText(0, 10, "Anna <anna@example.ru>");
        view.AddLine(-20, "(1 May 2024 10:00)");
        // One run for the first line, three for the sentence with its link, and at least one for
        // the sender: the rows need these borders, or no match would cross any.
        ASSERT_GE(view.Blocks().Count(), 5U);
        struct Row {
            const char *pattern;
            const char *selected;
        };
        const Row rows[] = {
            { "see www", "see www" },
            { "com/page now", "com/page now" },
            { "e www.example.com/page n", "e www.example.com/page n" },
            { "ru> (1 may", "ru>\t(1 May" },
            { "anna@example.ru> ", "anna@example.ru>" },
            { " (1 may", "(1 May" },
        };
        for (const Row &row : rows) {
            SCOPED_TRACE(row.pattern);
            // Forgets the current match, so that each row searches from the top of the view and
            // does not depend on the row before.
            find.Stop();
            ASSERT_EQ(find.SetPattern(row.pattern), t_findresult::Found);
            EXPECT_EQ(Selected(), row.selected);
        }
        // A match over three runs leaves a mark in each other match's runs.
        find.Stop();
        view.Clear();
        Lines({ "a www.x.org b", "a www.x.org b" });
        ASSERT_EQ(find.SetPattern("a www.x.org b"), t_findresult::Found);
        EXPECT_EQ(find.MatchCount(), 2U);
        EXPECT_EQ(view.Blocks().Marks().size(), 3U);
    }

    TEST_F(FindTest, AMatchOutOfSightIsScrolledIntoView)
    {
        std::vector<std::string> lines;
        for (int i = 0; i < 200; ++i)
            lines.push_back("line " + std::to_string(i));
        Lines(lines);
        ASSERT_EQ(view.ScrollY(), 0);
        ASSERT_EQ(find.SetPattern("line 150"), t_findresult::Found);
        const t_rect r = view.ViewCanvas().LogicalToDevice(view.Blocks().Item(150).ItemRect);
        EXPECT_GT(view.ScrollY(), 0);
        EXPECT_LE(view.ScrollY(), r.Top);
        EXPECT_GE(view.ScrollY() + window.Size.Y, r.Bottom);
        // A match already in sight moves nothing.
        const int y = view.ScrollY();
        // The next line ends just 12 pixels lower, so it is in sight only if the first scroll left
        // some room below its match.
        ASSERT_EQ(find.SetPattern("line 151"), t_findresult::Found);
        EXPECT_EQ(view.ScrollY(), y);
        // The search starts at the top of the view when there is no match yet.
        find.Stop();
        ASSERT_EQ(find.SetPattern("line 1"), t_findresult::Found);
        EXPECT_EQ(Selected(), "line 1");
        EXPECT_GE(view.Blocks().AnchorPoint.Y, view.Blocks().Item(140).ItemRect.Top);
    }

    TEST_F(FindTest, TheBarsMessagesFollowTheLanguage)
    {
        const bool russian = RussianUI;
        struct Row {
            bool russian;
            t_findresult result;
            std::size_t current;
            const char *text;
        };
        const Row rows[] = {
            { false, t_findresult::NotFound, 0, "Not found" },
            { true, t_findresult::NotFound, 0, "Не найдено" },
            { false, t_findresult::Found, 2, "2 of 5" },
            { true, t_findresult::Found, 2, "2 из 5" },
            { false, t_findresult::Wrapped, 1, "1 of 5, from the top" },
            { false, t_findresult::WrappedBack, 5, "5 of 5, from the bottom" },
            { true, t_findresult::Wrapped, 1, "1 из 5, с начала" },
            { false, t_findresult::Empty, 0, "" },
        };
        // The total is 5 throughout. A search that found nothing or had no pattern leaves the
        // numbers out of its message.
        for (const Row &row : rows) {
            SCOPED_TRACE(row.text);
            // The language is read when the text is made, so the flag has to be set before the
            // call. It is global, hence the saved value put back after the loop.
            RussianUI = row.russian;
            EXPECT_EQ(Cp1251ToUtf8(FindStatusText(row.result, row.current, 5)), row.text);
        }
        RussianUI = russian;
    }

    TEST_F(FindTest, TheDocumentIsReadAgainAfterItChanged)
    {
        Lines({ "old text" });
        ASSERT_EQ(find.SetPattern("new"), t_findresult::NotFound);
        view.Clear();
        Lines({ "new text" });
        // The pattern "new" outlives the change of document, but the text gathered for the failed
        // search does not fit any more. Next has to notice this and gather it again; searching the
        // old copy would report nothing found, or positions in items that are gone.
        EXPECT_EQ(find.Next(), t_findresult::Found);
        EXPECT_EQ(Selected(), "new");
        EXPECT_EQ(find.SearchedText(), "new text");
    }

} // namespace
} // namespace quillet
