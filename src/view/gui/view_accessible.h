#pragma once

// The view as assistive tools (a screen reader through Qt's AT-SPI bridge)
// see it: a read-only document named by the widget's accessible name (the
// window sets the subject) whose text is the whole view's as GetSelectedText
// joins it (t_viewtext), with its selection, the text at an offset by
// character, word and line, and the place of each character; the links,
// attachment lines and pictures are its children (role link, button or
// graphic) whose press action is the item's double-click. Changes of the text,
// the selection and the focused item are announced.

#include <string>

class QAccessibleEvent;

namespace quillet {

class TTextEdit;
struct t_block;

// Installs the factory that gives every TTextEdit this interface (once). It
// must come before anything asks for a view's interface, which Qt keeps.
void InstallViewAccessibility();

// Installs the factory, and has view announce its selection changes and its
// focused item's changes.
void MakeAccessible(TTextEdit &view);

// Announces that view's document was built anew (its text changed).
void AnnounceTextChanged(TTextEdit &view);

// Where the announcements go: QAccessible::updateAccessibility, which passes
// them on only while the platform's bridge is active; tests put in their own
// recorder. Returns the previous one.
using t_announcer = void (*)(QAccessibleEvent *event);
t_announcer SetAnnouncer(t_announcer announcer);

} // namespace quillet
