// TPrintExDialog over a fake print dialog service and a fake printer object:
// the request built from the fields and the fields taken from the answer.

#include "dialogs/print_dialog.h"
#include "support/print_fakes.h"

#include <gtest/gtest.h>

namespace quillet {
namespace {

    using test::t_fakeprintdialog;
    using test::t_fakeprinter;

    // The dialog is built on the two fakes, so they are declared before it. A test sets the
    // fields, lets service.Answer play the user by editing the request, and then compares the
    // dialog's fields, the printer and the request kept in service.Asked.
    struct PrintDialogTest : ::testing::Test {
        // The fields the text view sets before asking.
        void SetUpAsTheView()
        {
            dialog.PrintRange = t_printrange::prAll;
            dialog.PrintOptions = 0;
            // Goes through the setter, not the field, because the setter also passes the count on
            // to the printer.
            dialog.SetCopies(1);
            dialog.Collate = true;
            dialog.FromPage = dialog.ToPage = dialog.MinPage = dialog.MaxPage = 1;
            dialog.OwnerWindow = &owner;
        }
        // Only its address matters: it stands for the owner window and must arrive in the request
        // unchanged.
        int owner = 0;
        t_fakeprinter printer;
        t_fakeprintdialog service;
        TPrintExDialog dialog { printer, service };
    };

    // Copies stays 0 until SetCopies() is called or an answer is taken over.
    TEST_F(PrintDialogTest, StartsAtZeroWithNoOptions)
    {
        EXPECT_EQ(dialog.FromPage, 0);
        EXPECT_EQ(dialog.ToPage, 0);
        EXPECT_FALSE(dialog.Collate);
        EXPECT_EQ(dialog.PrintOptions, 0);
        EXPECT_FALSE(dialog.PrintToFile);
        EXPECT_EQ(dialog.PrintRange, t_printrange::prAll);
        EXPECT_EQ(dialog.MinPage, 0);
        EXPECT_EQ(dialog.MaxPage, 0);
        EXPECT_EQ(dialog.Copies, 0);
        EXPECT_EQ(dialog.OwnerWindow, nullptr);
    }

    TEST_F(PrintDialogTest, TheViewsFieldsAskForNoPagesNoSelectionAndNoFileCollated)
    {
        SetUpAsTheView();
        EXPECT_EQ(printer.CopiesValue, 1); // SetCopies reaches the printer at once
        // Only the action is set, so the flags come back just as the dialog sent them and must be
        // read back into the same field values.
        service.Answer = [](t_printdialogrequest &r) { r.ResultAction = pdResultPrint; };
        EXPECT_TRUE(dialog.Execute());
        const t_printdialogrequest &asked = service.Asked;
        EXPECT_EQ(asked.Owner, &owner);
        // PrintOptions is 0, so each of the four options left out adds a bit: 0x100000, 0x8, 0x4
        // and 0x80. Collate adds 0x10.
        EXPECT_EQ(asked.Flags, 0x100000u | 0x8u | 0x4u | 0x10u | 0x80u);
        EXPECT_EQ(asked.MinPage, 1);
        EXPECT_EQ(asked.MaxPage, 1);
        EXPECT_EQ(asked.Copies, 1);
        EXPECT_EQ(asked.RangeCount, 0);
        // Flags that come back as they went: collated, all pages, not to a file.
        EXPECT_EQ(dialog.PrintRange, t_printrange::prAll);
        EXPECT_TRUE(dialog.Collate);
        EXPECT_FALSE(dialog.PrintToFile);
    }

    TEST_F(PrintDialogTest, EachFieldSetsItsFlag)
    {
        struct Row {
            const char *name;
            t_printrange range;
            std::uint8_t options;
            bool collate;
            bool toFile;
            std::uint32_t flags;
        };
        // The first row allows everything and gives 0, so the bits of the later rows come from
        // what they change: 0x1 for a selection, 0x2 for pages, 0x400000 for the current page. The
        // last row drops all the options and gets their four bits.
        const Row rows[] = {
            { "everything offered", t_printrange::prAll,
                poAllowPrintToFile | poAllowPageNums | poAllowSelection | poWarning, false, false,
                0 },
            { "selection", t_printrange::prSelection,
                poAllowPrintToFile | poAllowPageNums | poAllowSelection | poWarning, false, false,
                0x1 },
            { "pages", t_printrange::prPages,
                poAllowPrintToFile | poAllowPageNums | poAllowSelection | poWarning, false, false,
                0x2 },
            { "current page", t_printrange::prCurrentPage,
                poAllowPrintToFile | poAllowPageNums | poAllowSelection | poWarning, false, false,
                0x400000 },
            { "print to file disabled and checked", t_printrange::prAll,
                poAllowPrintToFile | poAllowPageNums | poAllowSelection | poWarning
                    | poDisablePrintToFile,
                true, true, 0x80000 | 0x20 | 0x10 },
            { "nothing offered", t_printrange::prAll, 0, false, false,
                0x100000 | 0x8 | 0x4 | 0x80 },
        };
        for (const Row &row : rows) {
            SCOPED_TRACE(row.name);
            // The rows share one dialog, so each sets all four fields and nothing carries over
            // from the row before.
            dialog.PrintRange = row.range;
            dialog.PrintOptions = row.options;
            dialog.Collate = row.collate;
            dialog.PrintToFile = row.toFile;
            // Request() builds the flags from the fields alone; the service is not run.
            EXPECT_EQ(dialog.Request().Flags, row.flags);
        }
    }

