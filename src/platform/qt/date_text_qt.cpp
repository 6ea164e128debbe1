/*
 * Writes a date number as Windows-1251 text in the default QLocale's short date and zoneless time,
 * leaving the C locale to PosixDateTimeText.
 */
#include "platform/qt/date_text_qt.h"

#include "platform/cp1251.h"
#include "platform/date_text.h"
#include "platform/qt/qt_text.h"
#include "platform/qt/time_format_qt.h"

#include <QDate>
#include <QLocale>
#include <QString>
#include <QTime>

namespace quillet {

std::string LocaleDateTimeText(double dateTime)
{
    const QLocale locale;
    if (locale.language() == QLocale::C)
        return PosixDateTimeText(dateTime);
    const t_civiltime t = CivilTime(dateTime);
    const QDate date(t.Year, t.Month, t.Day);
    QString text = locale.toString(date, QLocale::ShortFormat);
    // A time of exactly midnight is left out, so such a value gives the date alone, without a
    // trailing blank.
    if (t.Hour != 0 || t.Minute != 0 || t.Second != 0)
        text += u' '
            + locale.toString(QTime(t.Hour, t.Minute, t.Second), TimeFormatWithoutZone(locale));
    return QStringToCp1251(text);
}

} // namespace quillet
