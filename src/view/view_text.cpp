/*
 * Reads the document once into one string plus a table of runs, then translates between offsets in
 * that string and points in the view. Both directions go through the run table: an offset is
 * looked up there and measured in its run's font, a point is resolved to an item and then to its
 * run. The stored text and table are a snapshot, so Build has to run first, and again whenever
 * Stale says so, before any other call.
 */
#include "view/view_text.h"

#include "view/text_control.h"

#include <algorithm>

namespace quillet {

void t_viewtext::Build(t_textcontrol &view)
{
    m_text = view.Blocks().WholeText(m_runs);
    m_count = view.Blocks().Count();
    m_last = view.LastItem();
}

bool t_viewtext::Stale(t_textcontrol &view) const
{
    return view.Blocks().Count() != m_count || view.LastItem() != m_last;
}

std::size_t t_viewtext::RunAt(std::size_t offset) const
{
    // upper_bound needs the runs in ascending order of Offset and gives the first one starting
    // after the offset; the run before it holds the offset. With starts 0 and 5, offset 4 gives
    // run 0 and offset 5 gives run 1.
    const auto after = std::upper_bound(m_runs.begin(), m_runs.end(), offset,
        [](std::size_t o, const t_blocks::t_runstart &run) { return o < run.Offset; });
    return after == m_runs.begin() ? 0 : static_cast<std::size_t>(after - m_runs.begin()) - 1;
}

int t_viewtext::PrefixWidth(t_textcontrol &view, const t_block &run, std::size_t count)
{
    Canvas &device = view.ViewCanvas();
    if (run.RunFont)
        t_blocks::ApplyFont(*run.RunFont, device);
    return device.TextExtent(run.Text.substr(0, std::min(count, run.Text.size()))).X;
}

t_point t_viewtext::PointAt(t_textcontrol &view, std::size_t offset) const
{
    std::size_t index = RunAt(offset);
    std::size_t inside = offset - std::min(offset, m_runs[index].Offset);
    const t_block *run = &view.Blocks().Item(m_runs[index].Item);
    // An offset equal to the length is still this run's right edge. With "abc" at 0, CR LF and the
    // next run at 5, offset 3 stays at the end of "abc" while offset 4 moves to the next run.
    if (inside > static_cast<std::size_t>(run->Length())) {
        // Inside the line break or tab after the run: the next run's start.
        if (index + 1 < m_runs.size()) {
            ++index;
            run = &view.Blocks().Item(m_runs[index].Item);
            inside = 0;
        } else {
            inside = static_cast<std::size_t>(run->Length());
        }
    }
    const t_rect &r = run->ItemRect;
    // A point strictly below the top and not below the bottom lies within.
    return { r.Left + PrefixWidth(view, *run, inside),
        r.Top + std::max(1, (r.Bottom - r.Top) / 2) };
}

void t_viewtext::Selection(t_textcontrol &view, std::size_t &start, std::size_t &end) const
{
    start = 0;
    end = 0;
    t_blocks &blocks = view.Blocks();
    if (view.SelectionEmpty())
        return;
    Canvas &device = view.ViewCanvas();
    bool found = false;
    for (const t_blocks::t_runstart &run : m_runs) {
        const t_block &item = blocks.Item(run.Item);
        if (item.RunFont)
            t_blocks::ApplyFont(*item.RunFont, device);
        t_blocks::t_selectedpart part;
        if (!blocks.SelectedPart(item, device, part))
            continue;
        if (!found)
            start = run.Offset + static_cast<std::size_t>(part.From);
        // Overwritten by each selected run, so the last one decides the end; the breaks between
        // selected runs fall inside the range.
        end = run.Offset + static_cast<std::size_t>(part.To);
        found = true;
    }
    if (end < start)
        end = start;
}

void t_viewtext::Select(t_textcontrol &view, std::size_t start, std::size_t end) const
{
    if (m_runs.empty())
        return;
    start = std::min(start, m_text.size());
    end = std::min(end, m_text.size());
    if (end < start)
        std::swap(start, end);
    // An empty range passes the same point twice, which leaves nothing between the two ends.
    const t_point anchor = PointAt(view, start);
    view.SetSelectionPoints(anchor, start == end ? anchor : PointAt(view, end));
}

t_rect t_viewtext::CharRect(t_textcontrol &view, std::size_t offset) const
{
    if (m_runs.empty() || offset >= m_text.size())
        return {};
    const t_blocks::t_runstart &start = m_runs[RunAt(offset)];
    const t_block &run = view.Blocks().Item(start.Item);
    const t_rect &r = run.ItemRect;
    const std::size_t inside = offset - std::min(offset, start.Offset);
    // Unlike PointAt, the length itself already counts as the break here, since a character is
    // wanted and not a boundary; the result has no width.
    if (inside >= static_cast<std::size_t>(run.Length()))
        return { r.Right, r.Top, r.Right, r.Bottom };
    return { r.Left + PrefixWidth(view, run, inside), r.Top,
        r.Left + PrefixWidth(view, run, inside + 1), r.Bottom };
}

long long t_viewtext::ItemOffset(t_textcontrol &view, const t_block &item) const
{
    // Items are compared by address, so item must be the document's own object and not a copy.
    for (const t_blocks::t_runstart &run : m_runs)
        if (&view.Blocks().Item(run.Item) == &item)
            return static_cast<long long>(run.Offset);
    return -1;
}

long long t_viewtext::OffsetAt(t_textcontrol &view, t_point logical) const
{
    const t_block *item = view.Blocks().ItemAt(logical);
    if (item == nullptr || item->BlockType != btText)
        return -1;
    for (const t_blocks::t_runstart &run : m_runs) {
        if (&view.Blocks().Item(run.Item) != item)
            continue;
        // The last character whose left edge is at or left of the point.
        const int dx = logical.X - item->ItemRect.Left;
        int lo = 0;
        // An empty run gives 0 here, so the loop is skipped and the run's own start is returned.
        int hi = std::max(0, item->Length() - 1);
        while (lo < hi) {
            // Rounded up so that lo = mid always advances; rounded down, lo 0 and hi 1 would
            // repeat forever. With left edges 0, 10, 20, 30 and dx 25, mid 2 fits, mid 3 does not,
            // and the result is character 2.
            const int mid = lo + (hi - lo + 1) / 2;
            if (PrefixWidth(view, *item, static_cast<std::size_t>(mid)) <= dx)
                lo = mid;
            else
                hi = mid - 1;
        }
        return static_cast<long long>(run.Offset) + lo;
    }
    return -1;
}

} // namespace quillet
