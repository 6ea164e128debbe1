/*
 * Keeps a document of text runs and pictures and shows it scrolled and zoomed: appends items,
 * moves the view, turns keys and mouse into scrolling, selection and commands, and paints. Items
 * lie in m_blocks in logical units, while margins, offsets and the scroll position are device
 * pixels; ViewCanvas supplies the mapping that converts between them at the current zoom. New
 * items are placed from the last item's rectangle, so the order of the calls shapes the page.
 * Scroll requests end in ScrollTo, which clamps the position. Selection changes store two points,
 * ask for a repaint and then notify the owner.
 */
#include "view/text_control.h"

#include "platform/clipboard.h"
#include "platform/cp1251.h"
#include "platform/keyboard_layout.h"
#include "platform/picture.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace quillet {

namespace {

    // Scroll positions are kept within int even for absurd steps.
    int ClampToInt(std::int64_t v)
    {
        // Half the range of int, so that the sum or difference of two clamped values still fits an
        // int.
        return static_cast<int>(std::clamp<std::int64_t>(v, INT_MIN / 2, INT_MAX / 2));
    }

    // Clamps a scroll position to 0 ... (extent + 1 - client size).
    int ClampScroll(std::int64_t position, int extentPixels, int clientSize)
    {
        if (position < 0)
            position = 0;
        // An extent of 1000 in a client of 300 allows positions 0 to 701; a document smaller than
        // the client stays at 0.
        const std::int64_t total = std::int64_t(extentPixels) + 1;
        if (position > total - clientSize)
            position = total < clientSize ? 0 : total - clientSize;
        return ClampToInt(position);
    }

    // The device rectangle converted point by point to logical units, then moved
    // by (dx, dy) logical units; coordinates are kept within the document's range.
    t_rect PictureRect(const Canvas &c, long long left, long long top, long long right,
        long long bottom, long long dx, long long dy)
    {
        const t_point a = c.DeviceToLogical(t_point { ClampToInt(left), ClampToInt(top) });
        const t_point b = c.DeviceToLogical(t_point { ClampToInt(right), ClampToInt(bottom) });
        return { ClampCoordinate(a.X + dx), ClampCoordinate(a.Y + dy), ClampCoordinate(b.X + dx),
            ClampCoordinate(b.Y + dy) };
    }

} // namespace

// Takes the first table entry above z going up, or the last one below z going down, so a zoom
// between two entries moves to a neighbouring one. Without such an entry the limit comes back;
// CanZoom compares the result with the current zoom to see whether a step is left.
int ZoomStep(int z, t_zoomdirection direction)
{
    switch (direction) {
    case t_zoomdirection::Up:
        for (int step : kZoomSteps)
            if (step > z)
                return step;
        return kMaxZoom;
    case t_zoomdirection::Down:
        for (int i = 9; i >= 0; --i)
            if (kZoomSteps[i] < z)
                return kZoomSteps[i];
        return kMinZoom;
    case t_zoomdirection::Other:
        break;
    }
    return kMinZoom;
}

t_textcontrol::t_textcontrol(t_textwindow *window)
    : m_window(window)
    , m_blocks(std::make_unique<t_blocks>(*this))
{
}

t_textcontrol::~t_textcontrol() = default;

void t_textcontrol::SetWindow(t_textwindow *window)
{
    m_window = window;
}

void t_textcontrol::SetupMapping(Canvas &canvas) const
{
    // The percentage is multiplied into both sides, which keeps it in whole numbers. At 96 pixels
    // per inch and zoom 150, 144000 logical units map to 14400 pixels, so an inch of 1440 units
    // takes 144 pixels.
    const int logical = kLogicalPerInch * 100;
    canvas.SetMapping(
        logical, canvas.PixelsPerInchX() * m_zoom, logical, canvas.PixelsPerInchY() * m_zoom);
}

