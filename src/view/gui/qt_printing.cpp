/*
 * Gives a view its print job: a closure that titles the shared printer and hands it to PrintView,
 * with the dialog service only if the start-up flag is set.
 */
#include "view/gui/qt_printing.h"

#include "dialogs/print_dialog.h"
#include "platform/gui/qt_printer.h"
#include "view/printing.h"
#include "view/text_control.h"

#include <QPointer>
#include <QWidget>
#include <QtPrintSupport/qtprintsupportglobal.h>
#include <string>

namespace quillet {

void InitPrintSupport()
{
#if QT_CONFIG(printdialog)
    PrintDlgExAvailable = true;
#else
    PrintDlgExAvailable = false;
#endif
}

void InstallPrinting(t_textcontrol &view, QWidget *owner)
{
    // The job may run after owner is deleted; the pointer is then null and the dialog has no owner
    // window.
    const QPointer<QWidget> guarded(owner);
    view.PrintJob = [guarded](t_textcontrol &control) {
        t_qtprinter printer(SharedPrinter());
        QWidget *window = guarded ? guarded->window() : nullptr;
        // Titled before the dialog too: it proposes the title as the name of
        // a PDF file.
        printer.SetTitle(control.PrintTitle.empty() ? std::string("empty") : control.PrintTitle);
        PrintView(control, printer, PrintDlgExAvailable ? PrintDialogService() : nullptr, window);
    };
}

} // namespace quillet
