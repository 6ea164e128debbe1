/*
 * Each function returns at once and touches no state.
 */
#include "platform/keyboard_layout.h"

namespace quillet {

void SaveKeyboardLayout() { }
void ActivateRussianKeyboardLayout() { }
void RestoreKeyboardLayout() { }

} // namespace quillet
