#pragma once

// Work that waits for a widget to be on screen.

#include <functional>

class QWidget;

namespace quillet {

// Calls done once, after the first paint of widget: queued behind the paint
// event, so that the painted pixels reach the screen first. Nothing is called
// when the widget goes before it is painted.
void AfterFirstPaint(QWidget *widget, std::function<void()> done);

} // namespace quillet
