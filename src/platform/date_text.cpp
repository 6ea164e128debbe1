/*
 * Turns a day count with a fractional time into calendar fields and text. DateTimeText calls
 * whatever form the slot holds, at first PosixDateTimeText, which formats the fields CivilTime
 * gets by rounding to whole seconds and splitting off the days.
 */
#include "platform/date_text.h"

#include <cmath>
#include <cstdio>

namespace quillet {

namespace {
    // Days since 1970-01-01 to a civil date (proleptic Gregorian).
    void CivilFromDays(long long z, int &y, int &m, int &d)
    {
        // Counts from 0000-03-01, so a leap day ends its year; eras are 400 years, 146097 days.
        z += 719468;
        const long long era = (z >= 0 ? z : z - 146096) / 146097;
        const long long doe = z - era * 146097;
        const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
        const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
        const long long mp = (5 * doy + 2) / 153;
        d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
        m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
        y = static_cast<int>(yoe + era * 400 + (m <= 2 ? 1 : 0));
    }
} // namespace

constinit t_serviceslot<t_datetext> DateTextSlot(&PosixDateTimeText);

std::string DateTimeText(double dateTime)
{
    return DateTextSlot.Current()(dateTime);
}

t_civiltime CivilTime(double dateTime)
{
    t_civiltime t;
    // NaN, infinities and far-off values give the default 1899-12-30 midnight, and the casts below
    // stay in range.
    if (!std::isfinite(dateTime) || std::fabs(dateTime) > 3.0e6)
        return t;
    // 1899-12-30 is 25569 days before 1970-01-01.
    const long long seconds = std::llround(dateTime * 86400.0);
    long long days = seconds / 86400;
    long long rest = seconds % 86400;
    // Division truncates towards zero, so borrow a day: -0.25 gives rest -21600, then 64800 and
    // day -1, 1899-12-29 18:00.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    CivilFromDays(days - 25569, t.Year, t.Month, t.Day);
    t.Hour = static_cast<int>(rest / 3600);
    t.Minute = static_cast<int>(rest / 60 % 60);
    t.Second = static_cast<int>(rest % 60);
    return t;
}

std::string PosixDateTimeText(double dateTime)
{
    const t_civiltime t = CivilTime(dateTime);
    char text[48];
    if (t.Hour == 0 && t.Minute == 0 && t.Second == 0)
        std::snprintf(text, sizeof text, "%04d-%02d-%02d", t.Year, t.Month, t.Day);
    else
        std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.Year, t.Month, t.Day,
            t.Hour, t.Minute, t.Second);
    return text;
}

} // namespace quillet
