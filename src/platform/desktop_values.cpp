/*
 * Gives the shared desktop values their defaults until start-up fills them.
 */
#include "platform/desktop_values.h"

namespace quillet {

bool RussianUI = false;
t_fontrecord MessageFont { "DejaVu Sans", 9, clWindowText, 0 };
t_fontrecord StatusFont { "DejaVu Sans", 9, clInfoText, 0 };

} // namespace quillet
