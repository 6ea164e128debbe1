#pragma once

// The text view without its window: the document, the building operations,
// zoom, scrolling, selection, keys, mouse and the popup menu as data. The
// window (the Qt widget, or none in the terminal and in tests) is reached
// through t_textwindow.

#include "platform/canvas.h"
#include "platform/desktop_values.h"
#include "platform/message_error.h"
#include "platform/plain_canvas.h"
#include "view/blocks.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quillet {

class t_clipboard;
class t_picture;

enum class t_scrollbar { Horizontal, Vertical };

// What the control asks of its window. Coordinates are client pixels.
class t_textwindow {
public:
    virtual ~t_textwindow() = default;
    [[nodiscard]] virtual t_point ClientSize() const = 0;
    // Marks area (nullptr: the whole client area) for repainting; erase asks
    // for the background to be filled with the control's colour first.
    virtual void Invalidate(const t_rect *area, bool erase) = 0;
    // Moves the pixels of the client area by (dx, dy); the uncovered strip is
    // invalidated and erased.
    virtual void ScrollClient(int dx, int dy) = 0;
    // Range 0 ... max, page size and position of a scroll bar the window has.
    virtual void SetScrollRange(t_scrollbar bar, int max, int page, int position) = 0;
    // Position of the bar, redrawn.
    virtual void SetScrollPosition(t_scrollbar bar, int position) = 0;
    // The 32-bit position of a thumb being dragged, when it can be read.
    [[nodiscard]] virtual bool TrackPosition(t_scrollbar /*bar*/, int & /*position*/)
    {
        return false;
    }
    // The persistent surface used for measuring; its font is the view's
    // current drawing font between calls.
    [[nodiscard]] virtual Canvas &MeasuringCanvas() = 0;
    [[nodiscard]] virtual bool ApplicationActive() const { return true; }
    [[nodiscard]] virtual bool HasFocus() const { return true; }
    virtual void SetFocus() { }
    // Device pixels per client pixel of the screen the window shows on:
    // pictures keep that many times their shown size of their raster, so
    // that they stay sharp when the screen's scale is above 1.
    [[nodiscard]] virtual double DevicePixelRatio() const { return 1; }
};

// Modifier keys and mouse buttons held: a set of the ss bits.
enum class t_shiftstate : unsigned {};
inline constexpr t_shiftstate ssNone {};
inline constexpr t_shiftstate ssShift { 1 };
inline constexpr t_shiftstate ssAlt { 2 };
inline constexpr t_shiftstate ssCtrl { 4 };
inline constexpr t_shiftstate ssLeft { 8 };
inline constexpr t_shiftstate ssRight { 16 };
inline constexpr t_shiftstate ssMiddle { 32 };
inline constexpr t_shiftstate ssDouble { 64 }; // the second press of a double click

[[nodiscard]] constexpr t_shiftstate operator|(t_shiftstate a, t_shiftstate b)
{
    return t_shiftstate { static_cast<unsigned>(a) | static_cast<unsigned>(b) };
}
[[nodiscard]] constexpr t_shiftstate operator&(t_shiftstate a, t_shiftstate b)
{
    return t_shiftstate { static_cast<unsigned>(a) & static_cast<unsigned>(b) };
}

enum class t_mousebutton { Left, Right, Middle };

// Scroll request codes.
enum class t_scrollcode : int {};
inline constexpr t_scrollcode scLineUp { 0 }; // line left, horizontally
inline constexpr t_scrollcode scLineDown { 1 }; // line right
inline constexpr t_scrollcode scPageUp { 2 };
inline constexpr t_scrollcode scPageDown { 3 };
inline constexpr t_scrollcode scThumbPosition { 4 };
inline constexpr t_scrollcode scThumbTrack { 5 };
inline constexpr t_scrollcode scTop { 6 }; // left edge
inline constexpr t_scrollcode scBottom { 7 }; // right edge
inline constexpr t_scrollcode scEndScroll { 8 }; // moves nothing

// Virtual-key codes; those of the key table are named. Any other key reaches
// KeyDown as t_virtualkey { code } and does nothing.
enum class t_virtualkey : int {};
inline constexpr t_virtualkey vkPrior { 33 };
inline constexpr t_virtualkey vkNext { 34 };
inline constexpr t_virtualkey vkEnd { 35 };
inline constexpr t_virtualkey vkHome { 36 };
inline constexpr t_virtualkey vkLeft { 37 };
inline constexpr t_virtualkey vkUp { 38 };
inline constexpr t_virtualkey vkRight { 39 };
inline constexpr t_virtualkey vkDown { 40 };
inline constexpr t_virtualkey vkA { 65 };
inline constexpr t_virtualkey vkC { 67 };
inline constexpr t_virtualkey vkMultiply { 106 };
inline constexpr t_virtualkey vkAdd { 107 };
inline constexpr t_virtualkey vkSubtract { 109 };
inline constexpr t_virtualkey vkOemPlus { 187 }; // the '=' key
inline constexpr t_virtualkey vkOemMinus { 189 }; // the '-' key

