#include "platform/locale_dates.h"

#include "platform/cp1251.h"
#include "platform/date_text.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace quillet {

namespace {

    // A language or territory code Qt reads in a locale name, and its id.
    struct t_localecode {
        char Code[4];
        unsigned short Id;
    };

    // The locale of a name with language Language and territory Territory
    // where it is not the language's own.
    struct t_territorylocale {
        unsigned short Language;
        unsigned short Territory;
        unsigned short Locale;
    };

// The table the build writes from Qt (locale_dates_gen), or an empty one.
#include "platform/locale_dates_table.inc"

    const t_localedates *CLocale()
    {
        for (const t_localedates &locale : kLocales) {
            if (locale.IsC)
                return &locale;
        }
        return nullptr;
    }

    // The id of code (already in the table's case), or 0.
    int CodeId(std::span<const t_localecode> codes, std::string_view code)
    {
        const auto found = std::lower_bound(
            codes.begin(), codes.end(), code, [](const t_localecode &row, std::string_view key) {
                return std::string_view(row.Code) < key;
            });
        return found != codes.end() && std::string_view(found->Code) == code ? found->Id : 0;
    }

    bool IsAsciiAlnum(char c)
    {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    }

    // Qt's test for a script code: four characters found first at a code's
    // start in the list of codes (case counts).
    bool IsScriptCode(std::string_view tag)
    {
        if (tag.size() != 4)
            return false;
        const std::string_view all(kScriptCodes);
        const std::size_t at = all.find(tag);
        return at != std::string_view::npos && at % 4 == 0;
    }

    // The locale name's language, script and territory tags as Qt splits
    // them; false when the name has no language tag (the C locale).
    bool SplitLocaleName(std::string_view name, std::string_view &language,
        std::string_view &script, std::string_view &territory)
    {
        enum class t_state { Language, Script, Territory, Done };
        t_state state = t_state::Language;
        while (!name.empty() && state != t_state::Done) {
            const std::string_view tag = name.substr(0, name.find_first_of("_-.@"));
            if (tag.empty() || !std::all_of(tag.begin(), tag.end(), IsAsciiAlnum))
                break;
            name = tag.size() < name.size() ? name.substr(tag.size() + 1) : std::string_view();
            const bool more = !name.empty();
            if (state == t_state::Language) {
                if (tag.size() != 2 && tag.size() != 3)
                    return false;
                language = tag;
                state = more ? t_state::Script : t_state::Done;
            } else if (state == t_state::Script && IsScriptCode(tag)) {
                script = tag;
                state = more ? t_state::Territory : t_state::Done;
            } else {
                territory = tag;
                state = t_state::Done;
            }
        }
        return state != t_state::Language;
    }

    // The variable's value, empty when unset.
    std::string_view Variable(const char *(*getenv)(const char *), const char *name)
    {
        const char *value = getenv(name);
        return value != nullptr ? std::string_view(value) : std::string_view();
    }

    void AppendCodePoint(std::u16string &out, char32_t c)
    {
        if (c < 0x10000) {
            out += static_cast<char16_t>(c);
        } else {
            out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        }
    }

    // value in the locale's digits, zero-padded to width.
    void AppendNumber(std::u16string &out, int value, int width, char32_t zero)
    {
        char digits[16];
        const int n = std::snprintf(digits, sizeof digits, "%0*d", width, value);
        for (int i = 0; i < n; ++i) {
            if (digits[i] >= '0' && digits[i] <= '9')
                AppendCodePoint(out, zero + static_cast<char32_t>(digits[i] - '0'));
            else
                out += static_cast<char16_t>(digits[i]);
        }
    }

    // The quoted text at format[i] (a quote), as Qt reads it: "''" is a
    // quote, inside quotes too; i moves past the closing quote.
    std::u16string QuotedText(std::u16string_view format, std::size_t &i)
    {
        ++i;
        if (i < format.size() && format[i] == u'\'') {
            ++i;
            return u"'";
        }
        std::u16string text;
        while (i < format.size()) {
            if (format[i] == u'\'') {
                if (i + 1 < format.size() && format[i + 1] == u'\'') {
                    text += u'\'';
                    i += 2;
                    continue;
                }
                break;
            }
            text += format[i++];
        }
        if (i < format.size())
            ++i;
        return text;
    }

