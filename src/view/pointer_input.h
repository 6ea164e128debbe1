#pragma once

// The pointer as Linux desktops use it over the view: what a wheel turn does
// (lines, sideways, zoom) and where the pointer shows the pointing hand.

namespace quillet {

class t_textcontrol;

// Wheel turns in units of angle (eighths of a degree; 120 a notch), positive
// away from the user (up) or to the left. Small touchpad steps are summed
// until they make a notch, each direction on its own, and a turn the other
// way starts its sum anew.
class t_wheelturns {
public:
    static constexpr int kNotch = 120;

    // A notch scrolls linesPerNotch lines; the horizontal wheel and Shift
    // with the wheel scroll sideways; Ctrl with the wheel zooms one step a
    // notch (away from the user: in), unless the zoom is locked.
    void Turn(
        t_textcontrol &view, int angleX, int angleY, bool ctrl, bool shift, int linesPerNotch);

private:
    // Whole notches out of rest after adding delta; the rest keeps the part.
    static int Notches(int &rest, int delta);

    int m_restX = 0;
    int m_restY = 0;
};

// The item under the client point (x, y) is opened or saved by a
// double-click: a web or mail address or an attachment line.
[[nodiscard]] bool PointsAtLink(t_textcontrol &view, int x, int y);

} // namespace quillet
