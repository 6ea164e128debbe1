/*
 * Both directions pass through UTF-16, the form QString stores, with explicit lengths, so the Qt
 * side does not stop at a zero character.
 */
#include "platform/qt/qt_text.h"

#include "platform/cp1251.h"

namespace quillet {

QString Cp1251ToQString(std::string_view cp1251)
{
    const std::u16string s = Cp1251ToUtf16(cp1251);
    return QString(reinterpret_cast<const QChar *>(s.data()), static_cast<qsizetype>(s.size()));
}

std::string QStringToCp1251(const QString &text)
{
    return Utf16ToCp1251(std::u16string_view(
        reinterpret_cast<const char16_t *>(text.utf16()), static_cast<std::size_t>(text.size())));
}

} // namespace quillet
