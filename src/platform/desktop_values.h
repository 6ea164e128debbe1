#pragma once

// Process-wide values of the user's desktop that every layer may read: the
// language of the user interface and the fonts. Filled at start-up
// (InitStartupValues in app/startup_values.h).

#include "platform/font_record.h"

namespace quillet {

// True when the user's locale language is Russian.
extern bool RussianUI;
// The desktop's message font (colour clWindowText) and status-bar font (colour
// clInfoText); the front end replaces the defaults with the desktop's fonts.
extern t_fontrecord MessageFont;
extern t_fontrecord StatusFont;

} // namespace quillet