    // Whether the format has an am/pm pattern outside quotes, which makes
    // "h" a 12-hour clock.
    bool HasAmPm(std::u16string_view format)
    {
        for (std::size_t i = 0; i < format.size();) {
            if (format[i] == u'\'') {
                (void)QuotedText(format, i);
                continue;
            }
            if (format[i] == u'a' || format[i] == u'A')
                return true;
            ++i;
        }
        return false;
    }

    enum class t_part { Date, Time };

    // format as Qt's QLocale::toString of a date (part Date) or a time (part
    // Time) writes it: patterns of the other part are plain text.
    std::u16string FormatPart(std::u16string_view format, t_part part, const t_civiltime &t,
        const t_localedates &names, char32_t zero)
    {
        std::u16string out;
        const bool twelveHour = part == t_part::Time && HasAmPm(format);
        for (std::size_t i = 0; i < format.size();) {
            const char16_t c = format[i];
            if (c == u'\'') {
                out += QuotedText(format, i);
                continue;
            }
            int repeat = 1;
            while (i + repeat < format.size() && format[i + repeat] == c)
                ++repeat;
            bool used = true;
            if (part == t_part::Date && c == u'y') {
                repeat = repeat >= 4 ? 4 : repeat >= 2 ? 2 : 1;
                if (repeat == 4)
                    AppendNumber(out, t.Year, 4, zero);
                else if (repeat == 2)
                    AppendNumber(out, t.Year % 100, 2, zero);
                else
                    out += c;
            } else if (part == t_part::Date && (c == u'M' || c == u'd')) {
                // Longer runs (day names, long month names) are not
                // Formattable and never come here.
                repeat = std::min(repeat, 3);
                if (repeat == 3)
                    out += names.ShortMonths[t.Month - 1];
                else
                    AppendNumber(out, c == u'M' ? t.Month : t.Day, repeat, zero);
            } else if (part == t_part::Time && (c == u'h' || c == u'H' || c == u'm' || c == u's')) {
                repeat = std::min(repeat, 2);
                int value = c == u'm' ? t.Minute : c == u's' ? t.Second : t.Hour;
                if (c == u'h' && twelveHour)
                    value = value > 12 ? value - 12 : value == 0 ? 12 : value;
                AppendNumber(out, value, repeat, zero);
            } else if (part == t_part::Time && (c == u'a' || c == u'A')) {
                repeat = i + 1 < format.size() && (format[i + 1] == u'p' || format[i + 1] == u'P')
                    ? 2
                    : 1;
                const bool am = t.Hour < 12;
                out += c == u'A' ? (am ? names.AmUpper : names.PmUpper)
                                 : (am ? names.AmLower : names.PmLower);
            } else if (part == t_part::Time && c == u'z') {
                // Milliseconds, always 0 here: "000", or "0" without the
                // trailing zeros.
                repeat = repeat >= 3 ? 3 : 1;
                AppendNumber(out, 0, repeat, zero);
            } else {
                used = false;
            }
            if (!used)
                out.append(static_cast<std::size_t>(repeat), c);
            i += static_cast<std::size_t>(repeat);
        }
        return out;
    }

} // namespace

std::span<const t_localedates> LocaleDateTable()
{
    return kLocales;
}

