// locale_dates_gen OUT: writes the core's locale table (platform/locale_dates)
// from the Qt it is built with: what every locale of Qt gives the date text,
// the language, territory and script codes Qt reads in a locale name, and
// which locale Qt picks for each language and territory. Run by the build, so
// the table always matches the installed Qt.

#include "platform/qt/time_format_qt.h"

#include <QLocale>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

using namespace quillet;

namespace {

// A C++ UTF-16 literal of text. A hex escape ends the literal it is in, so
// that a following digit is not read as part of it.
std::string Literal(const QString &text)
{
    std::string out = "u\"";
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x20 && u < 0x7F && u != u'"' && u != u'\\' && u != u'?') {
            out += static_cast<char>(u);
        } else {
            char escape[16];
            std::snprintf(escape, sizeof escape, R"(\x%X" u")", static_cast<unsigned>(u));
            out += escape;
        }
    }
    return out + "\"";
}

// Whether format, read as Qt reads a date format, has a run of letter of
// length limit or more outside quotes.
bool HasRun(const QString &format, QChar letter, int limit)
{
    bool quoted = false;
    int run = 0;
    for (const QChar c : format) {
        if (c == u'\'') {
            quoted = !quoted;
            run = 0;
            continue;
        }
        run = !quoted && c == letter ? run + 1 : 0;
        if (run >= limit)
            return true;
    }
    return false;
}

// Every code of two and three characters of alphabet that idOf (a Qt lookup
// giving 0 for none) takes, with its id.
template <class F> std::map<std::string, int> AcceptedCodes(std::string_view alphabet, F idOf)
{
    std::map<std::string, int> codes;
    const auto base = static_cast<int>(alphabet.size());
    for (int length = 2, count = base * base; length <= 3; ++length, count *= base) {
        for (int n = 0; n < count; ++n) {
            QString code;
            for (int k = 0, rest = n; k < length; ++k, rest /= base)
                code.prepend(QLatin1Char(alphabet[static_cast<std::size_t>(rest % base)]));
            if (const int id = idOf(code); id != 0)
                codes[code.toStdString()] = id;
        }
    }
    return codes;
}

using t_localekey = std::tuple<int, int, int>;