Canvas &t_textcontrol::ViewCanvas()
{
    // A canvas set in m_listCanvas is returned as it stands, with its mapping and origin
    // untouched. Otherwise the mapping is set on every call, which is how a new m_zoom takes
    // effect. The zero origin makes device points count from the document's corner, so callers add
    // or subtract the scroll position themselves.
    if (m_listCanvas)
        return *m_listCanvas;
    Canvas &canvas = m_window ? m_window->MeasuringCanvas() : m_ownCanvas;
    SetupMapping(canvas);
    canvas.SetOrigin(0, 0);
    return canvas;
}

t_point t_textcontrol::ClientSize() const
{
    // Without a window the control still works, on m_ownCanvas and with the size given to
    // SetClientSize.
    return m_window ? m_window->ClientSize() : m_clientSize;
}

void t_textcontrol::SetClientSize(int width, int height)
{
    m_clientSize = { width, height };
}

void t_textcontrol::Invalidate(const t_rect *area, bool erase)
{
    if (m_window)
        m_window->Invalidate(area, erase);
}

t_point t_textcontrol::ToLogical(int x, int y)
{
    return ViewCanvas().DeviceToLogical(t_point { x + m_scrollX, y + m_scrollY });
}

t_point t_textcontrol::InDocument(t_point p) const
{
    // Outside the extent every item lies on the same side of the point as at
    // the extent's edge (the margins are beyond the items), so the selection
    // is the same.
    return { std::clamp(p.X, 0, std::max(0, m_blocks->ExtentWidth)),
        std::clamp(p.Y, 0, std::max(0, m_blocks->ExtentHeight)) };
}

bool t_textcontrol::Full() const
{
    // An eighth of the coordinates is left for what follows the lines (a
    // notice, the pictures), so that it does not pile up either.
    constexpr int kLinesEnd = kMaxCoordinate - kMaxCoordinate / 8;
    // Either limit alone makes the document full. One without items can be full by memory only.
    const t_block *last = m_blocks->LastItem();
    return m_blocks->MemoryUsed() > MemoryBudget
        || (last != nullptr && last->ItemRect.Bottom >= kLinesEnd);
}

t_rect t_textcontrol::ToClient(const t_rect &r)
{
    const t_rect d = ViewCanvas().LogicalToDevice(r);
    const auto x = [this](int v) { return ClampToInt(std::int64_t(v) - m_scrollX); };
    const auto y = [this](int v) { return ClampToInt(std::int64_t(v) - m_scrollY); };
    return { x(d.Left), y(d.Top), x(d.Right), y(d.Bottom) };
}

// Building --------------------------------------------------------------------

void t_textcontrol::Clear()
{
    m_blocks->ClearItems();
    Canvas &c = ViewCanvas();
    m_blocks->ExtentWidth = c.DeviceToLogicalX(LeftMargin);
    m_blocks->ExtentHeight = c.DeviceToLogicalY(TopMargin);
    m_blocks->RightMargin = c.DeviceToLogicalX(RightMargin);
    m_blocks->BottomMargin = c.DeviceToLogicalY(BottomMargin);
    // Zeroed before SetZoom, which carries the scroll position over to the new zoom; the cleared
    // view thus starts at its top left corner.
    m_scrollX = 0;
    m_scrollY = 0;
    // It may point at one of the items just cleared.
    m_clickedItem = nullptr;
    SetZoom(100);
    // The old document's pixels must go even when the zoom stays.
    Invalidate(nullptr, true);
}

void t_textcontrol::SetTextStyle(t_color color, unsigned style)
{
    // clNone keeps the present colour, whereas the style is always replaced.
    if (color != clNone)
        Font.Color = color;
    Font.Style = style;
}

void t_textcontrol::PrepareDrawingFont(Canvas &canvas)
{
    // Mostly the canvas has this font already: then no record is built.
    const int size = canvas.DeviceToLogicalY(Font.Size);
    const t_fontrecord &current = canvas.Font();
    if (current.Size == size && current.Color == Font.Color && current.Style == Font.Style
        && current.Name == Font.Name)
        return;
    canvas.SetFont({ Font.Name, size, Font.Color, Font.Style });
}

