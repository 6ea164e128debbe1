#pragma once

// The shared printer object as the view and the print dialog use it: the
// number of copies the driver is asked to make, the job title, the page
// metrics in device pixels, a job of pages and the page surface. The Qt
// implementation runs over QPrinter; tests use a fake with chosen metrics.

#include <string_view>

namespace quillet {

class Canvas;

// The page, in device pixels of the printer.
struct t_pagemetrics {
    // The unprintable left and top margins: where the printable area begins
    // on the paper.
    int PhysicalOffsetX = 0;
    int PhysicalOffsetY = 0;
    // The height of the paper.
    int PhysicalHeight = 0;
};

class t_printer {
public:
    virtual ~t_printer() = default;

    // Copies the driver makes of each page.
    [[nodiscard]] virtual int Copies() const = 0;
    virtual void SetCopies(int copies) = 0;
    // The job title, Windows-1251.
    virtual void SetTitle(std::string_view title) = 0;
    [[nodiscard]] virtual t_pagemetrics PageMetrics() const = 0;

    // A job: BeginDoc opens it on its first page, NewPage ends the current
    // page and starts the next, EndDoc finishes the job. A refused job or a
    // failed page raises t_messageerror with the printer's reason. Abort ends
    // an open job without finishing it (after an error) and raises nothing.
    virtual void BeginDoc() = 0;
    virtual void NewPage() = 0;
    virtual void EndDoc() = 0;
    virtual void Abort() = 0;

    // The surface of the current page, between BeginDoc and the end of the
    // job; its resolution is the printer's, its origin is the corner of the
    // printable area. Mapping, origin and font stay set across pages.
    [[nodiscard]] virtual Canvas &PageCanvas() = 0;
};

} // namespace quillet
