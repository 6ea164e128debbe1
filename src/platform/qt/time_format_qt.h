#pragma once

// The time part of the date text: the locale's long time format without its
// zone name. Shared by the date text and the generator of the core's locale
// table, so that both read the same format.

#include <QLocale>
#include <QString>

namespace quillet {

// The locale's long time format without its zone name ("t", "tt"...),
// trimmed.
inline QString TimeFormatWithoutZone(const QLocale &locale)
{
    const QString format = locale.timeFormat(QLocale::LongFormat);
    QString out;
    bool quoted = false;
    for (const QChar c : format) {
        if (c == u'\'')
            quoted = !quoted;
        if (!quoted && c == u't')
            continue;
        out.append(c);
    }
    return out.trimmed();
}

} // namespace quillet
