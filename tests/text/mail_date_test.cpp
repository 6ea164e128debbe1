/*
 * Checks how the text of a mail Date field becomes a moment in UTC, held as a double: whole days
 * since 30 December 1899 plus the fraction of a day. Expected values are built with At, compared
 * within kTolerance, and printed through Show when they differ. The clock, the TZ variable and the
 * short date form are shared by the whole process, so small guard objects change them for one
 * scope and undo the change in their destructors. A guard therefore has to be created before the
 * call under test and live until it returns. The table of whole fields comes first, then the
 * helpers are tested one by one.
 */
#include "text/mail_date.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <ostream>
#include <string>

using namespace quillet;

namespace {

// Replaces the clock that "today" is read from for the life of the object.
class t_fixedtoday {
public:
    explicit t_fixedtoday(double localNow)
    {
        // The lambda captures the number by value, because it is called long after the
        // constructor's parameter is gone.
        SetLocalClock([localNow] { return localNow; });
    }
    // An empty function brings the system clock back, not a clock installed earlier, so two of
    // these objects must not overlap.
    ~t_fixedtoday() { SetLocalClock({}); }
    // A copy would run the destructor a second time and drop the fixed clock while the first
    // object still needs it.
    t_fixedtoday(const t_fixedtoday &) = delete;
    t_fixedtoday &operator=(const t_fixedtoday &) = delete;
};

// Sets TZ for the life of the object and restores the previous value.
class t_timezone {
public:
    explicit t_timezone(const char *zone)
    {
        // The value is copied into a string at once, since the pointer from getenv may not survive
        // the setenv below.
        if (const char *old = std::getenv("TZ"))
            m_old = old;
        setenv("TZ", zone, 1);
        // The C library reads TZ again only when told to, so a change without tzset might go
        // unnoticed by later time calls.
        tzset();
    }
    ~t_timezone()
    {
        // A variable that was unset is removed again; setting it to an empty text would be a
        // different state from having none.
        if (m_old)
            setenv("TZ", m_old->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    t_timezone(const t_timezone &) = delete;
    t_timezone &operator=(const t_timezone &) = delete;

private:
    // Holds no value when TZ was not set at all, which the destructor must tell apart from an
    // empty value.
    std::optional<std::string> m_old;
};

// Restores the short date form when the test ends.
class t_dateformat {
public:
    // The old form is read in the initialiser list, before the body replaces it. Nested objects
    // unwind correctly because each one restores what it found.
    explicit t_dateformat(const t_shortdateformat &format)
        : m_old(ShortDateFormat())
    {
        SetShortDateFormat(format);
    }
    ~t_dateformat() { SetShortDateFormat(m_old); }
    t_dateformat(const t_dateformat &) = delete;
    t_dateformat &operator=(const t_dateformat &) = delete;

private:
    t_shortdateformat m_old;
};

// Builds a moment from a day number and a fraction: At(2010, 12, 21, 12) is 40533 + 0.5. Without a
// time it gives midnight.
double At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return EncodeDate(y, mo, d) + EncodeTime(h, mi, s);
}

// A tenth of a millisecond, in days.
constexpr double kTolerance = 1e-9;

// Turns a day number into readable text for failure messages. The raw number is added because the
// clock part is rounded to whole seconds and would hide a difference just above the tolerance.
std::string Show(double dateTime)
{
    const t_calendardate d = DecodeDate(dateTime);
    // DecodeDate rounds down, so the fraction is not negative even before day zero: -0.25 belongs
    // to day -1 and leaves 0.75, shown as 18:00:00.
    const double fraction = dateTime - EncodeDate(d.year, d.month, d.day);
    const long seconds = std::lround(fraction * 86400.0);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02ld:%02ld:%02ld (%.9f)", d.year, d.month,
        d.day, seconds / 3600, seconds / 60 % 60, seconds % 60, dateTime);
    return text;
}

} // namespace

TEST(Calendar, DatesCountDaysFromTheThirtiethOfDecember1899)
{
    // Whole days are exact in a double, so these can be compared without a tolerance.
    EXPECT_EQ(EncodeDate(1899, 12, 30), 0.0);
    EXPECT_EQ(EncodeDate(1900, 1, 1), 2.0);
    EXPECT_EQ(EncodeDate(2010, 12, 21), 40533.0);
    EXPECT_EQ(EncodeDate(1899, 12, 29), -1.0);
    EXPECT_DOUBLE_EQ(EncodeTime(12, 0, 0), 0.5);
    const t_calendardate d = DecodeDate(40533.75);
    EXPECT_EQ(d.year, 2010);
    EXPECT_EQ(d.month, 12);
    EXPECT_EQ(d.day, 21);
    // A quarter of a day before day zero is still 29 December; cutting towards zero would wrongly
    // give the 30th.
    EXPECT_EQ(DecodeDate(-0.25).day, 29);
    // 2000 is a leap year because it divides by 400, while 1900 divides only by 100 and is not.
    EXPECT_EQ(DaysInMonth(2000, 2), 29);
    EXPECT_EQ(DaysInMonth(1900, 2), 28);
    EXPECT_EQ(DaysInMonth(2010, 4), 30);
}

