// Printing from the main window: Ctrl+P and the view's popup "Print" /
// "Печать" reach the view's Print, which asks with the print dialog the
// application object installed and prints on the shared printer; a printer
// failure reaches the application's default error box and leaves the view as
// it was.

#include "app/gui/main_form.h"
#include "app/startup_values.h"
#include "dialogs/print_dialog.h"
#include "platform/desktop_values.h"
#include "platform/gui/qt_printer.h"
#include "support/print_dialog_answer.h"
#include "support/print_fakes.h"
#include "view/gui/text_edit.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <string>

using namespace quillet;

namespace {

using test::AnswerPrintDialog;
using test::PdfPages;
using test::t_dialogseen;

// How the user asks for printing.
enum class t_trigger { CtrlP, PopupPrint, PopupPechat };

struct t_triggerrow {
    const char *name;
    t_trigger trigger;
};
const t_triggerrow kTriggers[] = {
    { "Ctrl+P on the window", t_trigger::CtrlP },
    { "the popup's Print", t_trigger::PopupPrint },
    { "the popup's Печать", t_trigger::PopupPechat },
};

// Asks for printing as the row says; the popup item is clicked in the menu
// the view prepares, in the language of the row.
void Trigger(TForm1 &form, t_trigger trigger)
{
    if (trigger == t_trigger::CtrlP) {
        QTest::keyClick(form.TextEdit1, Qt::Key_P, Qt::ControlModifier);
        return;
    }
    const bool russian = trigger == t_trigger::PopupPechat;
    const bool wasRussian = RussianUI;
    RussianUI = russian;
    QAction *print = nullptr;
    for (QAction *action : form.TextEdit1->PreparePopupMenu().actions())
        if (action->text()
            == (russian ? QString::fromUtf8("Печать\tCtrl+P") : QStringLiteral("Print\tCtrl+P")))
            print = action;
    RussianUI = wasRussian;
    ASSERT_NE(print, nullptr);
    print->trigger();
}

// Sets the message file that the window loads when it is made.
std::string WindowMessage()
{
    MessageFileName = std::string(QUILLET_TEST_DATA) + "/gui/window.eml";
    return MessageFileName;
}

struct PrintWindowTest : ::testing::Test {
    PrintWindowTest()
    {
        form.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
        QPrinter &printer = SharedPrinter();
        printer.setOutputFileName(QString());
        printer.setOutputFormat(QPrinter::NativeFormat);
        printer.setCopyCount(1);
    }
    ~PrintWindowTest() override { SharedPrinter().setOutputFileName(QString()); }

    QTemporaryDir dir;
    const std::string file = WindowMessage();
    TForm1 form;
};

TEST_F(PrintWindowTest, StartUpInstallsQtsPrintDialog)
{
    EXPECT_EQ(form.StatusPath(), file);
    EXPECT_TRUE(PrintDlgExAvailable);
    EXPECT_NE(PrintDialogService(), nullptr);
    EXPECT_TRUE(form.TextEdit1->AskPrintDialog);
    EXPECT_TRUE(static_cast<bool>(form.TextEdit1->PrintJob));
}

TEST_F(PrintWindowTest, CtrlPAndThePopupsPrintPrintTheMessageThroughTheDialog)
{
    for (const t_triggerrow &row : kTriggers) {
        SCOPED_TRACE(row.name);
        const QString pdf = dir.filePath(QString::number(static_cast<int>(row.trigger)) + ".pdf");
        int before = 0;
        form.TextEdit1->OnBeforePrint = [&before](t_textcontrol &) { ++before; };
        t_dialogseen seen;
        // Two copies of the one-page message, printed by the view itself.
        AnswerPrintDialog(seen, pdf, 2, true);
        Trigger(form, row.trigger);
        EXPECT_EQ(before, 1);
        ASSERT_TRUE(seen.Shown);
        ASSERT_NE(seen.Owner, nullptr);
        EXPECT_EQ(seen.Owner->window(), &form);
        EXPECT_EQ(PdfPages(pdf), 2);
        EXPECT_EQ(SharedPrinter().copyCount(), 1);
        // The job is titled with the message's subject.
        EXPECT_EQ(SharedPrinter().docName(), QString::fromUtf8("Проверка окна"));
    }
}

TEST_F(PrintWindowTest, AFailedJobReachesTheDefaultErrorBoxAndTheViewStays)
{
    // A dialog answer that chooses a file nobody can create: /proc/self is a
    // folder no file can be created in, root included.
    const QString pdf = QStringLiteral("/proc/self/printed.pdf");
    test::t_fakeprintdialog dialog;
    dialog.Answer = [&pdf](t_printdialogrequest &r) {
        SharedPrinter().setOutputFileName(pdf);
        r.ResultAction = pdResultPrint;
        r.Copies = 1;
    };
    const t_servicescope printDialogScope(PrintDialogSlot, dialog);
    TTextEdit &view = *form.TextEdit1;
    view.SetZoom(150);
    view.SelectAll();
    for (const t_triggerrow &row : kTriggers) {
        SCOPED_TRACE(row.name);
        const int runs = dialog.Runs;
        const t_rect first = view.Blocks().Item(0).ItemRect;
        const int scrollY = view.ScrollY();
        QString boxTitle;
        QString boxText;
        QTimer user;
        QObject::connect(&user, &QTimer::timeout, [&] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                boxTitle = box->windowTitle();
                boxText = box->text();
                box->done(QMessageBox::Ok);
            }
        });
        user.start(5);
        Trigger(form, row.trigger);
        EXPECT_EQ(dialog.Runs, runs + 1);
        EXPECT_EQ(dialog.Asked.Owner, static_cast<void *>(static_cast<QWidget *>(&form)));
        EXPECT_TRUE(boxTitle.startsWith(QStringLiteral("Quillet "))) << boxTitle.toStdString();
        // The printer's reason after the path; the language is English.
        const QString want = QStringLiteral("The print job was not started: \"%1\": ").arg(pdf);
        EXPECT_TRUE(boxText.startsWith(want)) << boxText.toStdString();
        EXPECT_EQ(view.Zoom(), 150);
        EXPECT_EQ(view.ScrollY(), scrollY);
        EXPECT_EQ(view.Blocks().Item(0).ItemRect, first);
        EXPECT_FALSE(view.SelectionEmpty());
        EXPECT_FALSE(QFile::exists(pdf));
    }
}

} // namespace
