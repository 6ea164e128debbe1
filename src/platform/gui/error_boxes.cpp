#include "platform/gui/error_boxes.h"

#include "app/silent_abort.h"
#include "platform/cp1251.h"

#include <QMessageBox>
#include <cstdio>
#include <exception>
#include <new>

namespace quillet {

namespace {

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

QString ToQString(std::string_view cp1251)
{
    const std::u16string s = Cp1251ToUtf16(cp1251);
    return QString(reinterpret_cast<const QChar *>(s.data()), static_cast<qsizetype>(s.size()));
}

std::string FromQString(const QString &text)
{
    return Utf16ToCp1251(std::u16string_view(
        reinterpret_cast<const char16_t *>(text.utf16()), static_cast<std::size_t>(text.size())));
}

void t_messageboxsink::ShowError(std::string_view caption, std::string_view message)
{
    ShowBox(ToQString(caption), ToQString(message));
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
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.')
        text += '.';
    return text;
}

void ShowApplicationError(std::string_view message)
{
    ShowBox(ToQString(ApplicationTitleText()), ToQString(DefaultHandlerText(message)));
}

void HandleEventException() noexcept
{
    // Showing the box may itself fail (out of memory); then stderr is all
    // that is left, and the program still goes on.
    try {
        try {
            throw;
        } catch (const t_silentabort &) {
        } catch (const t_messageerror &e) {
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
