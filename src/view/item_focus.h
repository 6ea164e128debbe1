#pragma once

// The keyboard's way to the view's items: the links, attachment lines and
// pictures in document order (the order they were added), one of them
// focused. Tab and Shift+Tab move the focus, wrapping at either end, and
// scroll the focused item into view.

#include "platform/geometry.h"
#include "view/blocks.h"

#include <cstddef>
#include <vector>

namespace quillet {

class t_textcontrol;

// True for the kinds of items the keyboard reaches.
[[nodiscard]] bool Reachable(const t_block &item);

// The indexes of the reachable items of the document, in document order.
[[nodiscard]] std::vector<std::size_t> ReachableItems(const t_blocks &blocks);

class t_itemfocus {
public:
    explicit t_itemfocus(t_textcontrol &view);

    // The focused item while it is still in the document, else nullptr.
    [[nodiscard]] t_block *Focused() const;
    // Moves the focus to the next reachable item (forward) or the previous
    // one, wrapping, and scrolls it into view; nullptr when there is none.
    t_block *Move(bool forward);
    // Focuses item (one of the document's reachable items) without scrolling.
    void Focus(const t_block *item);
    void Clear();

private:
    t_textcontrol &m_view;
    std::size_t m_index = 0;
    const t_block *m_item = nullptr;
};

} // namespace quillet
