/*
 * Checks DateTimeText in its plain form and in the form that follows Qt's default locale.
 */
#include "platform/date_text.h"
#include "platform/qt/date_text_qt.h"

#include <gtest/gtest.h>

#include <QLocale>

using namespace quillet;

namespace {
// 2026-12-21 = 46377 days after 1899-12-30.
constexpr double kDay = 46377.0;
} // namespace

TEST(DateText, CoreFormIsTheCLocaleFormWithoutTimeAtMidnight)
{
    EXPECT_EQ(DateTimeText(kDay + (10 * 3600 + 15 * 60 + 7) / 86400.0), "2026-12-21 10:15:07");
    EXPECT_EQ(DateTimeText(kDay), "2026-12-21");
    EXPECT_EQ(DateTimeText(2.0), "1900-01-01");
    // This is 0.000864 seconds before midnight, so rounding to seconds moves the date on and drops
    // the time.
    EXPECT_EQ(DateTimeText(kDay + 0.99999999), "2026-12-22"); // rounds to the next midnight
}

TEST(DateText, LocaleFormUsesShortDateAndTimeWithSeconds)
{
    // LocaleDateTimeText is in the slot while this object lives; each setDefault below then
    // changes the text.
    const t_servicescope localeForm(DateTextSlot, LocaleDateTimeText);
    QLocale::setDefault(QLocale(QLocale::C));
    EXPECT_EQ(DateTimeText(kDay + 0.5), "2026-12-21 12:00:00");
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(DateTimeText(kDay + 0.5), "21.12.26 12:00:00");
    EXPECT_EQ(DateTimeText(kDay), "21.12.26");
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    EXPECT_EQ(DateTimeText(kDay + 0.5).substr(0, 8), "21.12.20");
}
