#pragma once

// The document of the text view: positioned text runs and pictures in logical
// units (1/1440 inch at 100 % zoom), their shared fonts, the selection and
// the extent.

#include "platform/canvas.h"
#include "platform/colors.h"
#include "platform/geometry.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quillet {

class t_picture;
class t_printer;
class t_textcontrol;

// What a block holds.
enum class t_blocktype : unsigned char {};
inline constexpr t_blocktype btText { 0 };
inline constexpr t_blocktype btPicture { 1 };

// What an item stands for, for the owner.
enum class t_itemkind : unsigned char {};
inline constexpr t_itemkind ikPlain { 0 };
inline constexpr t_itemkind ikUrl { 1 };
inline constexpr t_itemkind ikMail { 2 };
inline constexpr t_itemkind ikAttachment { 3 };
inline constexpr t_itemkind ikPicture { 4 };

// A font shared by every run drawn with it.
struct t_blockfont {
    std::string Name; // at most 32 characters; empty leaves the device's face
    int Size = 0; // nominal size number; 0 leaves the device's size
    t_color TextColor = clNone; // clNone leaves the device's colour
    unsigned Style = 0;
    int UseCount = 0;
    int Resolution = 0; // vertical pixels per inch where the record was captured
};

inline constexpr std::size_t kFontNameLength = 32;

// Logical coordinates stay within +-kMaxCoordinate (about 370,000 inches), so
// that no sum of them overflows; a document that would reach further piles
// its last items up at the limit.
inline constexpr int kMaxCoordinate = 1 << 29;
[[nodiscard]] int ClampCoordinate(long long v);

// An item of the document. A line of text costs one of these, so the fields
// are ordered to leave no padding: 64 bytes on a 64-bit system.
struct t_block {
    t_rect ItemRect;
    // Text run: its characters, held by the document (copied into its
    // store, or inside a text it adopted) until the items are cleared.
    std::string_view Text;
    std::unique_ptr<t_picture> Picture; // picture: its own copy, or none
    t_blockfont *RunFont = nullptr; // text run: its shared font
    int Width = 0; // text run: measured width, logical units
    int ItemIndex = 0;
    t_color ItemBackground = 0; // 0: none, the control's colour is used
    t_blocktype BlockType = btText;
    t_itemkind ItemKind = ikPlain;

    // Text run: its number of characters.
    [[nodiscard]] int Length() const { return static_cast<int>(Text.size()); }

    t_block();
    ~t_block();
    t_block(const t_block &) = delete;
    t_block &operator=(const t_block &) = delete;
};

// Where a point lies relative to an item's rectangle, tested in this order.
enum t_region : int {
    rgWithin = 0, // Top < y <= Bottom, Left <= x <= Right
    rgAbove = 1, // y <= Top
    rgBelow = 2, // y > Bottom
    rgLeft = 3, // x < Left
    rgRight = 4, // x > Right
};
[[nodiscard]] t_region RegionOf(const t_rect &r, t_point p);

// A marked stretch of a text run, characters [From, To) of item Item: a find
// match other than the current one, painted on the mark colour.
struct t_mark {
    std::size_t Item = 0;
    int From = 0;
    int To = 0;
};
inline constexpr t_color kMarkColor = 0x66E6FF; // light yellow

class t_blocks {
public:
    explicit t_blocks(t_textcontrol &owner);
    ~t_blocks();
    t_blocks(const t_blocks &) = delete;
    t_blocks &operator=(const t_blocks &) = delete;

    [[nodiscard]] std::size_t Count() const { return m_items.size(); }
    [[nodiscard]] t_block &Item(std::size_t i) { return *m_items[i]; }
    [[nodiscard]] const t_block &Item(std::size_t i) const { return *m_items[i]; }
    [[nodiscard]] t_block *LastItem() { return m_items.empty() ? nullptr : m_items.back(); }
    [[nodiscard]] const t_block *LastItem() const
    {
        return m_items.empty() ? nullptr : m_items.back();
    }
    [[nodiscard]] std::size_t FontCount() const { return m_fonts.size(); }
    // Bytes the items and their text hold, counted as they are added: the
    // item chunks, the list and lookup entries of each item, the text
    // store's chunks and the adopted texts.
    [[nodiscard]] std::size_t MemoryUsed() const { return m_memoryUsed; }

    // The record matching the view device's current font, with one use more.
    t_blockfont *AcquireFont();
    static void ApplyFont(const t_blockfont &font, Canvas &device);

    // Adds a run, or extends the last one when it ends where r begins and has
    // the current font. The characters are copied into the document's store,
    // unless they lie inside a text it adopted.
    void AddTextRun(std::string_view text, const t_rect &r);
    // Keeps text until the items are cleared, so that runs cut from it need
    // no copy of their own; the characters as kept.
    std::string_view AdoptText(std::string text);
    // Adds a picture item holding its own copy of the picture, scaled to the
    // width x height pixels it is shown at (ScaledCopy: never enlarged). A
    // failing copy propagates; the item then stays without a picture.
    void AddPictureItem(const t_picture &picture, const t_rect &r, int width, int height);
    void MeasureItem(t_block &item);
    void GrowExtent(const t_rect &r, bool isText);
    void ClearItems();
    // The first item, in adding order, whose rectangle holds the point.
    [[nodiscard]] t_block *ItemAt(t_point p);
    // Re-measures every item after the mapping changed.
    void Relayout();