    TEST_F(PrintDialogTest, TheAnswerSetsRangeCollateFileAndPages)
    {
        struct Row {
            const char *name;
            std::uint32_t flags;
            int from;
            int to;
            t_printrange range;
            int wantFrom;
            int wantTo;
        };
        // With both 0x1 and 0x2 set the selection wins. The maximum is applied only when pages
        // were chosen: 2 to 11 with a maximum of 10 becomes 2 to 2, not 2 to 10, while the same
        // range under "all pages" stays 2 to 11.
        const Row rows[] = {
            { "current page", 0x400000, 0, 0, t_printrange::prCurrentPage, 0, 0 },
            { "selection wins over pages", 0x1 | 0x2, 2, 3, t_printrange::prSelection, 2, 3 },
            { "pages within the maximum", 0x2, 2, 5, t_printrange::prPages, 2, 5 },
            { "pages beyond the maximum end at the first", 0x2, 2, 11, t_printrange::prPages, 2,
                2 },
            { "all pages keep a range above the maximum", 0, 2, 11, t_printrange::prAll, 2, 11 },
        };
        for (const Row &row : rows) {
            SCOPED_TRACE(row.name);
            dialog.MaxPage = 10;
            service.Answer = [&row](t_printdialogrequest &r) {
                r.ResultAction = pdResultPrint;
                // Every row also carries 0x10 and 0x20, which must come back as Collate and
                // PrintToFile whatever the range.
                r.Flags = row.flags | 0x10 | 0x20;
                r.RangeCount = 1;
                r.FromPage = row.from;
                r.ToPage = row.to;
                r.Copies = 2;
            };
            ASSERT_TRUE(dialog.Execute());
            EXPECT_EQ(dialog.PrintRange, row.range);
            EXPECT_EQ(dialog.FromPage, row.wantFrom);
            EXPECT_EQ(dialog.ToPage, row.wantTo);
            EXPECT_TRUE(dialog.Collate);
            EXPECT_TRUE(dialog.PrintToFile);
        }
    }

    TEST_F(PrintDialogTest, CopiesComeFromTheAnswerOrFromTheChosenPrintersSettings)
    {
        struct Row {
            const char *name;
            int answered;
            int printerSettings; // what the chosen printer's settings hold
            int want;
        };
        // An answer of 3 is taken as it is, although the printer's settings say 1. An answer of 1
        // may mean that the driver keeps the count itself, so the 4 in the printer's settings is
        // used.
        const Row rows[] = {
            { "three copies asked", 3, 1, 3 },
            { "a driver keeping its own copies answers 1", 1, 4, 4 },
        };
        for (const Row &row : rows) {
            SCOPED_TRACE(row.name);
            // Puts the copies back to 1 in the dialog and the printer, so a row cannot pass on the
            // count left by the one before.
            SetUpAsTheView();
            service.Answer = [&](t_printdialogrequest &r) {
                r.ResultAction = pdResultPrint;
                r.Copies = row.answered;
                printer.CopiesValue = row.printerSettings; // the chosen printer applied
            };
            ASSERT_TRUE(dialog.Execute());
            EXPECT_EQ(dialog.Copies, row.want);
            // In the first row the printer held 1 when the service returned, so this also proves
            // that the answered 3 is written back to it.
            EXPECT_EQ(printer.CopiesValue, row.want);
        }
    }

    TEST_F(PrintDialogTest, CancelAndApplyThenCancelAnswerNoAndChangeNothing)
    {
        struct Row {
            const char *name;
            int action;
        };
        const Row rows[] = {
            { "cancel", pdResultCancel },
            { "apply, then cancel", pdResultApply },
        };
        for (const Row &row : rows) {
            SCOPED_TRACE(row.name);
            SetUpAsTheView();
            // Differs from prAll, the range that an answer with zero flags stands for, so taking
            // over the answer by mistake would show.
            dialog.PrintRange = t_printrange::prPages;
            service.Answer = [&row](t_printdialogrequest &r) {
                // The answer is filled with other values on purpose. Taken over, Copies would turn
                // 5 in the dialog and the printer, and the zero flags would clear Collate. Of the
                // three actions only pdResultPrint lets Execute() return true and change the
                // fields; after "apply" the user still has not asked to print.
                r.ResultAction = row.action;
                r.Copies = 5;
                r.Flags = 0;
            };
            EXPECT_FALSE(dialog.Execute());
            EXPECT_EQ(dialog.Copies, 1);
            EXPECT_EQ(printer.CopiesValue, 1);
            EXPECT_EQ(dialog.PrintRange, t_printrange::prPages);
            EXPECT_TRUE(dialog.Collate);
        }
    }

} // namespace
} // namespace quillet
