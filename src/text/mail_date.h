#pragma once

// The Date field of a message (RFC 822 section 5, RFC 5322 section 3.3) read
// tolerantly into a date-time in UTC, and the local offset from UTC.
//
// A date-time is a double counting days since 30 December 1899, 00:00; the
// fraction is the time of day (0.5 is noon). A value below 1 carries only a
// time of day. The scale is linear also before 1899: a date plus a time is
// their sum.

#include <functional>
#include <optional>
#include <string_view>

namespace quillet {

// --- Calendar -------------------------------------------------------------

// The date-time of a calendar date (proleptic Gregorian), midnight. The date
// is taken as given: callers pass a valid one.
[[nodiscard]] double EncodeDate(int year, int month, int day);
// The time of day as a fraction of a day.
[[nodiscard]] double EncodeTime(int hours, int minutes, int seconds, int milliseconds = 0);

struct t_calendardate {
    int year = 0;
    int month = 0;
    int day = 0;
};
// The calendar date of a date-time (the day it falls on).
[[nodiscard]] t_calendardate DecodeDate(double dateTime);
[[nodiscard]] int DaysInMonth(int year, int month);

// --- Clock and locale ------------------------------------------------------

// The source of the current local date-time. The program reads the system
// clock; tests install a fixed one. An empty function restores the system
// clock. Like the short date form below, a process-wide setting for the one
// thread that parses dates.
using t_localclock = std::function<double()>;
void SetLocalClock(t_localclock clock);
// The current local date-time from the installed clock.
[[nodiscard]] double LocalNow();
// The current local date-time from the system clock and the time zone (TZ).
[[nodiscard]] double SystemLocalNow();

// Local time minus UTC at the moment of the call, in days (UTC+3 gives 0.125).
// Read from the system clock and the time zone (TZ).
[[nodiscard]] double LocalTimeBias();

// The user's short date form, used for a date written as one dotted word.
enum class t_dateorder { DayMonthYear, MonthDayYear, YearMonthDay };
struct t_shortdateformat {
    t_dateorder order = t_dateorder::DayMonthYear;
    char separator = '.';
};
// Day.month.year until the platform layer sets the locale's own form.
void SetShortDateFormat(const t_shortdateformat &format);
[[nodiscard]] t_shortdateformat ShortDateFormat();

// --- The Date field --------------------------------------------------------

// The moment the field names, in UTC; 0 when it holds neither a date nor a
// time. Missing pieces are filled in from today (LocalNow), out-of-range
// values are clamped, two-digit years are placed in a century. Never fails.
// The text ends at its first NUL.
[[nodiscard]] double ParseMailDate(std::string_view text);

// Steps of ParseMailDate, exposed for tests. Texts end at their first NUL.

// The text as a whole decimal integer with an optional sign and leading
// blanks; the default when it is empty, not entirely a number or outside the
// 32-bit range.
[[nodiscard]] int ToInt(std::string_view text, int defaultValue);
// 1 plus the position of the word inside "Jan Feb ... Dec" (ignoring case)
// divided by 4, or 0: "Dec" gives 12, "ar" gives 3, "December" gives 0.
[[nodiscard]] int MonthIndex(std::string_view word);
// The same over "Sun Mon Tue Wed Thu Fri Sat".
[[nodiscard]] int WeekdayIndex(std::string_view word);
// The date with a month outside 1-12 taken as 1, day 0 as 1 and a year above
// 3000 as 3000; a day the month lacks (31 April) gives the month's last day.
[[nodiscard]] double MakeDate(unsigned year, unsigned month, unsigned day);
// The date text (day, month name, year; or the weekday-first asctime order;
// or one dotted word). None gives 0; any other text gives a date.
[[nodiscard]] double ParseDatePart(std::optional<std::string_view> dateText);
// The time text with an optional numeric zone after it, as UTC time of day;
// none gives 0. May fall outside 0 to 1 once the zone is applied.
[[nodiscard]] double ParseTimeAndZone(std::optional<std::string_view> timeText);
// Up to three ":"-separated numbers, clamped to 23:59:59, as a time of day.
[[nodiscard]] double ParseTime(std::string_view timeText);

} // namespace quillet
