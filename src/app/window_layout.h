#pragma once

// The viewer's windows on the desktop: their titles, which tell several open
// messages apart, and their place inside the screen's available area.

#include "platform/geometry.h"

#include <optional>
#include <string>
#include <string_view>

namespace quillet {

// "<subject> — <caption>", or the caption alone when the subject is empty
// (Windows-1251 in and out).
[[nodiscard]] std::string WindowTitleText(std::string_view subject, std::string_view caption);

// The source window's title: "Source: <subject>" / "Исходный текст: <subject>"
// (by RussianUI; Windows-1251 in and out).
[[nodiscard]] std::string SourceTitleText(std::string_view subject);

// The outer rectangle of a window of the given outer size on a screen whose
// available area is available: no larger than the area, centred in it, or
// with its top left at at when given, moved back inside the area as far as
// needed.
[[nodiscard]] t_rect PlaceWindow(
    const t_rect &available, t_point size, const std::optional<t_point> &at = std::nullopt);

// The environment variable through which a viewer started for a dropped file
// learns where its window goes ("X,Y", the outer top left in logical pixels).
inline constexpr const char *kWindowAtVariable = "QUILLET_WINDOW_AT";

// "X,Y" read as a point; nothing for anything else.
[[nodiscard]] std::optional<t_point> ParseWindowAt(std::string_view text);

} // namespace quillet
