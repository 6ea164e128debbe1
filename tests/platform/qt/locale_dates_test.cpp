// The date text without Qt against Qt's own: every locale of the table, the
// locale names as Qt reads them, and the system locale as Qt takes it from
// the environment (in a probe process of its own, since Qt reads the
// environment once).

#include "platform/date_text.h"
#include "platform/locale_dates.h"
#include "platform/qt/qt_text.h"
#include "platform/qt/time_format_qt.h"
#include "text/mail_date.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QLocale>
#include <QTime>

#include <array>
#include <cstdio>
#include <set>
#include <string>
#include <tuple>
#include <vector>

using namespace quillet;

namespace {

struct t_moment {
    int Year, Month, Day, Hour, Minute, Second;
};

// Midnight, both sides of noon and of midnight for the am/pm texts, one- and
// two-digit fields, before 1970, and the years the mail date reader can give.
constexpr std::array kMoments = {
    t_moment { 2026, 12, 21, 0, 0, 0 },
    t_moment { 2026, 12, 21, 0, 0, 1 },
    t_moment { 2026, 1, 2, 3, 4, 5 },
    t_moment { 2026, 10, 11, 11, 59, 59 },
    t_moment { 2026, 10, 11, 12, 0, 0 },
    t_moment { 2026, 10, 11, 12, 59, 59 },
    t_moment { 2026, 10, 11, 13, 0, 0 },
    t_moment { 2000, 2, 29, 23, 59, 59 },
    t_moment { 1969, 12, 31, 23, 59, 59 },
    t_moment { 1970, 1, 1, 0, 0, 0 },
    t_moment { 1899, 12, 30, 6, 30, 0 },
    t_moment { 1900, 3, 1, 18, 7, 9 },
    t_moment { 999, 12, 31, 22, 0, 0 },
    t_moment { 1000, 1, 1, 9, 9, 9 },
    t_moment { 2999, 12, 31, 23, 0, 0 },
    t_moment { 3000, 12, 31, 1, 2, 3 },
    t_moment { 3001, 1, 1, 0, 30, 0 },
};

// Adds the time to the day number as a fraction of a day: 12:00:00 is 43200 / 86400 = 0.5.
double DateOf(const t_moment &m)
{
    return EncodeDate(m.Year, m.Month, m.Day)
        + (m.Hour * 3600 + m.Minute * 60 + m.Second) / 86400.0;
}

// The Qt form for one locale in every part (LocaleDateTimeText with the
// system locale being locale).
std::string QtText(const QLocale &locale, const t_moment &m)
{
    // The time is added only when it is not midnight, so 00:00:00 gives the date alone and
    // 00:00:01 gives both. The result is turned into code page 1251, the form in which the text
    // made without Qt is compared.
    QString text = locale.toString(QDate(m.Year, m.Month, m.Day), QLocale::ShortFormat);
    if (m.Hour != 0 || m.Minute != 0 || m.Second != 0)
        text += u' '
            + locale.toString(QTime(m.Hour, m.Minute, m.Second), TimeFormatWithoutZone(locale));
    return QStringToCp1251(text);
}

// Both overloads reduce a locale to the same three numbers, so a table row and a QLocale can be
// compared. This works because the table holds the values of Qt's enums.
std::tuple<int, int, int> KeyOf(const QLocale &locale)
{
    return { static_cast<int>(locale.language()), static_cast<int>(locale.script()),
        static_cast<int>(locale.territory()) };
}

std::tuple<int, int, int> KeyOf(const t_localedates &dates)
{
    return { dates.Language, dates.Script, dates.Territory };
}

} // namespace

