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

namespace quillet {

class TTextEdit;
struct t_block;

// Installs the factory that gives every TTextEdit this interface (once), and
// has view announce its selection changes and its focused item's changes.
void MakeAccessible(TTextEdit &view);

// Announces that view's document was built anew (its text changed).
void AnnounceTextChanged(TTextEdit &view);

} // namespace quillet