// One field text with the local time at which it is read and the UTC moment it must give. The
// current time belongs to the row because missing or two-digit years are settled against it.
struct t_daterow {
    const char *name;
    const char *field;
    double today; // local now
    double expected;
};
// Rows print as their names, so test names and failures stay readable.
void PrintTo(const t_daterow &row, std::ostream *os)
{
    *os << row.name;
}

// The rows run under the suite name "Fields/MailDate", so the plain tests named MailDate further
// down do not clash with this fixture class.
class MailDate : public testing::TestWithParam<t_daterow> { };

TEST_P(MailDate, FieldGivesTheMomentInUtc)
{
    const t_daterow &row = GetParam();
    // Must be in place before ParseMailDate runs, or rows with missing or short years would depend
    // on the day of the test run.
    const t_fixedtoday today(row.today);
    const double got = ParseMailDate(row.field);
    EXPECT_NEAR(got, row.expected, kTolerance)
        << "got " << Show(got) << ", expected " << Show(row.expected);
}

// Most rows are read on Saturday 25 December 2010 at noon.
const double kToday = At(2010, 12, 25, 12);

// The offset is subtracted: 14:30 +0300 gives 11:30, and +2500 is held at 23 hours, giving 15:30
// the day before. Without a readable offset the time stays as written. A two-digit year too far
// ahead drops a century: on 5 December 2010, "21 Dec 10" is 16 days away and becomes 1910, while
// on the 11th it is ten days away and stays 2010. A date without a year drops one year instead.
// Negative numbers count as huge ones and hit the upper limit. The last argument names each test,
// so row names must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Fields, MailDate,
    testing::Values(t_daterow { "zone_plus_0300", "Tue, 21 Dec 2010 14:30:00 +0300", kToday,
                        At(2010, 12, 21, 11, 30) },
        t_daterow { "zone_minus_0500", "Tue, 21 Dec 2010 14:30:00 -0500", kToday,
            At(2010, 12, 21, 19, 30) },
        t_daterow {
            "zone_plus_0530", "Tue, 21 Dec 2010 14:30:00 +0530", kToday, At(2010, 12, 21, 9, 0) },
        t_daterow { "zone_gmt", "Tue, 21 Dec 2010 14:30:00 GMT", kToday, At(2010, 12, 21, 14, 30) },
        t_daterow {
            "zone_comment", "Tue, 21 Dec 2010 14:30:00 (MSK)", kToday, At(2010, 12, 21, 14, 30) },
        t_daterow { "zone_after_several_blanks", "Tue, 21 Dec 2010 14:30:00   +0300", kToday,
            At(2010, 12, 21, 11, 30) },
        t_daterow {
            "zone_hours_only", "Tue, 21 Dec 2010 14:30:00 +03", kToday, At(2010, 12, 21, 11, 30) },
        t_daterow { "zone_one_digit_is_no_offset", "Tue, 21 Dec 2010 14:30:00 +3", kToday,
            At(2010, 12, 21, 14, 30) },
        t_daterow { "zone_crossing_midnight", "Tue, 21 Dec 2010 01:00:00 +0300", kToday,
            At(2010, 12, 20, 22, 0) },
        t_daterow {
            "no_weekday_no_seconds", "21 Dec 2010 14:30", kToday, At(2010, 12, 21, 14, 30) },
        t_daterow {
            "leading_blanks", "   21 Dec 2010 14:30:05", kToday, At(2010, 12, 21, 14, 30, 5) },
        t_daterow { "date_without_time", "Tue, 21 Dec 2010", kToday, At(2010, 12, 21) },
        t_daterow { "two_digit_year_this_century", "Tue, 21 Dec 10 14:30:00 +0000", kToday,
            At(2010, 12, 21, 14, 30) },
        t_daterow { "two_digit_year_ahead_goes_back_a_century", "Tue, 21 Dec 10 14:30:00",
            At(2010, 12, 5, 12), At(1910, 12, 21, 14, 30) },
        t_daterow { "two_digit_year_ten_days_ahead_stays", "Tue, 21 Dec 10 14:30:00",
            At(2010, 12, 11, 23, 59), At(2010, 12, 21, 14, 30) },
        t_daterow { "three_digit_year_ahead", "1 Jan 110", kToday, At(2010, 1, 1) },
        t_daterow { "three_digit_year", "1 Jan 110", At(2110, 1, 1), At(2110, 1, 1) },
        t_daterow { "no_year_this_year", "21 Dec 14:30", kToday, At(2010, 12, 21, 14, 30) },
        t_daterow { "no_year_ahead_is_last_year", "21 Dec 14:30", At(2010, 12, 5, 12),
            At(2009, 12, 21, 14, 30) },
        t_daterow { "no_year_early_in_the_year_stays", "2 Jan", kToday, At(2010, 1, 2) },
        t_daterow {
            "month_in_capitals", "Tue, 21 DEC 2010 14:30:00", kToday, At(2010, 12, 21, 14, 30) },
        t_daterow { "full_month_name_takes_todays_month", "Tue, 21 December 2010 14:30:00",
            At(2010, 6, 15, 12), At(2010, 6, 21, 14, 30) },
        t_daterow {
            "thirty_first_of_april", "Thu, 31 Apr 2010 10:00:00", kToday, At(2010, 4, 30, 10) },
        t_daterow { "thirtieth_of_february_leap_year", "30 Feb 2008", kToday, At(2008, 2, 29) },
        t_daterow { "day_zero_is_the_first", "0 Mar 2010", kToday, At(2010, 3, 1) },
        t_daterow { "unreadable_day_is_todays", "xx Mar 2010", kToday, At(2010, 3, 25) },
        t_daterow { "year_above_3000", "5 May 4000", kToday, At(3000, 5, 5) },
        t_daterow { "negative_year_counts_as_large", "5 May -1", kToday, At(3000, 5, 5) },
        t_daterow { "asctime_year_is_not_read", "Tue Dec 21 14:30:00 2010", At(2012, 12, 25, 12),
            At(2012, 12, 21, 14, 30) },
        t_daterow { "asctime_ahead_is_last_year", "Tue Dec 21 14:30:00 2010", At(2011, 3, 1, 12),
            At(2010, 12, 21, 14, 30) },
        t_daterow { "weekday_without_comma_reads_month_and_year", "Tue 21 Dec 2010", kToday,
            At(1921, 12, 1) },
        t_daterow { "weekday_without_comma_in_the_past", "Tue 21 Dec 2010", At(2022, 1, 1, 12),
            At(2021, 12, 1) },
        t_daterow { "no_space_after_comma_loses_the_day", "Tue,21 Dec 2010 14:30:00", kToday,
            At(2010, 12, 1, 14, 30) },
        // The time word begins after the first byte, so that byte is cut off.
        t_daterow { "no_space_at_all_gives_only_a_time", "Tue,21-Dec-2010,14:30:00", kToday,
            EncodeTime(0, 30, 0) },
        t_daterow { "month_and_year", "Dec 2010", kToday, At(2010, 12, 1) },
        t_daterow { "two_unknown_words", "foo bar", kToday, At(2010, 1, 1) },
        t_daterow { "year_alone", "2009", kToday, At(2009, 1, 1) },
        t_daterow {
            "hours_clamped", "Tue, 21 Dec 2010 25:30:00", kToday, At(2010, 12, 21, 23, 30) },
        t_daterow { "minutes_and_seconds_clamped", "Tue, 21 Dec 2010 14:75:99", kToday,
            At(2010, 12, 21, 14, 59, 59) },
        t_daterow { "negative_hour_counts_as_large", "Tue, 21 Dec 2010 -1:30:00", kToday,
            At(2010, 12, 21, 23, 30) },
        t_daterow { "zone_minutes_above_59_give_no_offset", "Tue, 21 Dec 2010 14:30:00 +0375",
            kToday, At(2010, 12, 21, 14, 30) },
        t_daterow { "zone_hours_clamped", "Tue, 21 Dec 2010 14:30:00 +2500", kToday,
            At(2010, 12, 20, 15, 30) },
        t_daterow { "dotted_date", "21.12.2010 14:30:00", kToday, At(2010, 12, 21, 14, 30) },
        t_daterow { "dotted_date_two_digit_year", "21.12.10", kToday, At(2010, 12, 21) },
        t_daterow { "dotted_date_without_year", "21.12", kToday, At(2010, 12, 21) },
        t_daterow { "dotted_date_invalid_is_today", "31.04.2010", kToday, At(2010, 12, 25) },
        t_daterow { "dotted_garbage_is_today", "1.x.2010", kToday, At(2010, 12, 25) },
        t_daterow { "empty_field", "", kToday, 0.0 },
        t_daterow { "blank_field", "   ", kToday, 0.0 }),
    [](const testing::TestParamInfo<t_daterow> &info) { return std::string(info.param.name); });