// Starts a new line below the last item. Indent counts from the left margin and spacing from the
// last item's bottom, both in device pixels. Empty text adds nothing, not even the spacing.
void t_textcontrol::AddText(int indent, int spacing, std::string_view text)
{
    if (text.empty())
        return;
    Canvas &c = ViewCanvas();
    PrepareDrawingFont(c);
    const int h = c.LineHeight();
    const int left = ClampCoordinate(
        static_cast<long long>(c.DeviceToLogicalX(LeftMargin)) + c.DeviceToLogicalX(indent));
    // The first item starts at the top margin and ignores spacing.
    const t_block *last = m_blocks->LastItem();
    const int top = last ? ClampCoordinate(
                        static_cast<long long>(last->ItemRect.Bottom) + c.DeviceToLogicalY(spacing))
                         : ClampCoordinate(c.DeviceToLogicalY(TopMargin));
    // The rectangle passed on is one unit wide: only its left edge, top and height are worked out
    // here.
    m_blocks->AddTextRun(
        text, { left, top, left + 1, ClampCoordinate(static_cast<long long>(top) + h) });
    SyncScrollBars();
}

// Continues the last item's line, at the same top. Offset 0 starts at that item's right edge, -8
// leaves a gap of 8 pixels after it, and 200 starts 200 pixels from the left margin wherever the
// last item ends. In an empty document the offset becomes AddText's indent.
void t_textcontrol::AddLine(int offset, std::string_view text)
{
    const t_block *last = m_blocks->LastItem();
    if (!last) {
        AddText(offset, 0, text);
        return;
    }
    if (text.empty())
        return;
    Canvas &c = ViewCanvas();
    PrepareDrawingFont(c);
    const int h = c.LineHeight();
    long long left = last->ItemRect.Right;
    // The negation is tested in long long because -INT_MIN does not fit an int; that one offset
    // becomes INT_MAX.
    if (offset < 0)
        left = static_cast<long long>(last->ItemRect.Right)
            + c.DeviceToLogicalX(-static_cast<long long>(offset) > INT_MAX ? INT_MAX : -offset);
    else if (offset > 0)
        left = static_cast<long long>(c.DeviceToLogicalX(LeftMargin)) + c.DeviceToLogicalX(offset);
    const int x = ClampCoordinate(left);
    const int top = last->ItemRect.Top;
    m_blocks->AddTextRun(text, { x, top, x + 1, ClampCoordinate(static_cast<long long>(top) + h) });
    SyncScrollBars();
}

// Puts the picture below the last item, gap pixels down and left pixels in from the margin. A
// height of 0 means the picture's own. In an empty document AddPictureAfter places it at the top
// margin and gap is not used.
void t_textcontrol::AddPicture(int left, int gap, const t_picture &picture, int height)
{
    const t_block *last = m_blocks->LastItem();
    if (!last) {
        AddPictureAfter(left, picture, height);
        return;
    }
    if (height == 0)
        height = picture.Height();
    // The picture's own height is tested as well, since it is the divisor below even when the
    // caller gives a height.
    if (height == 0 || picture.Height() == 0)
        return;
    // The width follows the picture's proportions: 400 x 200 shown 100 high becomes 200 wide. The
    // product is formed in 64 bits so that large sizes do not overflow.
    const int width = ClampToInt(std::int64_t(height) * picture.Width() / picture.Height());
    Canvas &c = ViewCanvas();
    const long long x = static_cast<long long>(LeftMargin) + left;
    // Pixel distances are converted first; the last item's bottom, already in logical units, is
    // then added as a shift.
    m_blocks->AddPictureItem(picture,
        PictureRect(
            c, x, gap, x + width, static_cast<long long>(gap) + height, 0, last->ItemRect.Bottom),
        width, height);
    SyncScrollBars();
}

void t_textcontrol::AddPictureAfter(int left, const t_picture &picture, int height)
{
    if (height == 0)
        height = picture.Height();
    if (height == 0 || picture.Height() == 0)
        return;
    const int width = ClampToInt(std::int64_t(height) * picture.Width() / picture.Height());
    Canvas &c = ViewCanvas();
    t_rect r;
    // Here left is the distance from the last item's right edge, and the tops are aligned. Only
    // the first item of a document counts from the margins.
    if (const t_block *last = m_blocks->LastItem()) {
        r = PictureRect(c, left, 0, static_cast<long long>(left) + width, height,
            last->ItemRect.Right, last->ItemRect.Top);
    } else {
        const long long x = static_cast<long long>(LeftMargin) + left;
        r = PictureRect(
            c, x, TopMargin, x + width, static_cast<long long>(TopMargin) + height, 0, 0);
    }
    m_blocks->AddPictureItem(picture, r, width, height);
    SyncScrollBars();
}

