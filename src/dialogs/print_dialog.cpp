/*
 * Translates between the dialog object's fields and the flag word of a print request. Execute
 * builds the request, lets the service show the dialog and fill in the answer, then decodes it
 * back into the same fields, so one dialog's answer is the next one's default. The copy count is
 * also kept in step with the printer object.
 */
#include "dialogs/print_dialog.h"

#include "platform/printer.h"

namespace quillet {

bool PrintDlgExAvailable = true;

constinit t_serviceslot<t_printdialogservice> PrintDialogSlot(nullptr);

t_printdialogservice *PrintDialogService()
{
    return PrintDialogSlot.Current();
}

void TPrintExDialog::SetCopies(int n)
{
    Copies = n;
    m_printer.SetCopies(n);
}

t_printdialogrequest TPrintExDialog::Request() const
{
    t_printdialogrequest request;
    request.Owner = OwnerWindow;
    std::uint32_t flags = pdAllPages;
    switch (PrintRange) {
    case t_printrange::prAll:
        break;
    case t_printrange::prSelection:
        flags = pdSelection;
        break;
    case t_printrange::prPages:
        flags = pdPageNums;
        break;
    case t_printrange::prCurrentPage:
        flags = pdCurrentPage;
        break;
    }
    if (Collate)
        flags |= pdCollate;
    // The option bits permit while these flags forbid, so a clear bit sets a flag: PrintOptions 0
    // with the other fields at their defaults gives 0x10008C.
    if (!(PrintOptions & poAllowPrintToFile))
        flags |= pdHidePrintToFile;
    if (!(PrintOptions & poAllowPageNums))
        flags |= pdNoPageNums;
    if (!(PrintOptions & poAllowSelection))
        flags |= pdNoSelection;
    if (PrintOptions & poDisablePrintToFile)
        flags |= pdDisablePrintToFile;
    if (PrintToFile)
        flags |= pdPrintToFile;
    if (!(PrintOptions & poWarning))
        flags |= pdNoWarning;
    // RangeCount stays 0, so the old FromPage and ToPage are not handed over.
    request.Flags = flags;
    request.MinPage = MinPage;
    request.MaxPage = MaxPage;
    request.Copies = Copies;
    return request;
}

bool TPrintExDialog::Execute()
{
    t_printdialogrequest request = Request();
    m_service.Run(request);
    // Any other result, pdResultApply included, leaves the fields as they were.
    if (request.ResultAction != pdResultPrint)
        return false;
    const std::uint32_t flags = request.Flags;
    Collate = (flags & pdCollate) != 0;
    PrintToFile = (flags & pdPrintToFile) != 0;
    if (flags & pdSelection)
        PrintRange = t_printrange::prSelection;
    else if (flags & pdPageNums)
        PrintRange = t_printrange::prPages;
    else if (flags & pdCurrentPage)
        PrintRange = t_printrange::prCurrentPage;
    else
        PrintRange = t_printrange::prAll;
    // The range room starts zeroed: no range chosen reads as pages 0 to 0.
    FromPage = request.RangeCount > 0 ? request.FromPage : 0;
    ToPage = request.RangeCount > 0 ? request.ToPage : 0;
    // An end beyond the last page shrinks the range to its first page: with MaxPage 5, 2 to 9
    // becomes 2 to 2.
    if (PrintRange == t_printrange::prPages && ToPage > MaxPage)
        ToPage = FromPage;
    // A driver that keeps the copies in its own settings answers 1; the
    // number then comes from the chosen printer's settings.
    if (request.Copies == 1)
        SetCopies(m_printer.Copies());
    else
        SetCopies(request.Copies);
    return true;
}

} // namespace quillet