TEST(MailDate, EmbeddedNulEndsTheText)
{
    const t_fixedtoday today(kToday);
    // The length is given because the constructor without it would stop at the NUL: 11 bytes of
    // date, the NUL and 9 bytes of time make 21. The time behind the NUL is ignored, so midnight
    // is expected.
    const std::string field("21 Dec 2010\0 14:30:00", 21);
    EXPECT_NEAR(ParseMailDate(field), At(2010, 12, 21), kTolerance);
    // The literal is split so that the zeros do not join the escape and become a single octal
    // "\000". Only "+03" is read as the offset, which still means three hours.
    const std::string zone("21 Dec 2010 14:30:00 +03\0"
                           "00",
        27);
    EXPECT_NEAR(ParseMailDate(zone), At(2010, 12, 21, 11, 30), kTolerance);
}

TEST(MailDate, DottedDateFollowsTheShortDateForm)
{
    const t_fixedtoday today(kToday);
    {
        const t_dateformat us({ t_dateorder::MonthDayYear, '.' });
        EXPECT_NEAR(ParseMailDate("12.21.2010"), At(2010, 12, 21), kTolerance);
        // 21 cannot be a month in this order, so the whole word is refused and today at midnight
        // comes back: noon less half a day.
        EXPECT_NEAR(ParseMailDate("21.12.2010"), kToday - 0.5, kTolerance);
    }
    {
        const t_dateformat iso({ t_dateorder::YearMonthDay, '.' });
        EXPECT_NEAR(ParseMailDate("2010.12.21"), At(2010, 12, 21), kTolerance);
    }
    {
        // A locale that separates with "/" does not read dotted words.
        const t_dateformat slashes({ t_dateorder::DayMonthYear, '/' });
        EXPECT_NEAR(ParseMailDate("21.12.2010"), kToday - 0.5, kTolerance);
    }
    // The guards are gone, so this also shows that the day, month, year form with dots has been
    // restored.
    EXPECT_NEAR(ParseMailDate("21.12.2010"), At(2010, 12, 21), kTolerance);
}

