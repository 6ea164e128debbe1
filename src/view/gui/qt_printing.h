#pragma once

// Printing of the text view in the Qt front end: on the shared QPrinter,
// asking with QPrintDialog.

class QWidget;

namespace quillet {

class t_textcontrol;

// Makes the view's Print (its popup menu's "Print", the window's Ctrl+P)
// print on the shared printer, the print dialog owned by owner's window.
// Also records that the platform has a print dialog whenever Qt's print
// support does. Printer errors propagate out of Print as t_messageerror
// for the caller's error handling.
void InstallPrinting(t_textcontrol &view, QWidget *owner);

} // namespace quillet
