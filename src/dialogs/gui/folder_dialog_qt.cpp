/*
 * Runs the directory picker from the given starting folder and returns the choice in the file
 * system's byte encoding.
 */
#include "dialogs/gui/folder_dialog_qt.h"

#include "platform/qt/qt_text.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>

namespace quillet {

bool t_qtfolderdialogservice::ChooseFolder(const std::string &title, std::string &folder)
{
    const QString chosen =
        QFileDialog::getExistingDirectory(QApplication::activeWindow(), Cp1251ToQString(title),
            QFile::decodeName(QByteArray::fromStdString(folder)), QFileDialog::ShowDirsOnly);
    // A cancelled dialog gives an empty string; folder then keeps its value.
    if (chosen.isEmpty())
        return false;
    folder = QFile::encodeName(chosen).toStdString();
    return true;
}

} // namespace quillet
