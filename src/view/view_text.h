#pragma once

// The view's text addressed by character offsets, as readers that are not
// the eye ask for it (the accessible text): the whole document's text as
// GetSelectedText joins it after SelectAll (Windows-1251, one byte a
// character, CR LF between lines), and the mapping between its offsets, the
// selection and the document's points.

#include "platform/geometry.h"
#include "view/blocks.h"

#include <cstddef>
#include <string>
#include <vector>

namespace quillet {

class t_textcontrol;

class t_viewtext {
public:
    // Reads the view's document anew.
    void Build(t_textcontrol &view);
    // True when the document changed since Build (items added or cleared).
    [[nodiscard]] bool Stale(t_textcontrol &view) const;

    [[nodiscard]] const std::string &Text() const { return m_text; }
    [[nodiscard]] std::size_t Length() const { return m_text.size(); }

    // The selection as offsets [start, end); start == end: none.
    void Selection(t_textcontrol &view, std::size_t &start, std::size_t &end) const;
    // Selects the characters [start, end) (clamped; start == end clears).
    void Select(t_textcontrol &view, std::size_t start, std::size_t end) const;
    // The logical rectangle of the character at offset; a line break or tab
    // between runs gives the narrow place after the run before it.
    [[nodiscard]] t_rect CharRect(t_textcontrol &view, std::size_t offset) const;
    // Where the text of item (a run of the document) starts, or -1 for an
    // item without text in it (a picture).
    [[nodiscard]] long long ItemOffset(t_textcontrol &view, const t_block &item) const;
    // The offset of the character under the document point, or -1.
    [[nodiscard]] long long OffsetAt(t_textcontrol &view, t_point logical) const;

private:
    // The index in m_runs of the run holding offset (the last that starts at
    // or before it); m_runs must not be empty.
    [[nodiscard]] std::size_t RunAt(std::size_t offset) const;
    // The document point of the boundary before offset, inside its run.
    [[nodiscard]] t_point PointAt(t_textcontrol &view, std::size_t offset) const;
    // The width of run's first count characters, in its font.
    [[nodiscard]] static int PrefixWidth(
        t_textcontrol &view, const t_block &run, std::size_t count);

    std::string m_text;
    std::vector<t_blocks::t_runstart> m_runs;
    std::size_t m_count = 0;
    const t_block *m_last = nullptr;
};

} // namespace quillet
