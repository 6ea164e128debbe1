#pragma once

// The print dialog service over QPrintDialog, on the shared printer.

#include "dialogs/print_dialog.h"

class QPrinter;

namespace quillet {

class t_qtprintdialogservice final : public t_printdialogservice {
public:
    // Shows the dialog for printer, to which an accepted dialog applies the
    // chosen printer and its settings.
    explicit t_qtprintdialogservice(QPrinter &printer)
        : m_printer(printer)
    {
    }
    // The request's Owner is the QWidget that owns the dialog, or none.
    [[nodiscard]] bool Run(t_printdialogrequest &request) override;

private:
    QPrinter &m_printer;
};

} // namespace quillet
