#pragma once

// The shared printer object over QPrinter: a real printer through CUPS, or a
// PDF file when the print dialog's "Print to File" was chosen. Its page
// surface is the Qt canvas on a QPainter over the printer, in device pixels
// with the origin at the corner of the printable area.

#include "platform/printer.h"

#include <memory>

class QPainter;
class QPrinter;

namespace quillet {

class t_qtcanvas;

class t_qtprinter final : public t_printer {
public:
    // Prints on printer, which outlives this object.
    explicit t_qtprinter(QPrinter &printer);
    ~t_qtprinter() override;
    t_qtprinter(const t_qtprinter &) = delete;
    t_qtprinter &operator=(const t_qtprinter &) = delete;

    [[nodiscard]] int Copies() const override;
    void SetCopies(int copies) override;
    void SetTitle(std::string_view title) override;
    [[nodiscard]] t_pagemetrics PageMetrics() const override;
    void BeginDoc() override;
    void NewPage() override;
    void EndDoc() override;
    void Abort() override;
    [[nodiscard]] Canvas &PageCanvas() override;

    [[nodiscard]] QPrinter &Printer() { return m_printer; }

private:
    [[noreturn]] void Fail(const char *english, const char *russian);

    QPrinter &m_printer;
    std::unique_ptr<QPainter> m_painter;
    std::unique_ptr<t_qtcanvas> m_canvas;
};

// The process-wide printer, made on first use at the printer's own
// resolution. GUI thread only.
[[nodiscard]] QPrinter &SharedPrinter();

} // namespace quillet