// Zoom -----------------------------------------------------------------------

void t_textcontrol::SetZoom(int value)
{
    value = std::clamp(value, kMinZoom, kMaxZoom);
    if (value == m_zoom)
        return;
    // The scroll position passes through logical units so that the same spot of the document stays
    // at the top left: 300 pixels at zoom 100 become about 600 at 200. It must be read before
    // m_zoom changes, because before and after may be the same canvas, whose mapping the second
    // ViewCanvas call replaces.
    Canvas &before = ViewCanvas();
    const int logicalX = before.DeviceToLogicalX(m_scrollX);
    const int logicalY = before.DeviceToLogicalY(m_scrollY);
    m_zoom = value;
    Canvas &after = ViewCanvas();
    m_blocks->Relayout();
    // The extent may have shrunk under the selection's ends.
    m_blocks->AnchorPoint = InDocument(m_blocks->AnchorPoint);
    m_blocks->CaretPoint = InDocument(m_blocks->CaretPoint);
    m_scrollX = after.LogicalToDeviceX(logicalX);
    m_scrollY = after.LogicalToDeviceY(logicalY);
    // scEndScroll asks for no movement, but the request still clamps the position to the new
    // extent and updates the scroll bars.
    VerticalScroll(scEndScroll);
    HorizontalScroll(scEndScroll);
    Invalidate(nullptr, true);
}

// Scrolling ------------------------------------------------------------------

void t_textcontrol::SyncScrollBars()
{
    // While m_addingLines is set the window is not told about each new item, so the bars stay as
    // they were until a later call.
    if (m_addingLines || !m_window)
        return;
    const t_point total =
        ViewCanvas().LogicalToDevice(t_point { m_blocks->ExtentWidth, m_blocks->ExtentHeight });
    const t_point client = ClientSize();
    // ScrollBars is 1 for horizontal, 2 for vertical and 3 for both. It governs the ranges alone;
    // the positions are passed on for both bars.
    if (ScrollBars == 2 || ScrollBars == 3)
        m_window->SetScrollRange(t_scrollbar::Vertical, total.Y, client.Y, m_scrollY);
    m_window->SetScrollPosition(t_scrollbar::Vertical, m_scrollY);
    if (ScrollBars == 1 || ScrollBars == 3)
        m_window->SetScrollRange(t_scrollbar::Horizontal, total.X, client.X, m_scrollX);
    m_window->SetScrollPosition(t_scrollbar::Horizontal, m_scrollX);
}

namespace {

    // The position a scroll request asks for: a line step either way, a page
    // of the client extent less 10 pixels either way, the thumb's position, or
    // an end (clamped by the caller).
    std::int64_t ScrollRequestTarget(
        t_scrollcode code, std::int64_t current, std::int64_t line, int page, std::int64_t thumb)
    {
        switch (code) {
        case scLineUp:
            return current - line;
        case scLineDown:
            return current + line;
        case scPageUp:
            // A client 600 pixels high moves by 590, so a strip of the old page stays in sight.
            return current - (page - 10);
        case scPageDown:
            return current + (page - 10);
        case scThumbPosition:
        case scThumbTrack:
            return thumb;
        case scTop:
            return 0;
        case scBottom:
            // Meant to overshoot: ClampScroll cuts it back to the last position.
            return INT_MAX;
        default:
            return current;
        }
    }

} // namespace

// The thumb's position during a drag: the window's 32-bit tracking position
// when it can give one, else the request's 16-bit position.
std::int64_t t_textcontrol::ThumbPosition(t_scrollbar bar, int position) const
{
    int tracked = 0;
    return m_window && m_window->TrackPosition(bar, tracked) ? tracked
                                                             : static_cast<std::int16_t>(position);
}

