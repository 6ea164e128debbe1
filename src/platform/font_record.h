#pragma once

// A font as the front end realises it: face, size in points, colour and
// style bits. One record serves the process-wide fonts and the canvas.

#include "platform/colors.h"

#include <string>

namespace quillet {

// Style bits of t_fontrecord::Style.
enum t_fontstyle : unsigned { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

// On a canvas Size is the nominal size: the font's character height is Size x
// vertical pixels per inch / 72 logical units. Color may be a system colour.
struct t_fontrecord {
    std::string Name;
    int Size = 9;
    t_color Color = clWindowText;
    unsigned Style = 0;
    // The numbers first: fonts that differ mostly differ in colour or style,
    // and those compare without touching the names.
    friend bool operator==(const t_fontrecord &a, const t_fontrecord &b)
    {
        return a.Size == b.Size && a.Color == b.Color && a.Style == b.Style && a.Name == b.Name;
    }
};

} // namespace quillet
