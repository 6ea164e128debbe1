#pragma once

// Where the view's items are on the screen, for widget tests that point at
// them with the mouse.

#include "view/gui/text_edit.h"

#include <QPoint>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quillet::test {

// The centre of the first item of a kind whose text contains text, in the
// view's client pixels.
inline std::optional<QPoint> ItemCentre(
    TTextEdit &view, t_itemkind kind, std::string_view text = {})
{
    for (std::size_t i = 0; i < view.Blocks().Count(); ++i) {
        const t_block &item = view.Blocks().Item(i);
        if (item.ItemKind != kind || item.Text.find(text) == std::string::npos)
            continue;
        const t_rect r = view.ViewCanvas().LogicalToDevice(item.ItemRect);
        return QPoint(
            (r.Left + r.Right) / 2 - view.ScrollX(), (r.Top + r.Bottom) / 2 - view.ScrollY());
    }
    return std::nullopt;
}

} // namespace quillet::test