// The step across is measured in whatever font the canvas has at the moment, so it can change with
// the text added or painted last.
int t_textcontrol::LineStep(t_scrollbar bar)
{
    Canvas &c = ViewCanvas();
    // A line of the document down, the width of a "W" across.
    return bar == t_scrollbar::Vertical ? c.LogicalToDeviceY(m_blocks->LineStep)
                                        : c.LogicalToDeviceX(c.TextExtent("W").X);
}

void t_textcontrol::Scroll(t_scrollbar bar, t_scrollcode code, int position)
{
    const bool vertical = bar == t_scrollbar::Vertical;
    const t_point client = ClientSize();
    const bool thumb = code == scThumbPosition || code == scThumbTrack;
    // Only what the request needs is fetched: a thumb request measures no line, and the others do
    // not ask the window for a tracking position.
    ScrollTo(bar,
        ScrollRequestTarget(code, vertical ? m_scrollY : m_scrollX, thumb ? 0 : LineStep(bar),
            vertical ? client.Y : client.X, thumb ? ThumbPosition(bar, position) : 0));
}

void t_textcontrol::ScrollTo(t_scrollbar bar, std::int64_t position)
{
    const bool vertical = bar == t_scrollbar::Vertical;
    int &scroll = vertical ? m_scrollY : m_scrollX;
    const int old = scroll;
    Canvas &c = ViewCanvas();
    const t_point client = ClientSize();
    scroll = vertical ? ClampScroll(position, c.LogicalToDeviceY(m_blocks->ExtentHeight), client.Y)
                      : ClampScroll(position, c.LogicalToDeviceX(m_blocks->ExtentWidth), client.X);
    // The pixels move against the scroll: going from 100 to 140 shifts them by -40, which is up or
    // to the left. The bars are updated below even when the position stays, since the extent or
    // the client size may have changed.
    if (m_window && old != scroll)
        m_window->ScrollClient(vertical ? 0 : old - scroll, vertical ? old - scroll : 0);
    SyncScrollBars();
}

void t_textcontrol::ScrollIntoView(const t_rect &r)
{
    const t_rect d = ViewCanvas().LogicalToDevice(r);
    const t_point client = ClientSize();
    std::int64_t y = m_scrollY;
    // An item that is not wholly visible in height gets its top a third of the way down. With a
    // client 600 high, a top at 900 scrolls to 700 and appears at 200.
    if (d.Top < m_scrollY || d.Bottom > std::int64_t(m_scrollY) + client.Y)
        y = std::int64_t(d.Top) - client.Y / 3;
    std::int64_t x = m_scrollX;
    // With a client 800 wide at scroll 0, an item from 900 to 1000 gives 300, which leaves an
    // eighth of the width free on its right. The left edge is then compared with this new x, so it
    // wins for wide items: one from 100 to 1000 ends at 0.
    if (d.Right > std::int64_t(m_scrollX) + client.X)
        x = std::int64_t(d.Right) - client.X + client.X / 8;
    if (d.Left < x)
        x = std::int64_t(d.Left) - client.X / 8;
    ScrollTo(t_scrollbar::Vertical, y);
    ScrollTo(t_scrollbar::Horizontal, x);
}

void t_textcontrol::ScrollItemIntoView(const t_rect &r)
{
    const t_rect d = ViewCanvas().LogicalToDevice(r);
    const t_point client = ClientSize();
    // Either way: the start when it is above (left) or the item does not fit,
    // else the end when it is below (right).
    const auto axis = [this](t_scrollbar bar, int scroll, int first, int last, int room) {
        // A visible item causes no scrolling at all. With room for 600 at scroll 0, an item from
        // 700 to 750 scrolls just to 150, which puts its end at the client's edge.
        if (first < scroll || last - first > room)
            ScrollTo(bar, first);
        else if (last > std::int64_t(scroll) + room)
            ScrollTo(bar, std::int64_t(last) - room);
    };
    axis(t_scrollbar::Vertical, m_scrollY, d.Top, d.Bottom, client.Y);
    axis(t_scrollbar::Horizontal, m_scrollX, d.Left, d.Right, client.X);
}

