#pragma once

namespace quillet {

// Installs the user's locale form of DateTimeText: QLocale's short date, a
// blank, its time with seconds and without the zone; the C locale keeps
// "yyyy-MM-dd HH:mm:ss".
void InstallLocaleDateTimeText();

} // namespace quillet