// One item of the popup menu. A caption "-" is a separator.
struct t_menuitem {
    std::string Caption; // Windows-1251
    int Tag = 0;
    bool Enabled = true;
    std::function<void()> OnClick;
};

inline constexpr int kZoomSteps[10] = { 25, 50, 75, 100, 150, 200, 500, 1000, 1500, 2000 };
inline constexpr int kMinZoom = 25;
inline constexpr int kMaxZoom = 2000;
inline constexpr int kLogicalPerInch = 1440;

enum class t_zoomdirection { Up, Down, Other };
// The next zoom level from z in the direction.
[[nodiscard]] int ZoomStep(int z, t_zoomdirection direction);

class t_textcontrol {
public:
    explicit t_textcontrol(t_textwindow *window = nullptr);
    ~t_textcontrol();
    t_textcontrol(const t_textcontrol &) = delete;
    t_textcontrol &operator=(const t_textcontrol &) = delete;

    // The window, or none; the control does not own it.
    void SetWindow(t_textwindow *window);
    [[nodiscard]] t_textwindow *Window() const { return m_window; }

    // Properties, with their values at creation.
    int ScrollBars = 3; // 0 none, 1 horizontal, 2 vertical, 3 both
    int BorderStyle = 1; // 0 none, 1 single
    int TopMargin = 10;
    int LeftMargin = 20;
    int BottomMargin = 10;
    int RightMargin = 10;
    t_color Color = clWindow;
    t_fontrecord Font = MessageFont;
    bool Ctl3D = true;
    bool ParentColor = true;
    bool ParentFont = true;
    bool Visible = true;
    bool TabStop = false;
    int OwnerMenuCount = 0;
    t_color LinkColor = 0x800000; // navy
    bool ZoomLocked = false;
    bool AskPrintDialog = false;
    std::string PrintTitle = "text";
    // Bytes the document's items and text may hold (Blocks().MemoryUsed())
    // before a list of lines stops; unbounded at creation.
    std::size_t MemoryBudget = SIZE_MAX;
    // Where CopyToClipboard puts the text; none: nowhere.
    t_clipboard *Clipboard = nullptr;

    // Events; the platform's handlers run before the view's own.
    std::function<void(t_textcontrol &)> OnClick;
    std::function<void(t_textcontrol &)> OnDblClick;
    std::function<void(t_textcontrol &, t_mousebutton, t_shiftstate, int, int)> OnMouseDown;
    std::function<void(t_textcontrol &, t_mousebutton, t_shiftstate, int, int)> OnMouseUp;
    std::function<void(t_textcontrol &, t_shiftstate, int, int)> OnMouseMove;
    std::function<void(t_textcontrol &)> OnBeforePrint;
    std::function<void(t_textcontrol &, int, t_menuitem &)> OnAddMenu;
    // The selection changed (the mouse, Ctrl+A, or SetSelectionPoints).
    std::function<void(t_textcontrol &)> OnSelectionChange;
    // Prints the document; set by the printing layer.
    std::function<void(t_textcontrol &)> PrintJob;

    // The document.
    [[nodiscard]] t_blocks &Blocks() { return *m_blocks; }
    [[nodiscard]] t_block *LastItem() { return m_blocks->LastItem(); }
    [[nodiscard]] t_block *ClickedItem() const { return m_clickedItem; }
    // Makes item the clicked one, as a press on it does (the keyboard and
    // assistive tools reach items this way).
    void SetClickedItem(t_block *item) { m_clickedItem = item; }
    // What a double-click on item does: it becomes the clicked item and the
    // double-click event runs.
    void ActivateItem(t_block *item);

    // Building. Distances are device pixels; texts Windows-1251.
    void Clear();
    void SetTextStyle(t_color color, unsigned style);
    void AddText(int indent, int spacing, std::string_view text);
    void AddLine(int offset, std::string_view text);
    void AddLinkedText(int indent, int spacing, std::string_view text);
    // The lists of lines stop, returning false, once the document is Full;
    // true when every line was added.
    bool AddLineList(int indent, int firstGap, const std::vector<std::string> &lines, int lineGap,
        bool detectLinks);
    bool AddLines(int indent, int firstGap, std::string_view text, int lineGap, bool detectLinks);
    // The document takes no more lines: it holds more than MemoryBudget, or
    // its last item is near the coordinate limit, where further lines would
    // pile up on it.
    [[nodiscard]] bool Full() const;
    void AddPicture(int left, int gap, const t_picture &picture, int height);
    void AddPictureAfter(int left, const t_picture &picture, int height);
    [[nodiscard]] bool AddingLines() const { return m_addingLines; }

    // Zoom.
    [[nodiscard]] int Zoom() const { return m_zoom; }
    void SetZoom(int value);
    void ZoomIn() { SetZoom(ZoomStep(m_zoom, t_zoomdirection::Up)); }
    void ZoomOut() { SetZoom(ZoomStep(m_zoom, t_zoomdirection::Down)); }
    // Gives a surface the view's mapping at the current zoom.
    void SetupMapping(Canvas &canvas) const;