t_localekey KeyOf(const QLocale &locale)
{
    return { static_cast<int>(locale.language()), static_cast<int>(locale.script()),
        static_cast<int>(locale.territory()) };
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: locale_dates_gen OUT\n");
        return 2;
    }
    // QLocale(language, ...) of a language without data falls back to the
    // default locale: the C locale here, as for a name.
    ::setenv("LC_ALL", "C", 1);
    ::setenv("LANGUAGE", "", 1);

    QList<QLocale> locales =
        QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory);
    bool hasC = false;
    for (const QLocale &locale : locales)
        hasC = hasC || locale.language() == QLocale::C;
    if (!hasC)
        locales.prepend(QLocale::c());

    std::ostringstream out;
    out << "// Written by locale_dates_gen from Qt " << QT_VERSION_STR << "; do not edit.\n\n";

    std::map<t_localekey, int> indexOf;
    std::ostringstream rows;
    int monthLists = 0;
    for (qsizetype i = 0; i < locales.size(); ++i) {
        const QLocale &locale = locales[i];
        indexOf[KeyOf(locale)] = static_cast<int>(i);
        const QString date = locale.dateFormat(QLocale::ShortFormat);
        const QString time = TimeFormatWithoutZone(locale);
        std::string months = "nullptr";
        if (HasRun(date, u'M', 3)) {
            out << "constexpr const char16_t *kMonths" << monthLists << "[] = {";
            for (int m = 1; m <= 12; ++m)
                out << (m > 1 ? ", " : " ") << Literal(locale.monthName(m, QLocale::ShortFormat));
            out << " };\n";
            months = "kMonths" + std::to_string(monthLists++);
        }
        const bool formattable = !HasRun(date, u'd', 3) && !HasRun(date, u'M', 4);
        const QString zero = locale.zeroDigit();
        const unsigned zeroCode =
            zero.size() == 2 ? QChar::surrogateToUcs4(zero[0], zero[1]) : zero[0].unicode();
        const auto [language, script, territory] = KeyOf(locale);
        rows << "    { " << Literal(date) << ", " << Literal(time) << ", "
             << Literal(locale.amText().toUpper()) << ", " << Literal(locale.amText().toLower())
             << ", " << Literal(locale.pmText().toUpper()) << ", "
             << Literal(locale.pmText().toLower()) << ", " << months << ", " << language << ", "
             << script << ", " << territory << ", U'\\x" << std::hex << zeroCode << std::dec
             << "', " << (formattable ? "true" : "false") << ", "
             << (locale.language() == QLocale::C ? "true" : "false") << " },\n";
    }
    out << "\nconstexpr t_localedates kLocaleRows[] = {\n" << rows.str() << "};\n";

    // The codes Qt reads as a language and as a territory (in any case: it
    // lower-cases the one and upper-cases the other).
    const std::map<std::string, int> languages = AcceptedCodes("abcdefghijklmnopqrstuvwxyz",
        [](const QString &code) { return static_cast<int>(QLocale::codeToLanguage(code)); });
    const std::map<std::string, int> territories =
        AcceptedCodes("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ",
            [](const QString &code) { return static_cast<int>(QLocale::codeToTerritory(code)); });
    // Both lists in strcmp order, for a binary search.
    for (const auto &[name, codes] : { std::pair { "kLanguageCodeRows", &languages },
             std::pair { "kTerritoryCodeRows", &territories } }) {
        out << "\nconstexpr t_localecode " << name << "[] = {\n";
        for (const auto &[code, id] : *codes)
            out << "    { \"" << code << "\", " << id << " },\n";
        out << "};\n";
    }

    QString scripts;
    for (int s = 0; s <= QLocale::LastScript; ++s)
        scripts += QLocale::scriptToCode(static_cast<QLocale::Script>(s));
    out << "\nconstexpr const char *kScriptCodes = \"" << scripts.toStdString() << "\";\n";

    // The locale of a name with a language and a territory: one row for each
    // language, and the territories where it differs from that row.
    std::ostringstream base;
    std::ostringstream exceptions;
    for (int l = 0; l <= QLocale::LastLanguage; ++l) {
        const auto language = static_cast<QLocale::Language>(l);
        const QString code = QLocale::languageToCode(language);
        int baseIndex = indexOf[KeyOf(QLocale::c())];
        if (l != QLocale::AnyLanguage && QLocale::codeToLanguage(code) == language) {
            baseIndex = indexOf.at(KeyOf(QLocale(code)));
            for (int t = 1; t <= QLocale::LastTerritory; ++t) {
                const QString name =
                    code + u'_' + QLocale::territoryToCode(static_cast<QLocale::Territory>(t));
                const int index = indexOf.at(KeyOf(QLocale(name)));
                if (index != baseIndex)
                    exceptions << "    { " << l << ", " << t << ", " << index << " },\n";
            }
        }
        base << (l % 16 == 0 ? "\n    " : " ") << baseIndex << ",";
    }
    out << "\nconstexpr unsigned short kLanguageLocaleRows[] = {" << base.str()
        << "\n};\nconstexpr t_territorylocale kTerritoryLocaleRows[] = {\n"
        << exceptions.str() << "};\n";

    out << "\nconstexpr std::span<const t_localedates> kLocales(kLocaleRows);\n"
           "constexpr std::span<const t_localecode> kLanguageCodes(kLanguageCodeRows);\n"
           "constexpr std::span<const t_localecode> kTerritoryCodes(kTerritoryCodeRows);\n"
           "constexpr std::span<const unsigned short> kLanguageLocales(kLanguageLocaleRows);\n"
           "constexpr std::span<const t_territorylocale> "
           "kTerritoryLocales(kTerritoryLocaleRows);\n";

    std::ofstream file(argv[1], std::ios::binary);
    file << out.str();
    return file.good() ? 0 : 1;
}
