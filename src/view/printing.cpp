#include "view/printing.h"

#include "dialogs/print_dialog.h"
#include "platform/picture.h"
#include "platform/plain_canvas.h"
#include "platform/printer.h"
#include "text/text_helpers.h"
#include "view/blocks.h"
#include "view/text_control.h"

#include <algorithm>
#include <exception>
#include <string>

namespace quillet {

namespace {

    bool IsJpegPicture(const t_picture &picture)
    {
        return AsciiLower(picture.ClassName()).find("jpeg") != std::string::npos;
    }

    // A picture that is not a JPEG is drawn on white first, so that its
    // transparent parts print white, and the result goes onto the page.
    // The white bitmap has one pixel per logical unit of the item at most,
    // and no more pixels than reach the paper or than the picture has:
    // finer bitmaps would only cost memory (a screen-wide picture is tens
    // of thousands of logical units across).
    void PrintOnWhite(Canvas &page, const t_rect &dest, const t_rect &logical,
        const t_picture &picture, t_raster &bitmap)
    {
        const int width =
            std::max(1, std::min({ logical.Width(), dest.Width(), std::max(1, picture.Width()) }));
        const int height = std::max(
            1, std::min({ logical.Height(), dest.Height(), std::max(1, picture.Height()) }));
        bitmap.Width = width;
        bitmap.Height = height;
        bitmap.Pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height),
            t_plaincanvas::PixelOf(clWhite));
        t_plaincanvas white;
        white.SetTarget(&bitmap);
        picture.Draw(white, t_rect { 0, 0, width, height });
        page.DrawRaster(dest, bitmap);
    }

    // Where the items go on the page. The document is laid out with the
    // screen's metrics at the view's zoom; the printer's fonts are wider or
    // narrower. As the re-layout after a zoom change does, a run that touches
    // the item before it on its line (its left edge at that one's right edge,
    // their spans not apart) follows that item's printed right edge, and any
    // other item keeps its left edge; a run's bottom stays and its top
    // follows its printed height. What the page shows thus depends on the
    // printer alone, not on the zoom, and a run drawn after another never
    // starts inside it or leaves a gap the screen does not have.
    class t_printplacement {
    public:
        // The printed rectangle of an item whose document rectangle is r and
        // whose printed size is width x height (a picture's own size).
        t_rect Place(const t_rect &r, int width, int height)
        {
            const bool apart = r.Bottom < m_prev.Top || m_prev.Bottom < r.Top;
            const int left = r.Left == m_prev.Right && !apart ? m_printedRight : r.Left;
            m_prev = r;
            m_printedRight = ClampCoordinate(static_cast<long long>(left) + width);
            return { left, ClampCoordinate(static_cast<long long>(r.Bottom) - height),
                m_printedRight, r.Bottom };
        }

    private:
        t_rect m_prev { -1, -1, -1, -1 };
        int m_printedRight = -1;
    };

} // namespace

void t_blocks::PrintTo(t_printer &printer)
{
    Canvas &page = printer.PageCanvas();
    const t_pagemetrics metrics = printer.PageMetrics();
    const int offX = metrics.PhysicalOffsetX;
    const int offY = metrics.PhysicalOffsetY;
    const int limit = metrics.PhysicalHeight - 2 * offY;
    page.ResetClip();
    page.SetOrigin(offX, offY);
    // Whether anything was drawn on the current page: a page that is still
    // empty is not left behind empty for an item that does not fit it.
    bool pageUsed = false;
    t_raster bitmap;
    t_printplacement placement;
    for (const auto &entry : m_items) {
        const t_block &item = *entry;
        // A picture item whose copy failed is neither printed nor breaks a
        // page.
        if (item.BlockType != btText && !item.Picture)
            continue;
        std::string_view text;
        t_rect r;
        if (item.BlockType == btText) {
            if (item.RunFont)
                ApplyFont(*item.RunFont, page);
            text = std::string_view(item.Text).substr(
                0, static_cast<std::size_t>(std::max(0, item.Length())));
            const t_point size = page.TextExtent(text);
            r = placement.Place(item.ItemRect, size.X, size.Y);
        } else {
            r = placement.Place(item.ItemRect, item.ItemRect.Width(), item.ItemRect.Height());
        }
        const int bottom = page.LogicalToDevice(t_point { r.Right, r.Bottom }).Y;
        if (bottom > limit && pageUsed) {
            printer.NewPage();
            page.SetOrigin(offX, offY - page.LogicalToDeviceY(r.Top));
        }
        pageUsed = true;
        if (item.BlockType == btText) {
            // Neither the item's background nor the selection is printed.
            page.TextOut(r, text, clNone);
        } else {
            const t_rect dest = page.LogicalToDevice(r);
            if (dest.IsEmpty())
                continue;
            try {
                if (IsJpegPicture(*item.Picture))
                    page.DrawPicture(r, *item.Picture);
                else
                    PrintOnWhite(page, dest, r, *item.Picture, bitmap);
            } catch (const std::exception &) {
                // A picture that cannot draw itself prints nothing, as it
                // shows only its background on the screen.
            }
        }
    }
}

bool AskPrintDialog(t_printer &printer, t_printdialogservice *dialogs, void *ownerWindow)
{
    // Without a print dialog on the platform the answer is yes, and the
    // printer keeps its one copy.
    if (dialogs == nullptr)
        return true;
    TPrintExDialog dialog(printer, *dialogs);
    dialog.PrintRange = t_printrange::prAll;
    dialog.PrintOptions = 0;
    dialog.SetCopies(1);
    dialog.Collate = true;
    dialog.FromPage = 1;
    dialog.ToPage = 1;
    dialog.MinPage = 1;
    dialog.MaxPage = 1;
    dialog.OwnerWindow = ownerWindow;
    const bool answer = dialog.Execute();
    printer.SetCopies(dialog.Copies);
    return answer;
}

void PrintView(
    t_textcontrol &control, t_printer &printer, t_printdialogservice *dialogs, void *ownerWindow)
{
    printer.SetCopies(1);
    if (control.AskPrintDialog && !AskPrintDialog(printer, dialogs, ownerWindow))
        return;
    // The view prints the copies itself; the driver must not multiply them.
    const int copies = std::max(1, printer.Copies());
    printer.SetCopies(1);
    printer.SetTitle(control.PrintTitle.empty() ? std::string("empty") : control.PrintTitle);
    printer.BeginDoc();
    try {
        Canvas &page = printer.PageCanvas();
        page.SetMapping(
            kLogicalPerInch, page.PixelsPerInchX(), kLogicalPerInch, page.PixelsPerInchY());
        for (int copy = 0; copy < copies; ++copy) {
            control.Blocks().PrintTo(printer);
            if (copy + 1 < copies)
                printer.NewPage();
        }
        printer.EndDoc();
    } catch (...) {
        printer.Abort();
        throw;
    }
}

} // namespace quillet
