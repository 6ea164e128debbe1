#pragma once

// The text of a date-time for the view: the user's short date, a blank and the
// time with seconds, without a zone name; the time is left out at exactly
// midnight. The core's own form is the C locale's "yyyy-MM-dd HH:mm:ss"; the
// Qt layer installs the user's locale form at start-up.

#include <string>

namespace quillet {

// dateTime: days since 30 December 1899, the time of day as the fraction.
using t_datetextfunction = std::string (*)(double dateTime);

// Windows-1251 text of the date-time through the installed function.
[[nodiscard]] std::string DateTimeText(double dateTime);
// Installs f (nullptr restores the C locale form).
void SetDateTimeTextFunction(t_datetextfunction f);

struct t_civiltime {
    int Year = 1899;
    int Month = 12;
    int Day = 30;
    int Hour = 0;
    int Minute = 0;
    int Second = 0;
};

// The calendar date and time of a date-time, rounded to the nearest second.
[[nodiscard]] t_civiltime CivilTime(double dateTime);
// The C locale form, "yyyy-MM-dd HH:mm:ss" or "yyyy-MM-dd" at midnight.
[[nodiscard]] std::string PosixDateTimeText(double dateTime);

} // namespace quillet
