/*
 * Turns the text of a mail Date field into a day count with a fraction, where 0 is midnight on 30
 * December 1899, and supplies the calendar and clock arithmetic for that. ParseMailDate splits the
 * field at the word with the first ":"; ParseDatePart reads what stands before it,
 * ParseTimeAndZone the rest, and the sum is the result, in UTC when a numeric zone was read.
 * Missing or unreadable parts get defaults instead of an error. The installed clock and short date
 * format are process-wide state that steers how incomplete dates are read.
 */
#include "text/mail_date.h"

#include "text/text_helpers.h"

#include <cmath>
#include <cstdint>
#include <ctime>
#include <limits>
#include <string>
#include <utility>

namespace quillet {

namespace {

    // IndexIn divides an offset by four, so every entry here and in the weekday list must stay
    // three letters plus one blank.
    constexpr std::string_view kMonthNames = "Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec";
    constexpr std::string_view kWeekdayNames = "Sun Mon Tue Wed Thu Fri Sat";

    // Ten days: a date without a century or year that would lie further ahead
    // than this is placed a century or a year earlier.
    constexpr double kFutureSlack = 10.0;

    // Days from 1 January 1970 of a proleptic Gregorian date (H. Hinnant's
    // days_from_civil).
    constexpr std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d)
    {
        // Counting years from March puts the leap day last, so the month formula below needs no
        // leap year case.
        y -= m <= 2 ? 1 : 0;
        // Division truncates toward zero; the shift by 399 makes negative years round down, which
        // keeps yoe within 0 to 399.
        const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
        const auto yoe = static_cast<unsigned>(y - era * 400);
        // The fraction gives the days before a month counted from March: for January (3m - 459
        // aside, index 10) it is (1530 + 2) / 5 = 306.
        const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
        const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
        // An era of 400 years has 146097 days, and 719468 moves day 0 from 1 March of year 0 to 1
        // January 1970.
        return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
    }

    // The inverse of DaysFromCivil, with the same years starting in March. Day 0 becomes 719468,
    // which is era 4 and day 135080 of it; that gives year 369 of the era, day 306 of the year,
    // month index 10, and so 1 January 1970.
    t_calendardate CivilFromDays(std::int64_t z)
    {
        z += 719468;
        const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
        const auto doe = static_cast<unsigned>(z - era * 146097);
        // Taking out the leap days first makes each year 365 days long for the division; without
        // this the last days of a year could fall into the next one.
        const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
        const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
        const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
        const unsigned mp = (5 * doy + 2) / 153;
        const unsigned d = doy - (153 * mp + 2) / 5 + 1;
        const unsigned m = mp < 10 ? mp + 3 : mp - 9;
        // January and February were counted with the previous March-based year, so they get the
        // one back.
        return { static_cast<int>(y + (m <= 2 ? 1 : 0)), static_cast<int>(m), static_cast<int>(d) };
    }

    // 30 December 1899 counted from 1 January 1970.
    constexpr std::int64_t kEpochDays = DaysFromCivil(1899, 12, 30);

    // The static is built on first use, so the clock can be installed or read during static
    // initialisation of other files.
    t_localclock &InstalledClock()
    {
        static t_localclock clock;
        return clock;
    }

    t_shortdateformat &InstalledFormat()
    {
        static t_shortdateformat format;
        return format;
    }

    // Gives the whole text when there is no NUL, because substr cuts the npos length down to what
    // is there.
    std::string_view UpToNul(std::string_view s)
    {
        return s.substr(0, s.find('\0'));
    }

    // The C string at p, which lies in a NUL-terminated buffer.
    std::string_view CString(const char *p)
    {
        return p == nullptr ? std::string_view() : p;
    }

