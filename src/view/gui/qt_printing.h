#pragma once

// Printing of the text view in the Qt front end: on the shared QPrinter,
// asking with QPrintDialog.

class QWidget;

namespace quillet {

class t_textcontrol;

// Start-up: the platform has a print dialog (PrintDlgExAvailable) whenever
// Qt's print support has one. The dialog itself is the installed print dialog
// service (PrintDialogSlot; the viewer's application object installs
// QPrintDialog's).
void InitPrintSupport();

// Makes the view's Print (its popup menu's "Print", the window's Ctrl+P)
// print on the shared printer, asking with the installed print dialog service,
// owned by owner's window, when PrintDlgExAvailable is set. Printer errors
// propagate out of Print as t_messageerror, for the caller's error handling.
void InstallPrinting(t_textcontrol &view, QWidget *owner);

} // namespace quillet
