#pragma once

// For widget tests that print: answering the real print dialog the way a
// user does, and asking poppler's tools about the PDF it wrote. Header only:
// it needs Qt Widgets, which the support library does not link.

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPrintDialog>
#include <QProcess>
#include <QSpinBox>
#include <QStringList>
#include <QTimer>

#include <cstdlib>
#include <string>

namespace quillet::test {

// What the test saw of the print dialog once it was up.
struct t_dialogseen {
    bool Shown = false;
    QPrintDialog::PrintDialogOptions Options;
    QStringList Printers;
    QWidget *Owner = nullptr; // the dialog's parent
};

// Answers the next modal print dialog: records it, then chooses "Print to
// File (PDF)" (the last printer) into pdf with the copies and accepts, or
// cancels.
inline void AnswerPrintDialog(t_dialogseen &seen, const QString &pdf, int copies, bool accept)
{
    QTimer::singleShot(0, [&seen, pdf, copies, accept] {
        auto *dialog = qobject_cast<QPrintDialog *>(QApplication::activeModalWidget());
        if (dialog == nullptr)
            return;
        seen.Shown = true;
        seen.Options = dialog->options();
        seen.Owner = dialog->parentWidget();
        if (auto *printers = dialog->findChild<QComboBox *>("printers")) {
            for (int i = 0; i < printers->count(); ++i)
                seen.Printers << printers->itemText(i);
            if (accept)
                printers->setCurrentIndex(printers->count() - 1);
        }
        if (auto *file = dialog->findChild<QLineEdit *>("filename"))
            file->setText(pdf);
        if (auto *spin = dialog->findChild<QSpinBox *>("copies"))
            spin->setValue(copies);
        if (accept)
            dialog->accept();
        else
            dialog->reject();
    });
}

// Runs a poppler tool (package poppler-utils); false when it is missing or
// fails.
inline bool RunTool(
    const QString &program, const QStringList &arguments, std::string *output = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0)
        return false;
    if (output)
        *output = process.readAllStandardOutput().toStdString();
    return true;
}

// The PDF's number of pages as pdfinfo tells it, or -1.
inline int PdfPages(const QString &pdf)
{
    std::string info;
    if (!RunTool("pdfinfo", { pdf }, &info))
        return -1;
    const std::size_t at = info.find("Pages:");
    return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
}

} // namespace quillet::test