    // The whole text as a decimal integer with an optional sign after leading
    // blanks; none when it is not entirely that or outside the 32-bit range.
    std::optional<int> ReadInt(std::string_view text)
    {
        std::size_t i = 0;
        while (i < text.size() && text[i] == ' ')
            ++i;
        bool negative = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
            negative = text[i] == '-';
            ++i;
        }
        if (i == text.size())
            return std::nullopt;
        std::int64_t value = 0;
        for (; i < text.size(); ++i) {
            const char c = text[i];
            if (c < '0' || c > '9')
                return std::nullopt;
            value = value * 10 + (c - '0');
            // Stops before the 64-bit sum can overflow on a long digit string. One more than the
            // largest int is let through so that "-2147483648" can still be read; the check after
            // the sign rejects the positive form.
            if (value > std::int64_t(std::numeric_limits<int>::max()) + 1)
                return std::nullopt;
        }
        if (negative)
            value = -value;
        if (value > std::numeric_limits<int>::max() || value < std::numeric_limits<int>::min())
            return std::nullopt;
        return static_cast<int>(value);
    }

    // Numbers of the field are used as 16-bit unsigned values: a negative
    // number counts as a very large one and is clamped as such.
    unsigned Word16(int value)
    {
        // For example, -1 becomes 65535, which the callers clamp to the last day, hour 23 or year
        // 3000.
        return static_cast<std::uint16_t>(value);
    }

    // Gives the position from 1, or 0 when the word is not found: "Mar" lies at offset 8, so it
    // gives 1 + 8 / 4 = 3.
    int IndexIn(std::string_view names, std::string_view word)
    {
        word = UpToNul(word);
        const char *at = FindNoCase(names.data(), word, names.data() + names.size());
        if (at == nullptr)
            return 0;
        return 1 + static_cast<int>((at - names.data()) / 4);
    }

    // ReadShortDate fills in the year even when the word has none, so ParseDatePart does not move
    // such a date back a year.
    struct t_datefields {
        unsigned day = 0;
        unsigned month = 0;
        std::optional<unsigned> year;
    };

    // A one-word date in the short date form: two or three numbers of up to
    // four digits between separators. A missing year is this year's; a year
    // of one or two digits is placed within 50 years of this year. Nothing
    // when the word is not such a date or names no existing day.
    std::optional<t_datefields> ReadShortDate(std::string_view word, int thisYear)
    {
        const t_shortdateformat format = InstalledFormat();
        unsigned numbers[3] = {};
        std::size_t digitCounts[3] = {};
        std::size_t count = 0;
        std::size_t i = 0;
        while (true) {
            // Reached only after a separator, so a third separator makes the word invalid.
            if (count == 3)
                return std::nullopt;
            std::size_t digits = 0;
            unsigned value = 0;
            // A fifth digit ends the number and then fails the separator check, so long digit runs
            // are refused and value cannot overflow.
            while (i < word.size() && word[i] >= '0' && word[i] <= '9' && digits < 4) {
                value = value * 10 + static_cast<unsigned>(word[i] - '0');
                ++digits;
                ++i;
            }
            // Also refuses an empty word and one that ends in a separator, such as "5.3.".
            if (digits == 0)
                return std::nullopt;
            numbers[count] = value;
            digitCounts[count] = digits;
            ++count;
            if (i == word.size())
                break;
            if (word[i] != format.separator)
                return std::nullopt;
            ++i;
        }
        if (count < 2)
            return std::nullopt;

        auto y = static_cast<unsigned>(thisYear);
        unsigned m = 0;
        unsigned d = 0;
        // Four keeps this year, used when the word has only two numbers, from being placed in a
        // century again below.
        std::size_t yearDigits = 4;
        if (count == 3) {
            switch (format.order) {
            case t_dateorder::DayMonthYear:
                d = numbers[0], m = numbers[1], y = numbers[2], yearDigits = digitCounts[2];
                break;
            case t_dateorder::MonthDayYear:
                m = numbers[0], d = numbers[1], y = numbers[2], yearDigits = digitCounts[2];
                break;
            case t_dateorder::YearMonthDay:
                y = numbers[0], m = numbers[1], d = numbers[2], yearDigits = digitCounts[0];
                break;
            }
        } else if (format.order == t_dateorder::DayMonthYear) {
            d = numbers[0], m = numbers[1];
        } else {
            m = numbers[0], d = numbers[1];
        }
        if (yearDigits <= 2) {
            // In 2030 the base is 1980, with century 1900: 80 gives 1980, while 79 gives 1979,
            // which is below the base and becomes 2079.
            const int centuryBase = thisYear - 50;
            int full = static_cast<int>(y) + centuryBase / 100 * 100;
            if (full < centuryBase)
                full += 100;
            y = static_cast<unsigned>(full);
        }
        // The month is checked before DaysInMonth is asked, and a day such as 31.04 is refused
        // here, not clamped as in MakeDate.
        if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1
            || d > static_cast<unsigned>(DaysInMonth(static_cast<int>(y), static_cast<int>(m))))
            return std::nullopt;
        return t_datefields { d, m, y };
    }

} // namespace