// The second argument is returned when the text is not a whole number that fits an int. -9 is used
// because no valid row gives it, so a refusal cannot be mistaken for a result.
TEST(MailDateHelpers, ToIntReadsWholeDecimalNumbersOnly)
{
    struct t_row {
        const char *text;
        int expected;
    };
    // Blanks are accepted in front but not behind. The smallest int is written as a subtraction
    // because 2147483648 itself does not fit an int.
    const t_row rows[] = {
        { "12", 12 },
        { "  12", 12 },
        { "+5", 5 },
        { "-1", -1 },
        { "007", 7 },
        { "12a", -9 },
        { "12 ", -9 },
        { "", -9 },
        { "-", -9 },
        { "2147483647", 2147483647 },
        { "2147483648", -9 },
        { "-2147483648", -2147483647 - 1 },
        { "99999999999", -9 },
        { "1.5", -9 },
        { "$10", -9 },
    };
    for (const t_row &row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(ToInt(row.text, -9), row.expected);
    }
}

// A word matches wherever it occurs in the joined names, ignoring case, and the first hit counts.
// "n F" spans Jan and Feb and gives 1; "u" is first met in Jun and in Sun. "December" is longer
// than the stored "Dec" and gives 0, which is why a field with the full name takes today's month.
// Weekdays count from Sunday as 1.
TEST(MailDateHelpers, MonthAndWeekdayIndexMatchAnyPieceOfTheNameText)
{
    struct t_row {
        const char *word;
        int month;
        int weekday;
    };
    const t_row rows[] = {
        { "Jan", 1, 0 },
        { "Dec", 12, 0 },
        { "dec", 12, 0 },
        { "DEC", 12, 0 },
        { "December", 0, 0 },
        { "ar", 3, 0 },
        { "M", 3, 2 },
        { "Sun", 0, 1 },
        { "sat", 0, 7 },
        { "Tue", 0, 3 },
        { "21", 0, 0 },
        { "n F", 1, 0 },
        { "u", 6, 1 },
    };
    for (const t_row &row : rows) {
        SCOPED_TRACE(row.word);
        EXPECT_EQ(MonthIndex(row.word), row.month);
        EXPECT_EQ(WeekdayIndex(row.word), row.weekday);
    }
}

