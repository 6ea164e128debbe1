/*
 * Puts UTF-16 text on the application's clipboard or its primary selection, and silently does
 * nothing without a clipboard or where the selection is not supported.
 */
#include "platform/qt/qt_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QString>

namespace quillet {

void t_qtclipboard::SetUnicodeText(std::u16string_view text)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard || (m_primary && !clipboard->supportsSelection()))
        return;
    clipboard->setText(
        QString(reinterpret_cast<const QChar *>(text.data()), static_cast<qsizetype>(text.size())),
        m_primary ? QClipboard::Selection : QClipboard::Clipboard);
}

} // namespace quillet