void t_textcontrol::MouseWheel(int delta)
{
    // Only the sign of delta counts: each call scrolls one line.
    if (delta < 0)
        VerticalScroll(scLineDown);
    else if (delta > 0)
        VerticalScroll(scLineUp);
}

void t_textcontrol::Resize()
{
    // A larger client lowers the highest position allowed: with an extent of 1000, growing from
    // 300 to 500 takes it from 701 to 501. These requests pull the view back if it now lies beyond
    // that.
    VerticalScroll(scEndScroll);
    HorizontalScroll(scEndScroll);
}

// Input ----------------------------------------------------------------------

void t_textcontrol::KeyDown(t_virtualkey key, t_shiftstate shift)
{
    // Held mouse buttons count like modifiers, so Ctrl+C in the middle of a drag does nothing. The
    // scrolling keys do not look at either.
    constexpr t_shiftstate modifiers = ssShift | ssAlt | ssCtrl;
    constexpr t_shiftstate buttons = ssLeft | ssRight | ssMiddle;
    const bool ctrlAlone = (shift & (modifiers | buttons)) == ssCtrl;
    const bool none = (shift & (modifiers | buttons)) == ssNone;
    switch (key) {
    case vkDown:
        VerticalScroll(scLineDown);
        break;
    case vkUp:
        VerticalScroll(scLineUp);
        break;
    case vkRight:
        HorizontalScroll(scLineDown);
        break;
    case vkLeft:
        HorizontalScroll(scLineUp);
        break;
    case vkHome:
        VerticalScroll(scTop);
        break;
    case vkEnd:
        VerticalScroll(scBottom);
        break;
    case vkNext:
        VerticalScroll(scPageDown);
        break;
    case vkPrior:
        VerticalScroll(scPageUp);
        break;
    case vkA:
        if (ctrlAlone)
            SelectAll();
        break;
    case vkC:
        if (ctrlAlone)
            CopyToClipboard();
        break;
    case vkAdd:
    case vkOemPlus:
        if (none && !ZoomLocked)
            ZoomIn();
        break;
    case vkSubtract:
    case vkOemMinus:
        if (none && !ZoomLocked)
            ZoomOut();
        break;
    case vkMultiply:
        // SetZoom does not look at ZoomLocked itself, so the key has to.
        if (none && !ZoomLocked)
            SetZoom(100);
        break;
    default:
        break;
    }
}

void t_textcontrol::MouseDown(t_mousebutton button, t_shiftstate shift, int x, int y)
{
    if (OnMouseDown)
        OnMouseDown(*this, button, shift, x, y);
    if (m_window && m_window->ApplicationActive() && !m_window->HasFocus())
        m_window->SetFocus();
    // Converted after the owner's handler has run, so scrolling or rebuilding done there is taken
    // into account.
    const t_point p = ToLogical(x, y);
    // An exact match: a press with another button or with a modifier leaves the selection alone,
    // so a right click can still copy it from the menu.
    if (shift == ssLeft) {
        const t_point end = InDocument(p);
        m_blocks->AnchorPoint = end;
        m_blocks->CaretPoint = end;
        Invalidate(nullptr, false);
        SelectionChanged();
    }
    // Looked up for every button and with the point as it is, not the one InDocument moved into
    // the extent.
    m_clickedItem = m_blocks->ItemAt(p);
}

void t_textcontrol::MouseMove(t_shiftstate shift, int x, int y)
{
    if (OnMouseMove)
        OnMouseMove(*this, shift, x, y);
    const t_point client = ClientSize();
    // A pointer outside the client scrolls one line per move event. This comes before the caret is
    // set, because ToLogical adds the scroll position and the caret must match what is now under
    // the pointer.
    if (y >= client.Y)
        VerticalScroll(scLineDown);
    if (x >= client.X)
        HorizontalScroll(scLineDown);
    if (y < 0)
        VerticalScroll(scLineUp);
    if (x < 0)
        HorizontalScroll(scLineUp);
    if (shift == ssLeft) {
        m_blocks->CaretPoint = InDocument(ToLogical(x, y));
        // The selection changes only between the old and the new pointer height, so a band with
        // three lines to spare on either side is repainted. With lines of 20 pixels, a move from
        // 100 to 130 repaints 40 to 190.
        const std::int64_t lines =
            3 * std::int64_t(ViewCanvas().LogicalToDeviceY(m_blocks->LineStep));
        const t_rect band { 0, ClampToInt(std::min(m_prevMouse.Y, y) - lines), client.X,
            ClampToInt(std::max(m_prevMouse.Y, y) + lines) };
        Invalidate(&band, false);
        SelectionChanged();
    }
    // Kept up to date without a button held too, so that a drag's first band starts from the
    // pointer's last known place.
    m_prevMouse = { x, y };
}

