#pragma once

// The print dialog service over QPrintDialog, on the shared printer.

#include "dialogs/print_dialog.h"

namespace quillet {

class t_qtprintdialogservice final : public t_printdialogservice {
public:
    // Shows the dialog for the shared printer, to which an accepted dialog
    // applies the chosen printer and its settings. The request's Owner is the
    // QWidget that owns the dialog, or none.
    void Run(t_printdialogrequest &request) override;
};

} // namespace quillet
