// A saved attachment that cannot be written: the creation error with the
// path and the system's reason reaches the application's default error box,
// and nothing is left under the chosen name.

#include "app/gui/main_form.h"
#include "app/startup_values.h"
#include "support/view_items.h"
#include "view/gui/text_edit.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

using namespace quillet;
using quillet::test::ItemCentre;

namespace {

TEST(SaveErrors, AnUnwritableChoiceEndsInTheDefaultErrorBox)
{
    MessageFileName = std::string(QUILLET_TEST_DATA) + "/commands/commands.eml";
    TForm1 form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // /proc/self is a folder nobody can create files in, root included.
    const QString folder = QStringLiteral("/proc/self");
    QString offered;
    QString boxText;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *dialog = qobject_cast<QFileDialog *>(modal)) {
            offered = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->text();
            dialog->setDirectory(folder);
            static_cast<QDialog *>(dialog)->accept();
        } else if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            boxText = box->text();
            box->done(QMessageBox::Ok);
        }
    });
    user.start(5);
    const std::optional<QPoint> at = ItemCentre(*form.TextEdit1, ikAttachment, "report");
    ASSERT_TRUE(at.has_value());
    QTest::mouseDClick(form.TextEdit1->viewport(), Qt::LeftButton, Qt::NoModifier, *at);
    EXPECT_EQ(offered, QStringLiteral("report.txt"));
    EXPECT_TRUE(boxText.contains(QStringLiteral("Cannot create file \"/proc/self/report.txt\"")))
        << boxText.toStdString();
    EXPECT_FALSE(std::filesystem::exists("/proc/self/report.txt"));
}

} // namespace
