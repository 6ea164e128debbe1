#pragma once

// Keyboard-layout bracket around a clipboard copy (so that text pasted into
// programs that look at the layout comes out Cyrillic); no-ops on this
// platform, callable in the order save, activate, restore.

namespace quillet {

void SaveKeyboardLayout();
void ActivateRussianKeyboardLayout();
void RestoreKeyboardLayout();

} // namespace quillet