// --- Calendar -------------------------------------------------------------

double EncodeDate(int year, int month, int day)
{
    // No range check is made here; MakeDate clamps its values before calling.
    return static_cast<double>(
        DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) - kEpochDays);
}

// The result is a fraction of a day: 6 hours give 0.25. The 60.0 makes the whole sum floating
// point.
double EncodeTime(int hours, int minutes, int seconds, int milliseconds)
{
    return ((hours * 60.0 + minutes) * 60.0 + seconds + milliseconds / 1000.0) / 86400.0;
}

t_calendardate DecodeDate(double dateTime)
{
    // Rounding down, not toward zero, keeps times before the epoch on their own day: -0.5 is noon
    // on 29 December 1899.
    return CivilFromDays(static_cast<std::int64_t>(std::floor(dateTime)) + kEpochDays);
}

// Gives 0 for a month outside 1 to 12. February has 29 days in 2000 but 28 in 1900.
int DaysInMonth(int year, int month)
{
    static constexpr int kDays[12] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    if (month < 1 || month > 12)
        return 0;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

// --- Clock and locale ------------------------------------------------------

void SetLocalClock(t_localclock clock)
{
    // Installing an empty clock brings LocalNow back to the system clock.
    InstalledClock() = std::move(clock);
}

double LocalNow()
{
    const t_localclock &clock = InstalledClock();
    return clock ? clock() : SystemLocalNow();
}

double SystemLocalNow()
{
    timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    // localtime_r need not notice a changed TZ by itself.
    tzset();
    tm local {};
    localtime_r(&now.tv_sec, &local);
    // tm_year counts from 1900 and tm_mon from 0, hence the two additions; nanoseconds are cut to
    // whole milliseconds.
    return EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday)
        + EncodeTime(
            local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(now.tv_nsec / 1000000));
}

double LocalTimeBias()
{
    // Local time and UTC of one and the same instant differ by exactly the
    // zone's offset at that instant.
    const std::time_t now = std::time(nullptr);
    tzset();
    tm local {};
    localtime_r(&now, &local);
    // tm_gmtoff is in seconds east of UTC and includes daylight saving time, so a zone two hours
    // ahead gives 7200 / 86400, one twelfth of a day.
    return static_cast<double>(local.tm_gmtoff) / 86400.0;
}

void SetShortDateFormat(const t_shortdateformat &format)
{
    InstalledFormat() = format;
}

t_shortdateformat ShortDateFormat()
{
    return InstalledFormat();
}

// --- The Date field --------------------------------------------------------

int ToInt(std::string_view text, int defaultValue)
{
    return ReadInt(UpToNul(text)).value_or(defaultValue);
}

int MonthIndex(std::string_view word)
{
    return IndexIn(kMonthNames, word);
}

int WeekdayIndex(std::string_view word)
{
    return IndexIn(kWeekdayNames, word);
}

// Clamps instead of failing, so each input gives a date: 31 April becomes 30 April, and month 0 or
// 13 becomes January. Month and year must be settled before the last day is looked up, since
// DaysInMonth gives 0 for a bad month.
double MakeDate(unsigned year, unsigned month, unsigned day)
{
    if (month < 1 || month > 12)
        month = 1;
    if (day == 0)
        day = 1;
    if (year > 3000)
        year = 3000;
    const auto last =
        static_cast<unsigned>(DaysInMonth(static_cast<int>(year), static_cast<int>(month)));
    if (day > last)
        day = last;
    return EncodeDate(static_cast<int>(year), static_cast<int>(month), static_cast<int>(day));
}

