#pragma once

// Colours are 0x00BBGGRR values, or a system colour: 0x80000000 plus the
// system-colour index. clNone means no colour.

#include <cstdint>

namespace quillet {

using t_color = std::uint32_t;

inline constexpr t_color clNone = 0x1FFFFFFF;
inline constexpr t_color clBlack = 0x000000;
inline constexpr t_color clWhite = 0xFFFFFF;

inline constexpr t_color clSystemColor = 0x80000000;
inline constexpr t_color clScrollBar = clSystemColor + 0;
inline constexpr t_color clBackground = clSystemColor + 1;
inline constexpr t_color clActiveCaption = clSystemColor + 2;
inline constexpr t_color clInactiveCaption = clSystemColor + 3;
inline constexpr t_color clMenu = clSystemColor + 4;
inline constexpr t_color clWindow = clSystemColor + 5;
inline constexpr t_color clWindowFrame = clSystemColor + 6;
inline constexpr t_color clMenuText = clSystemColor + 7;
inline constexpr t_color clWindowText = clSystemColor + 8;
inline constexpr t_color clCaptionText = clSystemColor + 9;
inline constexpr t_color clActiveBorder = clSystemColor + 10;
inline constexpr t_color clInactiveBorder = clSystemColor + 11;
inline constexpr t_color clAppWorkSpace = clSystemColor + 12;
inline constexpr t_color clHighlight = clSystemColor + 13;
inline constexpr t_color clHighlightText = clSystemColor + 14;
inline constexpr t_color clBtnFace = clSystemColor + 15;
inline constexpr t_color clBtnShadow = clSystemColor + 16;
inline constexpr t_color clGrayText = clSystemColor + 17;
inline constexpr t_color clBtnText = clSystemColor + 18;
inline constexpr t_color clInactiveCaptionText = clSystemColor + 19;
inline constexpr t_color clBtnHighlight = clSystemColor + 20;
inline constexpr t_color cl3DDkShadow = clSystemColor + 21;
inline constexpr t_color cl3DLight = clSystemColor + 22;
inline constexpr t_color clInfoText = clSystemColor + 23;
inline constexpr t_color clInfoBk = clSystemColor + 24;

[[nodiscard]] constexpr bool IsSystemColor(t_color c)
{
    return (c & 0xFF000000) == clSystemColor;
}

// The plain RGB value of a system colour on a default light desktop theme;
// other colours are returned unchanged. Canvases over a real toolkit may ask
// the toolkit's palette instead.
[[nodiscard]] t_color DefaultSystemColorRgb(t_color c);

} // namespace quillet
