/*
 * Turns wheel angles into whole notches, carrying the remainder from call to call in m_restX and
 * m_restY, and scrolls or zooms the view by them; a separate test tells link and attachment items
 * under a point.
 */
#include "view/pointer_input.h"

#include "view/text_control.h"

#include <algorithm>
#include <cstdlib>

namespace quillet {

int t_wheelturns::Notches(int &rest, int delta)
{
    if (delta != 0 && (rest < 0) != (delta < 0))
        rest = 0;
    rest += delta;
    // A rest of 90 plus a delta of 60 makes 150: one notch comes out and 30 stays. Division
    // truncates toward zero, so -150 gives -1 and leaves -30.
    const int notches = rest / kNotch;
    rest -= notches * kNotch;
    return notches;
}

void t_wheelturns::Turn(
    t_textcontrol &view, int angleX, int angleY, bool ctrl, bool shift, int linesPerNotch)
{
    // Shift turns the vertical wheel into a sideways one.
    if (shift && angleX == 0)
        std::swap(angleX, angleY);
    if (ctrl) {
        const int notches = Notches(m_restY, angleY);
        for (int i = 0; i < std::abs(notches) && !view.ZoomLocked; ++i) {
            if (notches > 0)
                view.ZoomIn();
            else
                view.ZoomOut();
        }
        return;
    }
    const int lines = std::clamp(linesPerNotch, 1, 100);
    const int up = Notches(m_restY, angleY);
    const int left = Notches(m_restX, angleX);
    for (int i = 0; i < std::abs(up) * lines; ++i)
        view.VerticalScroll(up > 0 ? scLineUp : scLineDown);
    for (int i = 0; i < std::abs(left) * lines; ++i)
        view.HorizontalScroll(left > 0 ? scLineUp : scLineDown);
}

bool PointsAtLink(t_textcontrol &view, int x, int y)
{
    const t_block *item = view.Blocks().ItemAt(view.ToLogical(x, y));
    return item != nullptr
        && (item->ItemKind == ikUrl || item->ItemKind == ikMail || item->ItemKind == ikAttachment);
}

} // namespace quillet
