/*
 * The focus is kept as a block's index together with its address, and Focused compares the two
 * with the document at each call. Move starts its search from that answer, while Focus sets the
 * pair directly.
 */
#include "view/item_focus.h"

#include "view/text_control.h"

namespace quillet {

bool Reachable(const t_block &item)
{
    return item.ItemKind == ikUrl || item.ItemKind == ikMail || item.ItemKind == ikAttachment
        || item.ItemKind == ikPicture;
}

std::vector<std::size_t> ReachableItems(const t_blocks &blocks)
{
    std::vector<std::size_t> items;
    for (std::size_t i = 0; i < blocks.Count(); ++i)
        if (Reachable(blocks.Item(i)))
            items.push_back(i);
    return items;
}

t_itemfocus::t_itemfocus(t_textcontrol &view)
    : m_view(view)
{
}

t_block *t_itemfocus::Focused() const
{
    t_blocks &blocks = m_view.Blocks();
    // The range test must come before Item(m_index); m_item is only compared here, never read
    // through.
    if (m_item == nullptr || m_index >= blocks.Count() || &blocks.Item(m_index) != m_item)
        return nullptr;
    return &blocks.Item(m_index);
}

t_block *t_itemfocus::Move(bool forward)
{
    t_blocks &blocks = m_view.Blocks();
    const std::size_t count = blocks.Count();
    if (count == 0)
        return nullptr;
    // From the focused item, or from before the first (after the last) one.
    std::size_t i = Focused() != nullptr ? m_index : (forward ? count - 1 : 0);
    // With 5 blocks and no focus, forward starts at 4 and tries (4 + 1) % 5 = 0 first; backward
    // starts at 0 and tries 4. The last step returns to the start, so a sole reachable item is
    // found again.
    for (std::size_t step = 0; step < count; ++step) {
        i = forward ? (i + 1) % count : (i + count - 1) % count;
        if (Reachable(blocks.Item(i))) {
            m_index = i;
            m_item = &blocks.Item(i);
            m_view.ScrollItemIntoView(m_item->ItemRect);
            return &blocks.Item(i);
        }
    }
    Clear();
    return nullptr;
}

void t_itemfocus::Focus(const t_block *item)
{
    t_blocks &blocks = m_view.Blocks();
    for (std::size_t i = 0; i < blocks.Count(); ++i) {
        // The address is compared before *item is read, so null matches nothing and the old focus
        // stays.
        if (&blocks.Item(i) == item && Reachable(*item)) {
            m_index = i;
            m_item = item;
            return;
        }
    }
}

void t_itemfocus::Clear()
{
    m_item = nullptr;
    m_index = 0;
}

} // namespace quillet
