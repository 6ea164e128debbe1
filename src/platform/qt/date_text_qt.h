#pragma once

#include <string>

namespace quillet {

// The user's locale form of DateTimeText (install it in DateTextSlot):
// QLocale's short date, a blank, its time with seconds and without the zone;
// the C locale keeps "yyyy-MM-dd HH:mm:ss".
[[nodiscard]] std::string LocaleDateTimeText(double dateTime);

} // namespace quillet