const t_localedates *LocaleDatesOfName(std::string_view name)
{
    const t_localedates *c = CLocale();
    if (c == nullptr)
        return nullptr;
    std::string_view languageTag;
    std::string_view scriptTag;
    std::string_view territoryTag;
    if (!SplitLocaleName(name, languageTag, scriptTag, territoryTag))
        return c;
    if (!scriptTag.empty())
        return nullptr;
    std::string code(languageTag);
    std::transform(code.begin(), code.end(), code.begin(),
        [](char ch) { return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch; });
    const int language = CodeId(kLanguageCodes, code);
    if (language == 0 || static_cast<std::size_t>(language) >= kLanguageLocales.size())
        return c;
    code = territoryTag;
    std::transform(code.begin(), code.end(), code.begin(),
        [](char ch) { return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch; });
    const int territory = CodeId(kTerritoryCodes, code);
    const t_territorylocale key { static_cast<unsigned short>(language),
        static_cast<unsigned short>(territory), 0 };
    const auto before = [](const t_territorylocale &a, const t_territorylocale &b) {
        return a.Language != b.Language ? a.Language < b.Language : a.Territory < b.Territory;
    };
    const auto found =
        std::lower_bound(kTerritoryLocales.begin(), kTerritoryLocales.end(), key, before);
    if (territory != 0 && found != kTerritoryLocales.end() && !before(key, *found))
        return &kLocales[found->Locale];
    return &kLocales[kLanguageLocales[static_cast<std::size_t>(language)]];
}

std::optional<t_systemdates> SystemDates(const char *(*getenv)(const char *))
{
    if (CLocale() == nullptr)
        return std::nullopt;
    // The language: Qt writes the C form when it is the C locale's.
    std::string_view messages = Variable(getenv, "LC_ALL");
    if (messages.empty())
        messages = Variable(getenv, "LC_MESSAGES");
    if (messages.empty())
        messages = Variable(getenv, "LANG");
    if (messages.empty() || messages == "C" || messages == "POSIX")
        return t_systemdates {};
    const t_localedates *known = LocaleDatesOfName(messages);
    if (known == nullptr)
        return std::nullopt;
    // The first entry of LANGUAGE replaces the name where Qt finds that it
    // contradicts it; where both agree about the C locale that choice does
    // not matter, otherwise Qt has to tell.
    const std::string_view languages = Variable(getenv, "LANGUAGE");
    const std::string_view first = languages.substr(0, languages.find(':'));
    if (!first.empty()) {
        const t_localedates *maybe = LocaleDatesOfName(first);
        if (maybe == nullptr || maybe->IsC != known->IsC)
            return std::nullopt;
    }
    if (known->IsC)
        return t_systemdates {};

    const std::string_view all = Variable(getenv, "LC_ALL");
    std::string_view lang = Variable(getenv, "LANG");
    if (lang.empty())
        lang = "C";
    std::string_view time = all.empty() ? Variable(getenv, "LC_TIME") : all;
    std::string_view numbers = all.empty() ? Variable(getenv, "LC_NUMERIC") : all;
    t_systemdates dates;
    dates.CLanguage = false;
    dates.Time = LocaleDatesOfName(time.empty() ? lang : time);
    dates.Numbers = LocaleDatesOfName(numbers.empty() ? lang : numbers);
    if (dates.Time == nullptr || dates.Numbers == nullptr || !dates.Time->Formattable)
        return std::nullopt;
    return dates;
}

std::string SystemDateTimeText(const t_systemdates &dates, double dateTime)
{
    if (dates.CLanguage || dates.Time == nullptr || dates.Numbers == nullptr)
        return PosixDateTimeText(dateTime);
    const t_civiltime t = CivilTime(dateTime);
    const t_localedates &time = *dates.Time;
    std::u16string text = FormatPart(time.DateFormat, t_part::Date, t, time, time.Zero);
    if (t.Hour != 0 || t.Minute != 0 || t.Second != 0) {
        text += u' ';
        text += FormatPart(time.TimeFormat, t_part::Time, t, time, dates.Numbers->Zero);
    }
    return Utf16ToCp1251(text);
}

std::string EnvironmentDateTimeText(double dateTime)
{
    static const std::optional<t_systemdates> dates =
        SystemDates([](const char *name) -> const char * { return std::getenv(name); });
    return dates ? SystemDateTimeText(*dates, dateTime) : PosixDateTimeText(dateTime);
}

} // namespace quillet