    // Scrolling.
    [[nodiscard]] int ScrollX() const { return m_scrollX; }
    [[nodiscard]] int ScrollY() const { return m_scrollY; }
    void SyncScrollBars();
    void VerticalScroll(t_scrollcode code, int position = 0)
    {
        Scroll(t_scrollbar::Vertical, code, position);
    }
    void HorizontalScroll(t_scrollcode code, int position = 0)
    {
        Scroll(t_scrollbar::Horizontal, code, position);
    }
    // One scroll request in either direction.
    void Scroll(t_scrollbar bar, t_scrollcode code, int position = 0);
    // The device pixels of a line step in the direction of bar.
    [[nodiscard]] int LineStep(t_scrollbar bar);
    // delta: the wheel distance, negative towards the user.
    void MouseWheel(int delta);
    // Scrolls as little as makes the logical rectangle r visible, or as much
    // of it as fits; a rectangle out of sight comes to a third of the height.
    void ScrollIntoView(const t_rect &r);
    // Scrolls as little as makes the logical rectangle r visible, its top
    // (left) end first when it does not fit into the client area.
    void ScrollItemIntoView(const t_rect &r);
    // The client size, when there is no window (185 x 41 at creation).
    void SetClientSize(int width, int height);
    [[nodiscard]] t_point ClientSize() const;
    void Resize();

    // Input.
    void KeyDown(t_virtualkey key, t_shiftstate shift);
    void MouseDown(t_mousebutton button, t_shiftstate shift, int x, int y);
    void MouseMove(t_shiftstate shift, int x, int y);
    void MouseUp(t_mousebutton button, t_shiftstate shift, int x, int y);
    void DblClick();

    // Selection and clipboard.
    void SelectAll();
    [[nodiscard]] std::string GetSelectedText();
    // Puts the selected text on Clipboard; with nothing selected the
    // clipboard stays as it was.
    void CopyToClipboard();
    [[nodiscard]] bool SelectionEmpty() const;
    // The document's marked stretches, repainted.
    void SetMarks(std::vector<t_mark> marks);
    // Sets the selection's anchor and caret (document points), repaints and
    // tells OnSelectionChange.
    void SetSelectionPoints(t_point anchor, t_point caret);

    // Printing (carried out by PrintJob).
    void Print();

    // The popup menu, prepared anew: the owner's items, then the own ones.
    std::vector<t_menuitem> &PopupMenu();
    // The own items' shared click handler.
    void MenuClick(int tag);

    // Paints area (client pixels) on canvas; with erase the area is filled
    // with Color first.
    void Paint(Canvas &canvas, const t_rect &area, bool erase);

    // The measuring surface with the current mapping and origin (0, 0).
    [[nodiscard]] Canvas &ViewCanvas();
    // The document point under the client point (x, y), as the mouse handling
    // finds the clicked item.
    [[nodiscard]] t_point ToLogical(int x, int y);
    // p moved into the document: 0 ... ExtentWidth across, 0 ... ExtentHeight
    // down. The selection's ends are kept there.
    [[nodiscard]] t_point InDocument(t_point p) const;
    // The client rectangle of the logical rectangle r, at the current zoom
    // and scroll position.
    [[nodiscard]] t_rect ToClient(const t_rect &r);

private:
    void PrepareDrawingFont(Canvas &canvas);
    bool AddLineListOf(int indent, int firstGap, const std::vector<std::string_view> &lines,
        int lineGap, bool detectLinks);
    // A list of lines being added: how, and the gap carried to the next one.
    struct t_linelist {
        int Indent = 0;
        int FirstGap = 0;
        int LineGap = 0;
        bool DetectLinks = false;
        int Extra = 0;
        bool Seen = false;
    };
    void AddListLine(t_linelist &list, std::string_view line);
    void Invalidate(const t_rect *area, bool erase);
    void SelectionChanged();
    // Moves the scroll position of bar (clamped), moving the pixels.
    void ScrollTo(t_scrollbar bar, std::int64_t position);
    [[nodiscard]] std::int64_t ThumbPosition(t_scrollbar bar, int position) const;

    t_textwindow *m_window = nullptr;
    t_plaincanvas m_ownCanvas;
    std::unique_ptr<t_blocks> m_blocks;
    t_block *m_clickedItem = nullptr;
    int m_zoom = 100;
    int m_scrollX = 0;
    int m_scrollY = 0;
    t_point m_clientSize { 185, 41 };
    t_point m_prevMouse;
    bool m_addingLines = false;
    // While a list of lines is added: the measuring surface, set up once for
    // the whole list (nothing changes its mapping or origin meanwhile).
    Canvas *m_listCanvas = nullptr;
    std::vector<t_menuitem> m_menu;
};

} // namespace quillet
