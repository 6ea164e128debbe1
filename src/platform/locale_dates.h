#pragma once

// The date text of the user's locale without Qt: the locale table that the
// build writes from the installed Qt (src/platform/qt/gen), the way Qt finds
// the system locale in the environment, and Qt's date and time patterns. The
// text is byte for byte what LocaleDateTimeText (the Qt form) gives.

#include <optional>
#include <span>
#include <string>

namespace quillet {

// What one locale of Qt's table gives the date text. Texts are UTF-16.
struct t_localedates {
    // The short date format and the long time format without its zone name.
    const char16_t *DateFormat = u"";
    const char16_t *TimeFormat = u"";
    // The am and pm texts, upper- and lower-cased.
    const char16_t *AmUpper = u"";
    const char16_t *AmLower = u"";
    const char16_t *PmUpper = u"";
    const char16_t *PmLower = u"";
    // The 12 short month names, or nullptr when the date format names no
    // month.
    const char16_t *const *ShortMonths = nullptr;
    // Qt's QLocale::Language, Script and Territory of the locale.
    int Language = 0;
    int Script = 0;
    int Territory = 0;
    // The digit zero of the locale's numbers.
    char32_t Zero = U'0';
    // The formats use only the pattern letters formatted here (no day names,
    // no long month names).
    bool Formattable = true;
    // The locale is Qt's C locale.
    bool IsC = false;
};

// Every locale of the table (empty when the build had no Qt).
[[nodiscard]] std::span<const t_localedates> LocaleDateTable();

// The locale QLocale(name) chooses, as Qt parses the name
// (language[_script][_territory][.codeset][@modifier]); nullptr when the
// table cannot tell (a name with a script, or no table).
[[nodiscard]] const t_localedates *LocaleDatesOfName(std::string_view name);

// The parts of the system locale the date text reads, as Qt takes them from
// the environment: the time locale (LC_ALL, LC_TIME, LANG, else C) gives the
// formats and the am/pm texts, the number locale (LC_ALL, LC_NUMERIC, LANG)
// the digits of the time, and the language of the messages locale (LC_ALL,
// LC_MESSAGES, LANG, and the first of LANGUAGE where Qt lets it override)
// whether the C form is written.
struct t_systemdates {
    const t_localedates *Time = nullptr;
    const t_localedates *Numbers = nullptr;
    bool CLanguage = true;
};

// The system locale's parts from the variables getenv returns; nullopt when
// the text cannot be told to be Qt's without Qt: a name the table cannot
// resolve, a format with a pattern not formatted here, or a LANGUAGE that
// decides the language in a way not modelled here.
[[nodiscard]] std::optional<t_systemdates> SystemDates(const char *(*getenv)(const char *));

// The date text of dateTime (as DateTimeText) in the forms of dates.
[[nodiscard]] std::string SystemDateTimeText(const t_systemdates &dates, double dateTime);

// A form for DateTextSlot: SystemDateTimeText with the process environment,
// read once; the C locale form where SystemDates cannot tell.
[[nodiscard]] std::string EnvironmentDateTimeText(double dateTime);

} // namespace quillet
