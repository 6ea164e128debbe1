/*
 * Shows errors and yes/no questions as modal Qt boxes, converting the program's Windows-1251 text
 * on the way. Exceptions caught around event handlers end up in HandleEventException, which picks
 * a text by exception type and shows it under the application title.
 */
#include "platform/gui/message_boxes.h"

#include "platform/cp1251.h"
#include "platform/desktop_values.h"
#include "platform/qt/qt_text.h"
#include "platform/silent_abort.h"

#include <QMessageBox>
#include <QPushButton>
#include <cstdio>
#include <exception>
#include <new>

namespace quillet {

namespace {

    // Empty means not set yet; ApplicationTitleText then fills it on first use.
    std::string g_title;

    // A modal box without a parent: application-modal and on top, so it is
    // seen even when no window of ours is shown yet.
    void ShowBox(const QString &caption, const QString &text)
    {
        QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok);
        box.setWindowModality(Qt::ApplicationModal);
        box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
        box.exec();
    }

} // namespace

void t_messageboxsink::ShowError(std::string_view caption, std::string_view message)
{
    ShowBox(Cp1251ToQString(caption), Cp1251ToQString(message));
}

bool t_messageboxsink::Ask(std::string_view caption, std::string_view question)
{
    QMessageBox box(QMessageBox::Question, Cp1251ToQString(caption), Cp1251ToQString(question),
        QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::No);
    // Closing the box without choosing a button also counts as No.
    box.setEscapeButton(QMessageBox::No);
    box.button(QMessageBox::Yes)
        ->setText(RussianUI ? QString::fromUtf8("Да") : QStringLiteral("Yes"));
    box.button(QMessageBox::No)
        ->setText(RussianUI ? QString::fromUtf8("Нет") : QStringLiteral("No"));
    box.setWindowModality(Qt::ApplicationModal);
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // exec gives the standard button's value, so the translated labels do not affect the
    // comparison.
    return box.exec() == QMessageBox::Yes;
}

void SetApplicationTitleText(const std::string &title)
{
    g_title = title;
}

const std::string &ApplicationTitleText()
{
    if (g_title.empty())
        g_title = ApplicationTitle();
    return g_title;
}

std::string DefaultHandlerText(std::string_view message)
{
    std::string text(message);
    // Compared as unsigned, because Windows-1251 Cyrillic letters lie above 0x7F and could be
    // negative as plain char. "Disk full" ends in 0x6C, above 0x2E, and gains a dot; "Done!" ends
    // in 0x21 and stays as it is.
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.')
        text += '.';
    return text;
}

void ShowApplicationError(std::string_view message)
{
    ShowBox(Cp1251ToQString(ApplicationTitleText()), Cp1251ToQString(DefaultHandlerText(message)));
}

void HandleEventException() noexcept
{
    // Showing the box may itself fail (out of memory); then stderr is all
    // that is left, and the program still goes on.
    try {
        try {
            // Rethrows the exception being handled so the clauses below can sort it by type; with
            // none in flight this would terminate the program. The specific types stand before
            // std::exception, which would otherwise take those derived from it.
            throw;
        } catch (const t_silentabort &) {
        } catch (const t_messageerror &e) {
            // Passed on unconverted, as this text is already Windows-1251, while the what() of
            // other standard exceptions is converted from UTF-8.
            ShowApplicationError(e.what());
        } catch (const std::bad_alloc &) {
            ShowApplicationError("Out of memory");
        } catch (const std::exception &e) {
            ShowApplicationError(Utf8ToCp1251(e.what()));
        } catch (...) {
            ShowApplicationError("Unknown error");
        }
    } catch (...) {
        std::fputs("quillet: an error could not be shown\n", stderr);
    }
}

} // namespace quillet