// A month outside 1 to 12 becomes January, not the nearest month. A day too large becomes the last
// day of that month, day 0 becomes the first, and years stop at 3000.
TEST(MailDateHelpers, MakeDateRepairsImpossibleDates)
{
    EXPECT_EQ(MakeDate(2010, 4, 31), EncodeDate(2010, 4, 30));
    EXPECT_EQ(MakeDate(2010, 2, 30), EncodeDate(2010, 2, 28));
    EXPECT_EQ(MakeDate(2010, 13, 5), EncodeDate(2010, 1, 5));
    EXPECT_EQ(MakeDate(2010, 0, 5), EncodeDate(2010, 1, 5));
    EXPECT_EQ(MakeDate(2010, 5, 0), EncodeDate(2010, 5, 1));
    EXPECT_EQ(MakeDate(65535, 12, 65535), EncodeDate(3000, 12, 31));
}

// Missing or unreadable numbers count as 0 and a fourth is ignored. Each number is limited on its
// own without carrying, so 25:75:75 gives 23:59:59.
TEST(MailDateHelpers, ParseTimeReadsUpToThreeNumbers)
{
    struct t_row {
        const char *text;
        double expected;
    };
    const t_row rows[] = {
        { "14:30:00", EncodeTime(14, 30, 0) },
        { "14:30", EncodeTime(14, 30, 0) },
        { "14", EncodeTime(14, 0, 0) },
        { "", 0.0 },
        { "1:2:3:4", EncodeTime(1, 2, 3) },
        { "25:75:75", EncodeTime(23, 59, 59) },
        { "xx:30:yy", EncodeTime(0, 30, 0) },
        { "14:30:", EncodeTime(14, 30, 0) },
    };
    for (const t_row &row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_NEAR(ParseTime(row.text), row.expected, kTolerance);
    }
}

TEST(MailDateHelpers, AbsentPiecesGiveZero)
{
    // An absent date gives 0, unlike an empty one, which gives today.
    EXPECT_EQ(ParseDatePart(std::nullopt), 0.0);
    EXPECT_EQ(ParseTimeAndZone(std::nullopt), 0.0);
    // The minus sign covers the minutes too: 10:00 plus 1:30 is 11:30.
    EXPECT_NEAR(ParseTimeAndZone("10:00 -0130"), EncodeTime(11, 30, 0), kTolerance);
    // The result may be negative and is not wrapped into the day. Added to a date, minus two hours
    // then lands at 22:00 on the day before.
    EXPECT_NEAR(ParseTimeAndZone("01:00 +0300"), -EncodeTime(2, 0, 0), kTolerance);
}

TEST(MailDateHelpers, EmptyDateTextIsToday)
{
    const t_fixedtoday today(kToday);
    // The clock stands at noon, but only the day is taken from it.
    EXPECT_EQ(ParseDatePart(""), At(2010, 12, 25));
}

TEST(LocalTimeBias, FollowsTheTimeZone)
{
    {
        const t_timezone utc("UTC");
        EXPECT_EQ(LocalTimeBias(), 0.0);
    }
    {
        // In TZ the sign is reversed: "XYZ-3" lies three hours ahead of UTC, so the bias is +3/24
        // = 0.125 of a day.
        const t_timezone east("XYZ-3");
        EXPECT_NEAR(LocalTimeBias(), 0.125, kTolerance);
    }
    {
        const t_timezone west("ABC+5:30");
        EXPECT_NEAR(LocalTimeBias(), -5.5 / 24, kTolerance);
    }
}

TEST(LocalClock, SystemClockIsUsedUnlessOneIsInstalled)
{
    // A fixed zone makes the local time predictable: the expected value is UTC plus 0.125 of a
    // day.
    const t_timezone east("XYZ-3");
    // Unix time counts seconds from 1970, so it is divided into days here and moved to the 1899
    // day count by adding the day number of 1 January 1970.
    const double unixDays = static_cast<double>(std::time(nullptr)) / 86400.0;
    const double expected = unixDays + EncodeDate(1970, 1, 1) + 0.125;
    // A few seconds of slack for the time between the two readings.
    EXPECT_NEAR(LocalNow(), expected, 5.0 / 86400.0);
    {
        const t_fixedtoday fixed(kToday);
        EXPECT_EQ(LocalNow(), kToday);
    }
    // Leaving the block removed the fixed clock, so the system clock must answer again.
    EXPECT_NEAR(LocalNow(), expected, 5.0 / 86400.0);
}
