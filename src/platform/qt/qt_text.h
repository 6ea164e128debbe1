#pragma once

// Windows-1251 text to and from Qt's strings, for every Qt file.

#include <QString>

#include <string>
#include <string_view>

namespace quillet {

[[nodiscard]] QString Cp1251ToQString(std::string_view cp1251);
// Characters the code page lacks become '?'.
[[nodiscard]] std::string QStringToCp1251(const QString &text);

} // namespace quillet
