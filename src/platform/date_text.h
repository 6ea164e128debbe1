#pragma once

// The text of a date-time for the view: the user's short date, a blank and the
// time with seconds, without a zone name; the time is left out at exactly
// midnight. The core's own form is the C locale's "yyyy-MM-dd HH:mm:ss"; the
// Qt layer installs the user's locale form at start-up, and quillet-cat
// without Qt the same form from the core's locale table
// (platform/locale_dates.h).

#include "platform/service_slot.h"

#include <string>

namespace quillet {

// A form of the text: dateTime is days since 30 December 1899, the time of
// day as the fraction; the result is Windows-1251.
using t_datetext = std::string(double dateTime);

// The date text slot: the C locale form (PosixDateTimeText) until another
// form is installed.
extern t_serviceslot<t_datetext> DateTextSlot;
// The text of the date-time in the installed form.
[[nodiscard]] std::string DateTimeText(double dateTime);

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
