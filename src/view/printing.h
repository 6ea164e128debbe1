#pragma once

// Printing of the text view: the whole document at 100 % scale whatever the
// view's zoom, one logical unit being 1/1440 inch on the page, pages broken
// between items, the copies printed by the view itself one run after another.
// The device is the platform's (t_printer); the steps are these.

namespace quillet {

class t_printer;
class t_printdialogservice;
class t_textcontrol;

// The printing of the control's Print after OnBeforePrint: the printer told
// 1 copy; the dialog asked when AskPrintDialog is set (dialogs is none where
// the platform has no print dialog: the answer is then yes with one copy; a
// cancelled dialog prints nothing); the job titled PrintTitle ("empty" when
// empty); every copy from a page of its own while the printer is told 1
// copy. ownerWindow is the platform's window that owns the dialog. Errors of
// the printer propagate after the open job is aborted; the view is not
// changed.
void PrintView(
    t_textcontrol &control, t_printer &printer, t_printdialogservice *dialogs, void *ownerWindow);

// Asks with the print dialog as the view does; true when printing goes on.
// The printer's copies are the dialog's Copies afterwards, whatever it
// answered.
[[nodiscard]] bool AskPrintDialog(
    t_printer &printer, t_printdialogservice *dialogs, void *ownerWindow);

} // namespace quillet
