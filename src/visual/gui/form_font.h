#pragma once

// Form fonts: the desktop's message and status fonts, and a form taking the
// message font.

class QWidget;

namespace quillet {

// MessageFont and StatusFont from the desktop (QFontDatabase::systemFont);
// where the platform names no face, the defaults stay: the status font with
// size 9, the message font as it was. Needs a QGuiApplication.
void LoadDesktopFonts();

// The control takes MessageFont's name and size. Every widget below it that
// has a font of its own takes the name when it had the control's old name and
// the size when it had the control's old size, each separately; the others
// follow the control's font by themselves.
void AdaptFormFont(QWidget &control);

} // namespace quillet
