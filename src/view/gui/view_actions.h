#pragma once

// The keys a window showing a text view and its find bar has on Linux
// desktops, besides the view's own: Ctrl+=, Ctrl++, Ctrl+- and Ctrl+0 zoom
// in the zoom keys' steps; Ctrl+F opens the find bar, F3 and Shift+F3 go to
// the next and the previous match (F3 opens the bar when it is closed);
// Escape closes the find bar when it is open, else the window. bar gives the
// window's find bar, made on its first call (a window that never finds does
// not make one); isOpen says whether the bar exists and shows.

#include <functional>

class QWidget;

namespace quillet {

class TFindBar;
class TTextEdit;

void AddViewActions(QWidget &window, TTextEdit &view, const std::function<TFindBar &()> &bar,
    const std::function<bool()> &isOpen);

} // namespace quillet