// No text gives 0, but text without words gives today, since day and month start from the clock.
// The number of words then decides how they are read, and the year is settled last.
double ParseDatePart(std::optional<std::string_view> dateText)
{
    if (!dateText)
        return 0;
    // The words are pointers into this copy, so it has to live as long as they are used.
    std::string buffer(UpToNul(*dateText));
    char *cursor = buffer.data();
    char *end = cursor + buffer.size();
    char *w1 = NextWord(cursor, end);
    char *w2 = NextWord(cursor, end);
    char *w3 = NextWord(cursor, end);

    // Today is read once for the whole date.
    const double today = std::floor(LocalNow());
    const t_calendardate now = DecodeDate(today);
    auto day = static_cast<unsigned>(now.day);
    auto month = static_cast<unsigned>(now.month);
    std::optional<unsigned> year;

    // Weekday, month, day (the asctime order): the day is the third word.
    if (w1 != nullptr && w2 != nullptr && w3 != nullptr && WeekdayIndex(CString(w1)) > 0) {
        // Clearing the third word sends "Mon Jan 5" to the two-word case as "5 Jan", with the year
        // worked out below.
        w1 = w3;
        w3 = nullptr;
    }

    // A word that is not a number leaves the year unset, which is different from year 0: an unset
    // year is chosen near today, while 0 is expanded to 2000 or 1900.
    auto readYear = [](const char *word) -> std::optional<unsigned> {
        if (const std::optional<int> value = ReadInt(CString(word)))
            return Word16(*value);
        return std::nullopt;
    };

    if (w1 != nullptr && w2 != nullptr && w3 != nullptr) {
        day = Word16(ToInt(CString(w1), now.day));
        month = static_cast<unsigned>(MonthIndex(CString(w2)));
        year = readYear(w3);
    } else if (w1 != nullptr && w2 != nullptr) {
        // With the month name first, the second word is a year and not a day: "Mar 98" means 1
        // March 1998.
        if (const int m = MonthIndex(CString(w1)); m > 0) {
            month = static_cast<unsigned>(m);
            day = 1;
            year = readYear(w2);
        } else if (const int m2 = MonthIndex(CString(w2)); m2 > 0) {
            month = static_cast<unsigned>(m2);
            day = Word16(ToInt(CString(w1), now.day));
        } else {
            month = 1;
            day = 1;
        }
    } else if (w1 != nullptr) {
        const std::string_view word = CString(w1);
        // Without a dot the single word is taken as a year, so "1999" is 1 January 1999. A dotted
        // word that ReadShortDate refuses leaves today's date in place.
        if (word.find('.') == std::string_view::npos) {
            day = 1;
            month = 1;
            year = readYear(w1);
        } else if (const std::optional<t_datefields> date = ReadShortDate(word, now.year)) {
            day = date->day;
            month = date->month;
            year = date->year;
        }
    }

    // Only the three-word case can leave 0 here, when its second word is no month name.
    if (month == 0)
        month = static_cast<unsigned>(now.month);

    const auto thisYear = static_cast<unsigned>(now.year);
    if (!year) {
        const double d = MakeDate(thisYear, month, day);
        // On 3 January, "28 Dec" would lie almost a year ahead and so goes to the previous year,
        // while "10 Jan" is within the slack and stays.
        return d - today > kFutureSlack ? MakeDate(thisYear - 1, month, day) : d;
    }
    // Covers three-digit years counted from 1900 too: with today in 2030, 124 is first tried as
    // 2124, lies too far ahead, and becomes 2024.
    if (*year < 1000) {
        const double d = MakeDate(*year + 2000, month, day);
        return d - today > kFutureSlack ? MakeDate(*year + 1900, month, day) : d;
    }
    return MakeDate(*year, month, day);
}