    // The selected part of a text run: characters [From, To) and the band
    // [BandLeft, BandRight) as offsets from the run's Left. Measures in the
    // device's current font, which the caller has set to the run's.
    struct t_selectedpart {
        int From = 0;
        int To = 0;
        int BandLeft = 0;
        int BandRight = 0;
    };
    [[nodiscard]] bool SelectedPart(const t_block &run, Canvas &device, t_selectedpart &part) const;
    // The selection as Windows-1251 text with CR LF line ends.
    [[nodiscard]] std::string GetSelectedText();
    // Where a run's characters start in a text of the runs.
    struct t_runstart {
        std::size_t Item = 0;
        std::size_t Offset = 0;
    };
    // The text GetSelectedText gives after SelectAll, whatever the selection
    // is, and where each run of it starts there, in document order.
    [[nodiscard]] std::string WholeText(std::vector<t_runstart> &runs);
    // Appends the same text to text, handing text to flush whenever it holds
    // at least piece bytes; flush takes out of it what it has written. The
    // terminal writes the text this way without holding all of it at once.
    void AppendSelectedText(
        std::string &text, std::size_t piece, const std::function<void(std::string &)> &flush);

    // Draws the items that meet area (device pixels of the canvas, whose
    // mapping and origin are set), in adding order.
    void PaintItems(Canvas &canvas, const t_rect &area, t_color controlColor);

    // Draws the whole document once on the printer, starting on its current
    // page, whose surface has the 1/1440-inch mapping (view/printing.cpp).
    void PrintTo(t_printer &printer);

    // Counts every change of the items (adding, clearing), so that what is
    // derived from their texts knows when to derive it again.
    [[nodiscard]] std::uint64_t Generation() const { return m_generation; }

    // The marked stretches, in the order of their items; cleared with the
    // items.
    void SetMarks(std::vector<t_mark> marks) { m_marks = std::move(marks); }
    [[nodiscard]] const std::vector<t_mark> &Marks() const { return m_marks; }

    // The items that may meet the logical rows [top, bottom): every item
    // outside [first, last) lies entirely above or below.
    void CandidateRange(int top, int bottom, std::size_t &first, std::size_t &last);

    t_point AnchorPoint;
    t_point CaretPoint;
    int ExtentWidth = 0;
    int ExtentHeight = 0;
    int RightMargin = 0; // logical
    int BottomMargin = 0; // logical
    int LineStep = 0;

private:
    [[nodiscard]] Canvas &Device();
    [[nodiscard]] bool FontMatches(const t_blockfont &record, const t_fontrecord &font) const;
    void MeasureItem(t_block &item, Canvas &device);
    // Characters before the boundary at dx, and its width.
    [[nodiscard]] static int CharBoundary(const t_block &run, Canvas &device, int dx, int &width);
    void DrawTextRun(
        Canvas &canvas, const t_block &run, std::size_t index, int a, int b, t_color fill);
    void DrawPictureItem(Canvas &canvas, const t_block &item, t_color fill);
    void RebuildIndex();
    // A fresh item from the chunks, not yet in the list.
    [[nodiscard]] t_block &NewItem();
    // text as the store holds it: in place when inside an adopted text,
    // else copied; a copy goes right after tail when tail ends the store.
    [[nodiscard]] std::string_view StoredText(std::string_view text);
    [[nodiscard]] bool Adopted(std::string_view text) const;
    // room bytes at the end of the store's last chunk, which may be a new one.
    [[nodiscard]] char *StoreRoom(std::size_t room);

    t_textcontrol &m_owner;
    // While WholeText runs: where it records the runs' starts.
    std::vector<t_runstart> *m_runStarts = nullptr;
    // The items in adding order; each lives in one of the chunks until the
    // items are cleared.
    std::vector<t_block *> m_items;
    std::vector<std::unique_ptr<t_block[]>> m_chunks;
    std::size_t m_chunkSize = 0;
    std::size_t m_chunkUsed = 0;
    // The characters of the runs: chunks filled one after another, and the
    // adopted texts.
    std::vector<std::unique_ptr<char[]>> m_textChunks;
    std::size_t m_textChunkSize = 0;
    std::size_t m_textChunkUsed = 0;
    std::vector<std::unique_ptr<std::string>> m_adopted;
    std::vector<std::unique_ptr<t_blockfont>> m_fonts;
    std::size_t m_memoryUsed = 0;
    t_blockfont *m_lastFont = nullptr; // the record AcquireFont found last, while it lives
    // Lookup of the items meeting a band of rows, rebuilt after changes:
    // the running maximum of Bottom from the first item and the running
    // minimum of Top from the last, both monotonic.
    bool m_indexDirty = true;
    std::uint64_t m_generation = 0;
    std::vector<t_mark> m_marks;
    std::vector<int> m_maxBottom;
    std::vector<int> m_minTop;
};

} // namespace quillet
