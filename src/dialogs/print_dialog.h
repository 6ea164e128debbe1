#pragma once

// TPrintExDialog: asks for the printer, its settings and the number of copies
// before the text view prints. What is handed to the platform's print dialog
// and what comes back is decided here; showing the dialog and applying the
// chosen printer to the shared printer object is the platform's service
// (QPrintDialog in the Qt front end).

#include "platform/service_slot.h"

#include <cstdint>

namespace quillet {

class t_printer;

enum class t_printrange : std::uint8_t {
    prAll = 0,
    prSelection = 1,
    prPages = 2,
    prCurrentPage = 3,
};

// PrintOptions bits: what the dialog offers.
inline constexpr std::uint8_t poAllowPrintToFile = 1 << 0;
inline constexpr std::uint8_t poAllowPageNums = 1 << 1;
inline constexpr std::uint8_t poAllowSelection = 1 << 2;
inline constexpr std::uint8_t poWarning = 1 << 3;
inline constexpr std::uint8_t poDisablePrintToFile = 1 << 4;

// Flags of a print dialog request, with the values of the Windows print
// dialog they stand for.
enum t_printdialogflag : std::uint32_t {
    pdAllPages = 0,
    pdSelection = 0x1,
    pdPageNums = 0x2,
    pdNoSelection = 0x4,
    pdNoPageNums = 0x8,
    pdCollate = 0x10,
    pdPrintToFile = 0x20,
    pdNoWarning = 0x80,
    pdDisablePrintToFile = 0x80000,
    pdHidePrintToFile = 0x100000,
    pdCurrentPage = 0x400000,
};

// The result actions of a request.
inline constexpr int pdResultCancel = 0;
inline constexpr int pdResultPrint = 1;
inline constexpr int pdResultApply = 2;

// What the dialog is asked, and (after the call) what it answered.
struct t_printdialogrequest {
    void *Owner = nullptr; // the platform's window that owns the dialog, or none
    std::uint32_t Flags = 0; // in and out
    int MinPage = 0;
    int MaxPage = 0;
    int Copies = 0; // in and out
    // Room for one page range: RangeCount ranges given (0 on the way in),
    // the chosen one on the way out.
    int RangeCount = 0;
    int FromPage = 0;
    int ToPage = 0;
    int ResultAction = pdResultCancel; // out
};

// The platform's print dialog. Run shows it modal to the request's owner,
// gives the active window its activation back afterwards and sets the
// request's ResultAction (a dialog that cannot be shown answers
// pdResultCancel). When the user chose to print it has applied the chosen
// printer and its settings to the shared printer object; otherwise the
// printer object is unchanged.
class t_printdialogservice {
public:
    virtual ~t_printdialogservice() = default;
    virtual void Run(t_printdialogrequest &request) = 0;
};

// Whether the extended print dialog can be shown; printing without it prints
// at once.
extern bool PrintDlgExAvailable;

// The print dialog slot: the platform's print dialog installed at start-up
// where the platform has one, else none.
extern t_serviceslot<t_printdialogservice> PrintDialogSlot;
// The platform's print dialog in use, or nullptr.
[[nodiscard]] t_printdialogservice *PrintDialogService();

class TPrintExDialog {
public:
    TPrintExDialog(t_printer &printer, t_printdialogservice &service)
        : m_printer(printer)
        , m_service(service)
    {
    }

    int FromPage = 0;
    int ToPage = 0;
    bool Collate = false;
    std::uint8_t PrintOptions = 0;
    bool PrintToFile = false;
    t_printrange PrintRange = t_printrange::prAll;
    int MinPage = 0;
    int MaxPage = 0;
    int Copies = 0;
    void *OwnerWindow = nullptr;

    // Copies := n, and the printer object's copies := n at once.
    void SetCopies(int n);
    // True when the user chose to print. No error is shown: a cancel gives
    // false and leaves the printer unchanged.
    [[nodiscard]] bool Execute();

    // The request Execute hands to the service for the current fields.
    [[nodiscard]] t_printdialogrequest Request() const;

private:
    t_printer &m_printer;
    t_printdialogservice &m_service;
};

} // namespace quillet