void t_textcontrol::MouseUp(t_mousebutton button, t_shiftstate shift, int x, int y)
{
    if (OnMouseUp)
        OnMouseUp(*this, button, shift, x, y);
    if (OnClick && button == t_mousebutton::Left)
        OnClick(*this);
}

void t_textcontrol::DblClick()
{
    if (OnDblClick)
        OnDblClick(*this);
}

void t_textcontrol::ActivateItem(t_block *item)
{
    // Set first, as a mouse press does, so that the double-click handler runs with this item as
    // the clicked one.
    m_clickedItem = item;
    DblClick();
}

// Selection ------------------------------------------------------------------

bool t_textcontrol::SelectionEmpty() const
{
    // Compares points, not text: a drag across a blank area is not empty, though it may yield no
    // text.
    return m_blocks->AnchorPoint == m_blocks->CaretPoint;
}

void t_textcontrol::SetMarks(std::vector<t_mark> marks)
{
    // Replacing no marks with no marks skips the repaint; any other call redraws the whole view.
    if (marks.empty() && m_blocks->Marks().empty())
        return;
    m_blocks->SetMarks(std::move(marks));
    Invalidate(nullptr, false);
}

void t_textcontrol::SelectAll()
{
    m_blocks->AnchorPoint = { 0, 0 };
    m_blocks->CaretPoint = { m_blocks->ExtentWidth, m_blocks->ExtentHeight };
    Invalidate(nullptr, false);
    SelectionChanged();
}

// The points are stored as given, without the InDocument clamping that the mouse handlers apply.
void t_textcontrol::SetSelectionPoints(t_point anchor, t_point caret)
{
    m_blocks->AnchorPoint = anchor;
    m_blocks->CaretPoint = caret;
    Invalidate(nullptr, false);
    SelectionChanged();
}

void t_textcontrol::SelectionChanged()
{
    if (OnSelectionChange)
        OnSelectionChange(*this);
}

std::string t_textcontrol::GetSelectedText()
{
    return m_blocks->GetSelectedText();
}

void t_textcontrol::CopyToClipboard()
{
    // Nothing selected leaves the clipboard as it was.
    if (SelectionEmpty())
        return;
    // The Russian layout is active just while the text is collected and handed over. Both ways out
    // restore the saved layout, including the one taken when an exception passes through.
    SaveKeyboardLayout();
    ActivateRussianKeyboardLayout();
    try {
        const std::string text = GetSelectedText();
        if (Clipboard)
            Clipboard->SetText(text);
    } catch (...) {
        RestoreKeyboardLayout();
        throw;
    }
    RestoreKeyboardLayout();
}

void t_textcontrol::Print()
{
    // Runs before the job, so the handler can still set what printing reads, such as PrintTitle
    // and AskPrintDialog.
    if (OnBeforePrint)
        OnBeforePrint(*this);
    if (PrintJob)
        PrintJob(*this);
}

// Popup menu -----------------------------------------------------------------

namespace {

    // The control's own popup commands: the one table behind both the menu
    // and MenuClick. Tag 0 is the separator.
    struct t_owncommand {
        int Tag;
        const char *English;
        const char *Russian; // UTF-8 here, Windows-1251 in the menu
        bool (*Enabled)(const t_textcontrol &);
        void (*Run)(t_textcontrol &);
    };

    bool Always(const t_textcontrol &)
    {
        return true;
    }