// Works in both directions: each row of the table must write what Qt writes, and the set of rows
// must equal the set of Qt's locales, so a locale missing from the table fails as well as one too
// many.
TEST(LocaleDates, EveryLocaleOfQtWritesQtsText)
{
    const QList<QLocale> all =
        QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory);
    std::set<std::tuple<int, int, int>> qtKeys;
    for (const QLocale &locale : all)
        qtKeys.insert(KeyOf(locale));
    std::set<std::tuple<int, int, int>> tableKeys;
    for (const t_localedates &dates : LocaleDateTable()) {
        tableKeys.insert(KeyOf(dates));
        const auto language = static_cast<QLocale::Language>(dates.Language);
        const QLocale locale = dates.IsC
            ? QLocale::c()
            : QLocale(language, static_cast<QLocale::Script>(dates.Script),
                static_cast<QLocale::Territory>(dates.Territory));
        SCOPED_TRACE(locale.name().toStdString());
        // QLocale falls back to another locale when it has no data for the one asked for. This
        // stops the test before a row's texts are compared with those of the wrong locale.
        ASSERT_EQ(KeyOf(locale), KeyOf(dates));
        // Every format of Qt 6 is one formatted here.
        EXPECT_TRUE(dates.Formattable);
        // The same row fills both places, so the whole text comes from one locale.
        const t_systemdates system { &dates, &dates, false };
        for (const t_moment &m : kMoments)
            EXPECT_EQ(SystemDateTimeText(system, DateOf(m)), QtText(locale, m)) << m.Year;
    }
    // The table has a row for the C locale, so its key must be on Qt's side too. Inserting it
    // twice would do no harm in a set.
    qtKeys.insert(KeyOf(QLocale::c()));
    EXPECT_EQ(tableKeys, qtKeys);
}

// Every language code Qt knows, with and without each territory code, and
// names of every shape the environment has.
TEST(LocaleDates, NamesChooseTheLocaleQtChooses)
{
    std::vector<std::string> names = { "", "C", "POSIX", "C.UTF-8", "c", "xx_YY", "en_", "en__US",
        "en-US", "en_US-x", "EN_us", "e", "engl", "en_USA", "en_840", "es_419", "sr@latin",
        "sr_RS@latin", "ru_RU.KOI8-R", "de_DE@euro", "ca_ES@valencia", "ru.UTF-8", "en@euro",
        "nb_NO", "no_NO", "iw_IL", "in_ID", "ji", "tl_PH", "sh_RS", "mo", "ru_RU\xD1", "\xD1\x80u",
        "en_US.", "de_AT_x", "pt_BR.utf8", "zh_CN.GB18030", "uz_AF", "pa_PK", "ha_NG", "ff_SN" };
    std::set<QString> territoryCodes;
    // Starts at 1 because 0 is AnyTerritory.
    for (int t = 1; t <= QLocale::LastTerritory; ++t)
        territoryCodes.insert(QLocale::territoryToCode(static_cast<QLocale::Territory>(t)));
    // Values 0 and 1 are AnyLanguage and C, which have no language code to test.
    for (int l = 2; l <= QLocale::LastLanguage; ++l) {
        // The set drops codes that several standards share: German gives de, ger and deu, with deu
        // coming from two of them.
        std::set<QString> codes;
        for (const QLocale::LanguageCodeTypes type : { QLocale::ISO639Part1, QLocale::ISO639Part2B,
                 QLocale::ISO639Part2T, QLocale::ISO639Part3 })
            codes.insert(QLocale::languageToCode(static_cast<QLocale::Language>(l), type));
        for (const QString &code : codes) {
            // A language without a code in one of the standards gives an empty string, which would
            // only build names such as "_US.UTF-8".
            if (code.isEmpty())
                continue;
            names.push_back(code.toStdString());
            for (const QString &territory : territoryCodes)
                names.push_back((code + u'_' + territory).toStdString() + ".UTF-8");
        }
    }
    // Counts the names that were resolved. A null result is passed over in the loop, so the other
    // names still get compared, but the count at the end then falls short and fails the test.
    std::size_t told = 0;
    for (const std::string &name : names) {
        const t_localedates *dates = LocaleDatesOfName(name);
        if (dates == nullptr)
            continue;
        ++told;
        // Latin-1 turns each byte into one character, so the names with bytes above 0x7F reach Qt
        // without being rejected or merged.
        const QLocale locale(QString::fromLatin1(name));
        ASSERT_EQ(KeyOf(*dates), KeyOf(locale)) << name;
    }
    // Only names with a script are left to Qt.
    EXPECT_EQ(LocaleDatesOfName("sr_Latn_RS"), nullptr);
    EXPECT_EQ(LocaleDatesOfName("zh_Hant_TW.UTF-8"), nullptr);
    EXPECT_EQ(told, names.size());
}

