#include "dialogs/gui/qt_print_dialog.h"

#include "platform/gui/qt_printer.h"

#include <QApplication>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QWidget>

namespace quillet {

void t_qtprintdialogservice::Run(t_printdialogrequest &request)
{
    QPrinter &printer = SharedPrinter();
    const std::uint32_t flags = request.Flags;
    QPrintDialog dialog(&printer, static_cast<QWidget *>(request.Owner));
    // What the dialog offers. A file is a printer of the dialog's own here
    // ("Print to File (PDF)"), the counterpart of a PDF printer elsewhere,
    // so only disabling print to file removes it; hiding the print-to-file
    // box and the missing-printer warning have no counterpart.
    QAbstractPrintDialog::PrintDialogOptions options = QAbstractPrintDialog::PrintCollateCopies
        | QAbstractPrintDialog::PrintShowPageSize | QAbstractPrintDialog::PrintCurrentPage;
    if (!(flags & pdDisablePrintToFile))
        options |= QAbstractPrintDialog::PrintToFile;
    if (!(flags & pdNoPageNums))
        options |= QAbstractPrintDialog::PrintPageRange;
    if (!(flags & pdNoSelection))
        options |= QAbstractPrintDialog::PrintSelection;
    QAbstractPrintDialog::PrintRange range = QAbstractPrintDialog::AllPages;
    if (flags & pdSelection)
        range = QAbstractPrintDialog::Selection;
    else if (flags & pdPageNums)
        range = QAbstractPrintDialog::PageRange;
    else if (flags & pdCurrentPage)
        range = QAbstractPrintDialog::CurrentPage;
    dialog.setPrintRange(range);
    if (request.MinPage <= request.MaxPage)
        dialog.setMinMax(request.MinPage, request.MaxPage);
    if (request.RangeCount > 0 && request.FromPage <= request.ToPage)
        dialog.setFromTo(request.FromPage, request.ToPage);
    // Last: setting the page limits turns the page range on.
    dialog.setOptions(options);
    printer.setCollateCopies((flags & pdCollate) != 0);
    printer.setCopyCount(std::max(1, request.Copies));

    const QPointer<QWidget> active = QApplication::activeWindow();
    const int result = dialog.exec();
    if (active)
        active->activateWindow();
    if (result != QDialog::Accepted) {
        request.ResultAction = pdResultCancel;
        return;
    }
    std::uint32_t answer = pdAllPages;
    switch (dialog.printRange()) {
    case QAbstractPrintDialog::Selection:
        answer = pdSelection;
        break;
    case QAbstractPrintDialog::PageRange:
        answer = pdPageNums;
        break;
    case QAbstractPrintDialog::CurrentPage:
        answer = pdCurrentPage;
        break;
    default:
        break;
    }
    if (printer.collateCopies())
        answer |= pdCollate;
    if (!printer.outputFileName().isEmpty())
        answer |= pdPrintToFile;
    request.Flags = answer;
    request.RangeCount = 1;
    request.FromPage = dialog.fromPage();
    request.ToPage = dialog.toPage();
    request.Copies = printer.copyCount();
    request.ResultAction = pdResultPrint;
}

} // namespace quillet
