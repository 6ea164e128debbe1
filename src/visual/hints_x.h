#pragma once

// The hint window's mark-up: a small drawer of text with tags in angle
// brackets (bold, italic, underline, colour, font size and name, moves of the
// drawing position, line gap, indent, bitmaps), tabs and line breaks, over any
// canvas; the size, painting offset and placement of the hint window; and the
// bitmaps that "<img=" finds.
//
// Tags (compared ignoring case on their first characters, in this order):
// <b> </b> <u> </u> <i> </i> </c> <c=colour> <img=name> <m=gap> </m> <s=size>
// <n=face> <t=dx> <x=pos> </s> </n> <r> <id=...> <o=indent> </o>. A tag that
// matches none is dropped; a "<" without ">" on its line drops the rest of
// the line. There is no way to write a literal "<": texts that come from a
// message go through MarkupLiteral first.

#include "platform/canvas.h"
#include "platform/colors.h"
#include "platform/geometry.h"
#include "platform/raster.h"

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillet {

// The style record of DrawMarkup. Pixel values are multiplied by the
// canvas's scale factor.
struct t_htmlstruct {
    std::string FontName; // face the drawing starts with; "</n>" returns to it
    int FontSize = 8; // points; "</s>" and "<r>" return to it
    t_color FontColor = clBlack; // "</c>" and "<r>" return to it
    int LineGap = 2; // pixels between lines; "</m>" and "<r>" return to it
    std::array<t_color, 16> Palette {}; // "<c=#1>" ... "<c=#16>"
    int Indent = 0; // pixels, second and later lines; "</o>" returns to it
};

// Used when the caller passes no record: Verdana 8, 0x444444.
extern t_htmlstruct DefaultMarkupStyle;
// Used by the hint window: black, the status-bar font once a hint window is
// made (AdoptStatusFont).
extern t_htmlstruct HintMarkupStyle;

// HintMarkupStyle takes the name and size of StatusFont.
void AdoptStatusFont();

// Draws (or with measureOnly only measures) text from r's left and top. The
// canvas's scale factor X is its logical width of one device pixel when its
// horizontal mapping is not one to one (r is then given in device pixels and
// converted); otherwise 1. On return r.Left is the start left plus the indent
// in force after the last line, r.Top the start top, r.Right the greatest
// line end (0 for an empty text), r.Bottom the bottom of the last line (the
// start top for an empty text). The canvas's font is given back; no error
// leaves the drawer. style nullptr means DefaultMarkupStyle.
void DrawMarkup(
    Canvas &canvas, t_rect &r, std::string_view text, const t_htmlstruct *style, bool measureOnly);

// Puts the bitmap named name into the line: run is the current run's
// rectangle (Left the drawing position, Top and Bottom the line as measured
// so far). The bitmap is the program's bitmap resource of that name, else
// the one whose number the name reads as, else the bitmap file of that name
// in the image folder, else the resource "res_nofind". It is centred on the
// line, drawn with the colour of its top-left pixel transparent, and run.Left
// (and run.Right) move right by its width. When all fail nothing is drawn and
// run stays.
void DrawMarkupImage(Canvas &canvas, std::string_view name, t_rect &run, bool measureOnly);

// A number of a tag: decimal with an optional sign, or after "$" hexadecimal
// of at most eight digits taken as a 32-bit pattern ("$FFFFFFFF" is -1);
// nullopt for anything else, an empty text or a decimal out of range.
[[nodiscard]] std::optional<int> ReadMarkupNumber(std::string_view s);

// Text from a message (a link, a file name) made safe to put into mark-up:
// "<" becomes the look-alike "‹" (0x8B), which starts no tag; CR, LF and tab
// become blanks, so the text stays one line of its own.
[[nodiscard]] std::string MarkupLiteral(std::string_view text);

// The program's bitmap resources: BMP file bytes by name (matched ignoring
// case) or by number. The process-wide table holds "res_nofind".
class t_markupimages {
public:
    void Add(std::string_view name, std::string bmp);
    void Add(int number, std::string bmp);
    void Clear();
    // The bytes of the resource, or nullptr.
    [[nodiscard]] const std::string *Find(std::string_view name) const;
    [[nodiscard]] const std::string *Find(int number) const;

private:
    struct t_entry {
        std::string Name; // empty for a numbered entry
        int Number = 0;
        std::string Bytes;
    };
    std::vector<t_entry> m_entries;
};

[[nodiscard]] t_markupimages &MarkupImages();
// The table of the program as built: "res_nofind" alone.
void ResetMarkupImages();
// The BMP file of "res_nofind": a 16 x 16 picture frame with a red cross on
// a white ground (the white is what stays transparent).
[[nodiscard]] std::string NoFindBitmap();

// The folder whose bitmap files "<img=" finds (UTF-8 path): the folder of the
// program's own file unless set; empty sets it back. Only a plain file name
// (no "/", not "." or "..") is looked up there.
void SetMarkupImageFolder(std::string folder);
[[nodiscard]] std::string MarkupImageFolder();

// The bitmap "<img=name>" draws, after the lookup order above; an empty
// raster when all fail. Errors stay inside.
[[nodiscard]] t_raster LoadMarkupImage(std::string_view name);

// The hint window's size for a text, in pixels of canvas (its mapping one to
// one): the widest line + 8 by the lines' height + 2; an empty text 5 x 2.
[[nodiscard]] t_point HintWindowSize(Canvas &canvas, std::string_view text);
// Where the text's first line starts in a client rectangle: 3 right and 2
// down from its corner. DrawMarkup of the result paints the hint.
[[nodiscard]] t_rect HintTextRect(const t_rect &client);
// The hint window's top-left corner for the mouse at pointer (screen
// pixels): below the pointer by pointerHeight, moved inside screen; above the
// pointer when it does not fit below.
[[nodiscard]] t_point HintPlacement(
    t_point pointer, t_point size, const t_rect &screen, int pointerHeight = 20);

// The shortest hint delay, in milliseconds.
inline constexpr int kMinHintDelay = 50;

} // namespace quillet