// The probe prints, for each date it is given, Qt's date text of the system
// locale and the one without Qt ("-" when SystemDates leaves it to Qt).
TEST(LocaleDates, TheEnvironmentChoosesAsForQt)
{
    struct t_case {
        // Assignments separated by spaces, as they appear on the command line of env.
        const char *Environment;
        bool Told; // SystemDates tells the text without Qt
    };
    // The rows set variables against each other: LC_ALL outranks LC_TIME, and LC_TIME outranks
    // LANG. In the last four, LANGUAGE or a name with a script makes SystemDates leave the text to
    // Qt.
    const std::array cases = {
        t_case { "", true },
        t_case { "LANG=en_US.UTF-8", true },
        t_case { "LANG=ru_RU.UTF-8", true },
        t_case { "LANG=C.UTF-8", true },
        t_case { "LANG=POSIX", true },
        t_case { "LANG=xx_YY", true },
        t_case { "LANG=de_DE.UTF-8 LC_TIME=ar_EG.UTF-8", true },
        t_case { "LANG=ar_EG.UTF-8 LC_NUMERIC=en_US.UTF-8", true },
        t_case { "LANG=en_US.UTF-8 LC_NUMERIC=fa_IR.UTF-8 LC_TIME=sq_AL.UTF-8", true },
        t_case { "LANG=en_US.UTF-8 LC_ALL=fa_IR.UTF-8 LC_TIME=de_DE.UTF-8", true },
        t_case { "LANG=en_US.UTF-8 LC_ALL=C", true },
        t_case { "LANG=C LC_TIME=ru_RU.UTF-8", true },
        t_case { "LANG=C LC_MESSAGES=ru_RU.UTF-8", true },
        t_case { "LC_MESSAGES=ru_RU.UTF-8 LC_TIME=C", true },
        t_case { "LANG=ru_RU.UTF-8 LC_MESSAGES=C.UTF-8", true },
        t_case { "LANG=en_US.UTF-8 LANGUAGE=ru:en", true },
        t_case { "LANG=ru_RU.UTF-8 LANGUAGE=en", true },
        t_case { "LANG=en_US.UTF-8 LANGUAGE=", true },
        t_case { "LANG=zh_TW.UTF-8", true },
        t_case { "LANG=ko_KR.UTF-8", true },
        t_case { "LANG=th_TH.UTF-8", true },
        t_case { "LANG=my_MM.UTF-8", true },
        t_case { "LANG=ccp_BD", true },
        t_case { "LANG=bn_BD.UTF-8", true },
        t_case { "LANG=sr_RS@latin", true },
        t_case { "LANG=eo", true },
        t_case { "LANG=C.UTF-8 LANGUAGE=ru", false },
        t_case { "LANG=ru_RU.UTF-8 LANGUAGE=xx", false },
        t_case { "LANG=sr_Latn_RS.UTF-8", false },
        t_case { "LANG=en_US.UTF-8 LC_TIME=zh_Hant_TW", false },
    };
    std::string args;
    for (const t_moment &m : kMoments) {
        char date[32];
        // 17 significant digits let the probe read back exactly the same double; fewer could move
        // a time by a second. The leading space separates the arguments.
        std::snprintf(date, sizeof date, " %.17g", DateOf(m));
        args += date;
    }
    for (const t_case &c : cases) {
        SCOPED_TRACE(c.Environment);
        // env -i clears the inherited variables, so the probe sees only TZ and those of the row.
        // Environment stays unquoted for the shell to split it into assignments, while the quotes
        // keep a probe path with spaces whole.
        const std::string command =
            std::string("env -i TZ=UTC ") + c.Environment + " '" + QUILLET_DATE_PROBE + "'" + args;
        std::FILE *pipe = ::popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string out;
        std::array<char, 4096> buffer {};
        // The output is read to its end before pclose, in as many pieces as it takes.
        for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;)
            out.append(buffer.data(), n);
        // The status is not 0 when the probe fails or cannot be started.
        EXPECT_EQ(::pclose(pipe), 0);
        std::size_t lines = 0;
        for (std::size_t at = 0; at < out.size();) {
            const std::size_t end = out.find('\n', at);
            const std::string line = out.substr(at, end - at);
            // A last line without a newline is still taken, and the loop then ends.
            at = end == std::string::npos ? out.size() : end + 1;
            const std::size_t tab = line.find('\t');
            ASSERT_NE(tab, std::string::npos) << line;
            ++lines;
            // Here the second column must be "-" for every date, and Qt's own text is not compared
            // with anything.
            if (!c.Told) {
                EXPECT_EQ(line.substr(tab + 1), "-");
                continue;
            }
            EXPECT_EQ(line.substr(tab + 1), line.substr(0, tab));
        }
        // One line is due for each date. Without this check, a probe that prints nothing would
        // pass with no text compared.
        EXPECT_EQ(lines, kMoments.size());
    }
}