// Subtracts the zone to reach UTC: "12:00 +0300" is 0.5 - 0.125 = 0.375, or 09:00. The result may
// be below 0 or above 1, which moves the date once ParseMailDate adds the two parts. A zone given
// by name, or none, leaves the time unchanged.
double ParseTimeAndZone(std::optional<std::string_view> timeText)
{
    if (!timeText)
        return 0;
    std::string buffer(UpToNul(*timeText));
    char *start = buffer.data();
    char *end = start + buffer.size();
    double offset = 0;
    if (char *space = const_cast<char *>(FindSpace(start, end))) {
        *space = '\0';
        const char *zone = SkipBlanks(static_cast<const char *>(space), end);
        if (zone != nullptr && (*zone == '+' || *zone == '-')) {
            const char *digits = zone + 1;
            // The digit pairs are read only when enough characters remain, so "+03" gives three
            // hours and no minutes.
            const std::ptrdiff_t available = end - digits;
            auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
            unsigned hours = 0;
            unsigned minutes = 0;
            if (available >= 2 && isDigit(digits[0]) && isDigit(digits[1]))
                hours = Word16(ToInt(std::string_view(digits, 2), 0));
            if (hours > 23)
                hours = 23;
            if (available >= 4 && isDigit(digits[2]) && isDigit(digits[3]))
                minutes = Word16(ToInt(std::string_view(digits + 2, 2), 0));
            // A zone with impossible minutes is no zone at all.
            if (minutes <= 59) {
                offset = (hours * 60.0 + minutes) / 1440.0;
                if (*zone == '-')
                    offset = -offset;
            }
        }
    }
    // start now ends at the NUL written over the first blank, so ParseTime sees the time without
    // the zone.
    return ParseTime(CString(start)) - offset;
}

// A part that is missing or not a number counts as 0, so "9:30" is 09:30:00. Parts that are too
// large are clamped, so a leap second of 60 becomes 59.
double ParseTime(std::string_view timeText)
{
    std::string buffer(UpToNul(timeText));
    char *cursor = buffer.data();
    char *end = cursor + buffer.size();
    // Each call continues from where the cursor was left, so the order of these three lines
    // decides which part is the hours, minutes and seconds.
    const char *t1 = NextToken(cursor, ':', end);
    const char *t2 = NextToken(cursor, ':', end);
    const char *t3 = NextToken(cursor, ':', end);
    unsigned hours = Word16(ToInt(CString(t1), 0));
    unsigned minutes = Word16(ToInt(CString(t2), 0));
    unsigned seconds = Word16(ToInt(CString(t3), 0));
    if (hours > 23)
        hours = 23;
    if (minutes > 59)
        minutes = 59;
    if (seconds > 59)
        seconds = 59;
    return EncodeTime(
        static_cast<int>(hours), static_cast<int>(minutes), static_cast<int>(seconds));
}

// In "Mon, 5 Jan 2004 12:00:00 +0300" the date text is "5 Jan 2004" and the time text is "12:00:00
// +0300", giving 37991 + 0.375. A field with neither part gives 0.
double ParseMailDate(std::string_view text)
{
    // A writable copy ending in NUL; the steps below cut it with NULs. The
    // field ends at its first NUL.
    std::string buffer(UpToNul(text));
    char *start = buffer.data();
    char *end = start + buffer.size();

    // The date starts after the blank that follows the weekday's comma, else
    // at the first word.
    const char *dateStart = nullptr;
    if (const char *comma = FindExact(start, ",", end)) {
        // With a comma but no blank after it, dateStart stays null and the date counts as 0.
        if (const char *space = FindSpace(comma, end))
            dateStart = SkipBlanks(space, end);
    } else {
        dateStart = SkipBlanks(static_cast<const char *>(start), end);
    }

    // The time is the word that holds the first ":"; the date ends before it.
    char *timeStart = const_cast<char *>(FindWordStart(start, ":", end));
    // This cut must come before dateText is made below, because CString measures up to the first
    // NUL. A time at the very start has no character before it to overwrite.
    if (timeStart != nullptr && timeStart > start)
        timeStart[-1] = '\0';
    // When the field starts with the time, both pointers meet at the same word, which must not be
    // read as a date as well.
    if (timeStart != nullptr && dateStart != nullptr && dateStart >= timeStart)
        dateStart = nullptr;

    std::optional<std::string_view> dateText;
    // An unset optional means 0 to both parsers, while an empty date text would mean today.
    if (dateStart != nullptr)
        dateText = CString(dateStart);
    std::optional<std::string_view> timeText;
    if (timeStart != nullptr)
        timeText = CString(timeStart);
    return ParseDatePart(dateText) + ParseTimeAndZone(timeText);
}

} // namespace quillet
