#include "view/blocks.h"

#include "platform/picture.h"
#include "view/text_control.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <exception>
#include <functional>

namespace quillet {

namespace {

    bool EqualNoAsciiCase(std::string_view a, std::string_view b)
    {
        if (a.size() != b.size())
            return false;
        for (std::size_t i = 0; i < a.size(); ++i) {
            char x = a[i];
            char y = b[i];
            if (x >= 'A' && x <= 'Z')
                x = static_cast<char>(x - 'A' + 'a');
            if (y >= 'A' && y <= 'Z')
                y = static_cast<char>(y - 'A' + 'a');
            if (x != y)
                return false;
        }
        return true;
    }

    std::string_view CutName(std::string_view name)
    {
        return name.substr(0, kFontNameLength);
    }

} // namespace

int ClampCoordinate(long long v)
{
    return static_cast<int>(std::clamp<long long>(v, -kMaxCoordinate, kMaxCoordinate));
}

t_block::t_block() = default;
t_block::~t_block() = default;

t_region RegionOf(const t_rect &r, t_point p)
{
    if (p.Y <= r.Top)
        return rgAbove;
    if (p.Y > r.Bottom)
        return rgBelow;
    if (p.X < r.Left)
        return rgLeft;
    if (p.X > r.Right)
        return rgRight;
    return rgWithin;
}

t_blocks::t_blocks(t_textcontrol &owner)
    : m_owner(owner)
{
}

t_blocks::~t_blocks()
{
    ClearItems();
}

Canvas &t_blocks::Device()
{
    return m_owner.ViewCanvas();
}

bool t_blocks::FontMatches(const t_blockfont &record, const t_fontrecord &font) const
{
    // The record holds the name cut to its length, so the font's name is cut
    // the same way before comparing; otherwise a long face name would never
    // find its own record.
    // Names mostly match exactly, which compares faster than case-folded.
    if (record.Size != font.Size || record.TextColor != font.Color || record.Style != font.Style)
        return false;
    const std::string_view name = CutName(font.Name);
    return record.Name == name || EqualNoAsciiCase(record.Name, name);
}

t_blockfont *t_blocks::AcquireFont()
{
    Canvas &device = Device();
    const t_fontrecord &font = device.Font();
    // A font matches at most one record; the one found last is tried first,
    // as the lines of a list mostly share it.
    t_blockfont *found = m_lastFont && FontMatches(*m_lastFont, font) ? m_lastFont : nullptr;
    for (auto it = m_fonts.begin(); !found && it != m_fonts.end(); ++it) {
        if (FontMatches(**it, font))
            found = it->get();
    }
    if (!found) {
        auto record = std::make_unique<t_blockfont>();
        record->Name = std::string(CutName(font.Name));
        record->Size = font.Size;
        record->TextColor = font.Color;
        record->Style = font.Style;
        record->Resolution = device.PixelsPerInchY();
        found = record.get();
        m_fonts.push_back(std::move(record));
    }
    ++found->UseCount;
    m_lastFont = found;
    return found;
}

void t_blocks::ApplyFont(const t_blockfont &font, Canvas &device)
{
    const t_fontrecord &current = device.Font();
    int size = current.Size;
    if (font.Size != 0) {
        const int ppi = device.PixelsPerInchY();
        size = font.Resolution == ppi ? font.Size : MulDivRound(font.Size, font.Resolution, ppi);
    }
    const t_color color = font.TextColor != clNone ? font.TextColor : current.Color;
    // Mostly the device has the run's font already: then no record is built.
    if (current.Size == size && current.Color == color && current.Style == font.Style
        && (font.Name.empty() || current.Name == font.Name))
        return;
    t_fontrecord f = current;
    if (!font.Name.empty())
        f.Name = font.Name;
    f.Size = size;
    f.Color = color;
    f.Style = font.Style;
    device.SetFont(f);
}

void t_blocks::AddTextRun(std::string_view text, const t_rect &r)
{
    m_indexDirty = true;
    ++m_generation;
    t_block *last = LastItem();
    if (last && last->BlockType == btText && last->ItemRect.Right == r.Left && last->RunFont
        && FontMatches(*last->RunFont, Device().Font())) {
        const std::string_view before = last->Text;
        if (before.data() + before.size() == text.data() && Adopted(before)) {
            // Both lie next to each other in the adopted text (segments of one
            // line).
            last->Text = std::string_view(before.data(), before.size() + text.size());
        } else {
            char *const to = StoreRoom(before.size() + text.size());
            std::copy(before.begin(), before.end(), to);
            std::copy(text.begin(), text.end(), to + before.size());
            last->Text = std::string_view(to, before.size() + text.size());
        }
        MeasureItem(*last);
        return;
    }
    t_block &added = NewItem();
    added.BlockType = btText;
    added.ItemRect = r;
    added.Text = StoredText(text);
    added.RunFont = AcquireFont();
    m_items.push_back(&added);
    MeasureItem(added);
}

t_block &t_blocks::NewItem()
{
    // Items come from chunks that double up to a few thousand items: a line
    // of text costs no allocation of its own, and a small document no big one.
    constexpr std::size_t kFirstChunk = 16;
    constexpr std::size_t kLargestChunk = 4096;
    if (m_chunks.empty() || m_chunkUsed == m_chunkSize) {
        const std::size_t size =
            m_chunks.empty() ? kFirstChunk : std::min(2 * m_chunkSize, kLargestChunk);
        m_chunks.push_back(std::make_unique<t_block[]>(size));
        m_chunkSize = size;
        m_chunkUsed = 0;
        m_memoryUsed += size * sizeof(t_block);
    }
    // Its entry in the list (a pointer) and in the two lookup arrays.
    constexpr std::size_t kEntryBytes = sizeof(std::uintptr_t) + 2 * sizeof(int);
    m_memoryUsed += kEntryBytes;
    return m_chunks.back()[m_chunkUsed++];
}

std::string_view t_blocks::AdoptText(std::string text)
{
    m_adopted.push_back(std::make_unique<std::string>(std::move(text)));
    m_memoryUsed += m_adopted.back()->capacity();
    return *m_adopted.back();
}

bool t_blocks::Adopted(std::string_view text) const
{
    const std::less<> before; // a total order, also between unrelated blocks
    for (const auto &adopted : m_adopted) {
        const char *const begin = adopted->data();
        const char *const end = begin + adopted->size();
        if (!before(text.data(), begin) && !before(end, text.data() + text.size()))
            return true;
    }
    return false;
}

char *t_blocks::StoreRoom(std::size_t room)
{
    // Chunks double from 4 KB up to 1 MB; a longer text gets one of its own
    // size.
    constexpr std::size_t kFirstChunk = std::size_t(4) << 10;
    constexpr std::size_t kLargestChunk = std::size_t(1) << 20;
    if (m_textChunks.empty() || m_textChunkSize - m_textChunkUsed < room) {
        std::size_t size =
            m_textChunks.empty() ? kFirstChunk : std::min(2 * m_textChunkSize, kLargestChunk);
        size = std::max(size, room);
        m_textChunks.push_back(std::make_unique_for_overwrite<char[]>(size));
        m_textChunkSize = size;
        m_textChunkUsed = 0;
        m_memoryUsed += size;
    }
    char *const to = m_textChunks.back().get() + m_textChunkUsed;
    m_textChunkUsed += room;
    return to;
}

std::string_view t_blocks::StoredText(std::string_view text)
{
    if (text.empty())
        return {};
    if (Adopted(text))
        return text;
    char *const to = StoreRoom(text.size());
    std::copy(text.begin(), text.end(), to);
    return { to, text.size() };
}

void t_blocks::AddPictureItem(const t_picture &picture, const t_rect &r, int width, int height)
{
    m_indexDirty = true;
    ++m_generation;
    t_block &added = NewItem();
    added.BlockType = btPicture;
    added.ItemRect = r;
    m_items.push_back(&added);
    // A screen of more device pixels than client pixels gets as many more
    // of the picture's own raster; the item's place stays the same.
    const t_textwindow *window = m_owner.Window();
    const double ratio = window != nullptr ? std::clamp(window->DevicePixelRatio(), 1.0, 8.0) : 1.0;
    added.Picture = ratio > 1 ? picture.ScaledCopy(static_cast<int>(std::ceil(width * ratio)),
                        static_cast<int>(std::ceil(height * ratio)))
                              : picture.ScaledCopy(width, height);
    MeasureItem(added);
}

void t_blocks::MeasureItem(t_block &item)
{
    MeasureItem(item, Device());
}

void t_blocks::MeasureItem(t_block &item, Canvas &device)
{
    if (item.BlockType == btText) {
        if (item.RunFont)
            ApplyFont(*item.RunFont, device);
        const t_point ext = device.TextExtent(item.Text);
        item.ItemRect.Right = ClampCoordinate(static_cast<long long>(item.ItemRect.Left) + ext.X);
        item.ItemRect.Top = ClampCoordinate(static_cast<long long>(item.ItemRect.Bottom) - ext.Y);
        item.Width = item.ItemRect.Right - item.ItemRect.Left;
        GrowExtent(item.ItemRect, true);
    } else if (item.Picture) {
        // A picture item whose copy failed holds no picture and takes no room.
        GrowExtent(item.ItemRect, false);
    }
}

void t_blocks::GrowExtent(const t_rect &r, bool isText)
{
    ExtentHeight =
        std::max(ExtentHeight, ClampCoordinate(static_cast<long long>(r.Bottom) + BottomMargin));
    ExtentWidth =
        std::max(ExtentWidth, ClampCoordinate(static_cast<long long>(r.Right) + RightMargin));
    if (isText)
        LineStep = std::max(LineStep, r.Bottom - r.Top);
}

void t_blocks::ClearItems()
{
    AnchorPoint = {};
    CaretPoint = {};
    // The items alone hold the font records: all of them go with the items,
    // without releasing them one item at a time.
    m_fonts.clear();
    m_lastFont = nullptr;
    m_items.clear();
    m_chunks.clear();
    m_chunkUsed = 0;
    m_textChunks.clear();
    m_textChunkSize = 0;
    m_textChunkUsed = 0;
    m_adopted.clear();
    m_memoryUsed = 0;
    LineStep = 0;
    m_indexDirty = true;
    ++m_generation;
    m_marks.clear();
}

void t_blocks::Relayout()
{
    Canvas &device = Device();
    m_indexDirty = true;
    LineStep = 0;
    ExtentWidth = 0;
    ExtentHeight = 0;
    t_rect prev { -1, -1, -1, -1 };
    int shift = 0;
    for (auto &item : m_items) {
        const t_rect r = item->ItemRect;
        const bool apart = r.Bottom < prev.Top || prev.Bottom < r.Top;
        if (r.Left == prev.Right && !apart) {
            item->ItemRect.Left = ClampCoordinate(static_cast<long long>(r.Left) + shift);
            item->ItemRect.Right = ClampCoordinate(static_cast<long long>(r.Right) + shift);
        } else {
            shift = 0;
        }
        MeasureItem(*item, device);
        if (item->BlockType == btText)
            shift =
                ClampCoordinate(static_cast<long long>(shift) + item->Width - (r.Right - r.Left));
        prev = r;
    }
}

void t_blocks::RebuildIndex()
{
    const std::size_t n = m_items.size();
    m_maxBottom.resize(n);
    m_minTop.resize(n);
    int running = 0;
    for (std::size_t i = 0; i < n; ++i) {
        running =
            i == 0 ? m_items[i]->ItemRect.Bottom : std::max(running, m_items[i]->ItemRect.Bottom);
        m_maxBottom[i] = running;
    }
    for (std::size_t i = n; i-- > 0;) {
        running =
            i + 1 == n ? m_items[i]->ItemRect.Top : std::min(running, m_items[i]->ItemRect.Top);
        m_minTop[i] = running;
    }
    m_indexDirty = false;
}

void t_blocks::CandidateRange(int top, int bottom, std::size_t &first, std::size_t &last)
{
    if (m_indexDirty)
        RebuildIndex();
    // Items before first end at or above top; items from last on start at or
    // below bottom.
    first = static_cast<std::size_t>(
        std::upper_bound(m_maxBottom.begin(), m_maxBottom.end(), top) - m_maxBottom.begin());
    last = static_cast<std::size_t>(
        std::lower_bound(m_minTop.begin(), m_minTop.end(), bottom) - m_minTop.begin());
    if (last < first)
        last = first;
}

t_block *t_blocks::ItemAt(t_point p)
{
    std::size_t first = 0;
    std::size_t last = 0;
    CandidateRange(p.Y, p.Y == INT_MAX ? p.Y : p.Y + 1, first, last);
    for (std::size_t i = first; i < last; ++i) {
        const t_rect &r = m_items[i]->ItemRect;
        if (r.Left <= p.X && p.X < r.Right && r.Top <= p.Y && p.Y < r.Bottom)
            return m_items[i];
    }
    return nullptr;
}

int t_blocks::CharBoundary(const t_block &run, Canvas &device, int dx, int &width)
{
    // The first n whose prefix is at least dx wide, else the whole run.
    // Prefix widths grow with n, so a binary search finds the n that counting
    // up would, with a logarithmic number of measurements.
    std::string_view text = run.Text;
    const int length = run.Length();
    int lo = 0;
    int hi = length;
    while (lo < hi && dx > 0) {
        const int mid = lo + (hi - lo) / 2;
        if (device.TextExtent(text.substr(0, static_cast<std::size_t>(mid))).X < dx)
            lo = mid + 1;
        else
            hi = mid;
    }
    width = device.TextExtent(text.substr(0, static_cast<std::size_t>(lo))).X;
    return lo;
}

bool t_blocks::SelectedPart(const t_block &run, Canvas &device, t_selectedpart &part) const
{
    if (AnchorPoint == CaretPoint)
        return false;
    const t_rect &r = run.ItemRect;
    t_point start = AnchorPoint;
    t_point end = CaretPoint;
    const t_region ra = RegionOf(r, AnchorPoint);
    const t_region rc = RegionOf(r, CaretPoint);
    if (ra == rgAbove || ra == rgBelow || rc == rgAbove || rc == rgBelow) {
        if (CaretPoint.Y < AnchorPoint.Y)
            std::swap(start, end);
    } else if (CaretPoint.X < AnchorPoint.X) {
        std::swap(start, end);
    }
    const t_region cs = RegionOf(r, start);
    const t_region ce = RegionOf(r, end);
    const bool startBefore = cs == rgAbove || cs == rgLeft;
    const bool endAfter = ce == rgBelow || ce == rgRight;
    if (startBefore && endAfter) {
        part = { 0, run.Length(), 0, run.Width };
        return true;
    }
    if (startBefore && ce == rgWithin) {
        part.From = 0;
        part.BandLeft = 0;
        part.To = CharBoundary(run, device, end.X - r.Left, part.BandRight);
        return true;
    }
    if (cs == rgWithin && endAfter) {
        part.From = CharBoundary(run, device, start.X - r.Left, part.BandLeft);
        part.To = run.Length();
        part.BandRight = run.Width;
        return true;
    }
    if (cs == rgWithin && ce == rgWithin) {
        part.From = CharBoundary(run, device, start.X - r.Left, part.BandLeft);
        part.To = CharBoundary(run, device, end.X - r.Left, part.BandRight);
        return true;
    }
    return false;
}

std::string t_blocks::GetSelectedText()
{
    std::string result;
    if (AnchorPoint == CaretPoint)
        return result;
    // Room for every run and two line breaks after each: one allocation.
    std::size_t room = 0;
    for (const auto &item : m_items)
        room += item->Text.size() + 4;
    result.reserve(room);
    AppendSelectedText(result, SIZE_MAX, {});
    return result;
}

std::string t_blocks::WholeText(std::vector<t_runstart> &runs)
{
    runs.clear();
    // The selection SelectAll makes, for the one pass; the user's comes back.
    struct t_restore {
        t_blocks &Blocks;
        t_point Anchor;
        t_point Caret;
        ~t_restore()
        {
            Blocks.AnchorPoint = Anchor;
            Blocks.CaretPoint = Caret;
            Blocks.m_runStarts = nullptr;
        }
    } restore { *this, AnchorPoint, CaretPoint };
    AnchorPoint = { 0, 0 };
    CaretPoint = { ExtentWidth, ExtentHeight };
    m_runStarts = &runs;
    return GetSelectedText();
}

void t_blocks::AppendSelectedText(
    std::string &text, std::size_t piece, const std::function<void(std::string &)> &flush)
{
    if (AnchorPoint == CaretPoint)
        return;
    Canvas &device = Device();
    bool havePrevious = false;
    int prevRight = 0;
    int prevBottom = 0;
    // Applying a run's font again right after it changes nothing.
    const t_blockfont *applied = nullptr;
    for (std::size_t index = 0; index < m_items.size(); ++index) {
        const t_block *item = m_items[index];
        if (item->BlockType != btText)
            continue;
        if (item->RunFont && item->RunFont != applied) {
            ApplyFont(*item->RunFont, device);
            applied = item->RunFont;
        }
        t_selectedpart part;
        if (!SelectedPart(*item, device, part))
            continue;
        const t_rect &r = item->ItemRect;
        if (havePrevious && r.Top >= prevBottom) {
            text += "\r\n";
            // A gap as tall as the line itself is one blank line of the text
            // (a blank line adds exactly one line height of space).
            if (r.Top - prevBottom >= r.Bottom - r.Top)
                text += "\r\n";
        } else if (havePrevious && prevRight + 4 < r.Left) {
            text += '\t';
        }
        if (m_runStarts != nullptr)
            m_runStarts->push_back({ index, text.size() - static_cast<std::size_t>(part.From) });
        if (part.To > part.From)
            text.append(item->Text, static_cast<std::size_t>(part.From),
                static_cast<std::size_t>(part.To - part.From));
        prevRight = r.Right;
        prevBottom = r.Bottom;
        havePrevious = true;
        if (text.size() >= piece && flush)
            flush(text);
    }
}

void t_blocks::DrawTextRun(
    Canvas &canvas, const t_block &run, std::size_t index, int a, int b, t_color fill)
{
    if (run.RunFont)
        ApplyFont(*run.RunFont, canvas);
    const t_rect &r = run.ItemRect;
    // Everything an item draws stays inside its rectangle, as if composed in
    // a buffer of its size and copied.
    canvas.SetClip(r);
    const int px = std::max(1, canvas.DeviceToLogicalX(1));
    const int py = std::max(1, canvas.DeviceToLogicalY(1));
    canvas.FillRect({ r.Left, r.Top, r.Right + px, r.Bottom + py }, fill);
    // The run's marks lie on the fill, under the transparent text.
    bool marked = false;
    const auto first = std::lower_bound(m_marks.begin(), m_marks.end(), index,
        [](const t_mark &m, std::size_t i) { return m.Item < i; });
    for (auto m = first; m != m_marks.end() && m->Item == index; ++m) {
        const auto width = [&](int n) {
            return canvas.TextExtent(run.Text.substr(0, static_cast<std::size_t>(n))).X;
        };
        canvas.FillRect(
            { r.Left + width(m->From), r.Top, r.Left + width(m->To), r.Bottom + py }, kMarkColor);
        marked = true;
    }
    // Without a band the text is transparent on the fill; with one, opaque.
    canvas.TextOutBand(
        r, run.Text, a == b || marked ? clNone : fill, a, b, clHighlightText, clHighlight);
}

void t_blocks::DrawPictureItem(Canvas &canvas, const t_block &item, t_color fill)
{
    if (!item.Picture)
        return;
    const t_rect &r = item.ItemRect;
    canvas.SetClip(r);
    const int px = std::max(1, canvas.DeviceToLogicalX(1));
    const int py = std::max(1, canvas.DeviceToLogicalY(1));
    canvas.FillRect({ r.Left, r.Top, r.Right + px, r.Bottom + py }, fill);
    try {
        canvas.DrawPicture(r, *item.Picture);
    } catch (const std::exception &) {
        // A picture that cannot draw itself shows its fill colour.
    }
    canvas.ResetClip();
}

void t_blocks::PaintItems(Canvas &canvas, const t_rect &area, t_color controlColor)
{
    if (area.IsEmpty())
        return;
    // The logical rows of the area, widened by a pixel for the rounding.
    const t_rect logical = canvas.DeviceToLogical(area);
    const int slack = std::max(1, canvas.DeviceToLogicalY(1)) + 1;
    std::size_t first = 0;
    std::size_t last = 0;
    CandidateRange(logical.Top - slack, logical.Bottom + slack, first, last);
    for (std::size_t i = first; i < last; ++i) {
        const t_block &item = *m_items[i];
        const t_rect d = canvas.LogicalToDevice(item.ItemRect);
        if (d.Right <= area.Left || d.Left >= area.Right || d.Bottom <= area.Top
            || d.Top >= area.Bottom)
            continue;
        const t_color fill = item.ItemBackground != 0 ? item.ItemBackground : controlColor;
        if (item.BlockType == btText) {
            if (item.RunFont)
                ApplyFont(*item.RunFont, canvas);
            t_selectedpart part;
            int a = 0;
            int b = 0;
            if (SelectedPart(item, canvas, part)) {
                a = part.BandLeft;
                b = part.BandRight;
            }
            DrawTextRun(canvas, item, i, a, b, fill);
        } else {
            DrawPictureItem(canvas, item, fill);
        }
    }
}

} // namespace quillet