    bool CanZoom(const t_textcontrol &c, t_zoomdirection direction)
    {
        return !c.ZoomLocked && ZoomStep(c.Zoom(), direction) != c.Zoom();
    }

    // The order of the rows is the order in the menu, whereas the tags only identify commands:
    // "Select all" has tag 2 and comes last. The lambdas capture nothing, which lets them be
    // stored as plain function pointers.
    constexpr t_owncommand kOwnCommands[] = {
        { 1, "Copy\tCtrl+C", "Копировать\tCtrl+C",
            [](const t_textcontrol &c) { return !c.SelectionEmpty(); },
            [](t_textcontrol &c) { c.CopyToClipboard(); } },
        { 3, "Zoom in\t+", "Увеличить\t+",
            [](const t_textcontrol &c) { return CanZoom(c, t_zoomdirection::Up); },
            [](t_textcontrol &c) { c.ZoomIn(); } },
        { 4, "Zoom out\t-", "Уменьшить\t-",
            [](const t_textcontrol &c) { return CanZoom(c, t_zoomdirection::Down); },
            [](t_textcontrol &c) { c.ZoomOut(); } },
        { 5, "Zoom 100%\t*", "Масштаб 100%\t*", Always, [](t_textcontrol &c) { c.SetZoom(100); } },
        { 6, "Print\tCtrl+P", "Печать\tCtrl+P", Always, [](t_textcontrol &c) { c.Print(); } },
        { 0, "-", "-", Always, nullptr },
        { 2, "Select all\tCtrl+A", "Выделить все\tCtrl+A", Always,
            [](t_textcontrol &c) { c.SelectAll(); } },
    };

} // namespace

std::vector<t_menuitem> &t_textcontrol::PopupMenu()
{
    // The list is rebuilt on each call, so captions and enabled states are current, and what an
    // earlier call returned is overwritten. The owner's items come before the control's own.
    m_menu.clear();
    if (OnAddMenu) {
        for (int i = 0; i < OwnerMenuCount; ++i) {
            t_menuitem item;
            OnAddMenu(*this, i, item);
            m_menu.push_back(std::move(item));
        }
    }
    for (const t_owncommand &command : kOwnCommands) {
        t_menuitem item;
        item.Caption = RussianUI ? Utf8ToCp1251(command.Russian) : std::string(command.English);
        item.Tag = command.Tag;
        item.Enabled = command.Enabled(*this);
        if (command.Run != nullptr) {
            // The tag is copied into the handler, but the control is held by pointer, so the
            // handler must not run after the control is gone.
            const int tag = command.Tag;
            item.OnClick = [this, tag] { MenuClick(tag); };
        }
        m_menu.push_back(std::move(item));
    }
    return m_menu;
}

void t_textcontrol::MenuClick(int tag)
{
    for (const t_owncommand &command : kOwnCommands) {
        // Tag 0 and unknown tags do nothing. Enabled is not asked again here; it was evaluated
        // when the menu was built.
        if (command.Tag == tag && command.Run != nullptr) {
            command.Run(*this);
            return;
        }
    }
}

// Painting -------------------------------------------------------------------

void t_textcontrol::Paint(Canvas &canvas, const t_rect &area, bool erase)
{
    // Fetched before the origin is set, because canvas may be this same object and ViewCanvas puts
    // the origin back to zero.
    Canvas &view = ViewCanvas();
    SetupMapping(canvas);
    // With a scroll position of 300, an item 500 pixels down the document is drawn at 200.
    canvas.SetOrigin(-m_scrollX, -m_scrollY);
    // The paint surface starts with the view's current drawing font, and the
    // font of the last item drawn stays the current one afterwards.
    canvas.SetFont(view.Font());
    if (erase) {
        canvas.ResetClip();
        canvas.FillDeviceRect(area, Color);
    }
    m_blocks->PaintItems(canvas, area, Color);
    // A separate paint canvas hands its last font back to the view's canvas. When both are the
    // same the font is already there, and it is the scrolled origin that has to be undone for
    // later measuring.
    if (&canvas != &view)
        view.SetFont(canvas.Font());
    else
        canvas.SetOrigin(0, 0);
}

} // namespace quillet
