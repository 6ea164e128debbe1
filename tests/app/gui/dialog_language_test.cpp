// Qt's own texts follow the user's language, and the question box of the
// delete command answers "No" unless the user says yes.

#include "app/error_box.h"
#include "app/gui/application.h"
#include "platform/desktop_values.h"
#include "platform/gui/message_boxes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

using namespace quillet;

namespace {

TEST(DialogLanguage, QtsOwnTextsFollowTheLocale)
{
    QTranslator *russian = LoadQtTranslation(*qApp, QLocale(QLocale::Russian, QLocale::Russia));
    ASSERT_NE(russian, nullptr) << "qt6-translations-l10n is not installed";
    // The file and print dialogs' buttons and the message boxes' answers.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString::fromUtf8("Отмена"));
    EXPECT_EQ(
        QCoreApplication::translate("QFileDialog", "Look in:"), QString::fromUtf8("Перейти к:"));
    QCoreApplication::removeTranslator(russian);
    delete russian;
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
}

// Clicks the button called text of the question box about to show; the
// texts of its buttons go to texts.
void ClickWhenShown(const QString &text, QStringList *texts = nullptr)
{
    QTimer::singleShot(0, [text, texts] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (box == nullptr)
            return;
        QAbstractButton *chosen = nullptr;
        for (QAbstractButton *b : box->buttons()) {
            if (texts != nullptr)
                *texts << b->text();
            if (b->text() == text)
                chosen = b;
        }
        if (chosen != nullptr)
            chosen->click();
        else
            box->reject();
    });
}

TEST(DialogLanguage, TheQuestionBoxSaysYesAndNoInTheUsersLanguage)
{
    t_messageboxsink sink;
    for (bool russian : { false, true }) {
        RussianUI = russian;
        const QString yes = russian ? QString::fromUtf8("Да") : QStringLiteral("Yes");
        const QString no = russian ? QString::fromUtf8("Нет") : QStringLiteral("No");
        QStringList texts;
        ClickWhenShown(no, &texts);
        EXPECT_FALSE(sink.Ask(" Confirm", "Delete?"));
        texts.sort();
        QStringList expected { yes, no };
        expected.sort();
        EXPECT_EQ(texts, expected);
        ClickWhenShown(yes);
        EXPECT_TRUE(sink.Ask(" Confirm", "Delete?"));
    }
    RussianUI = false;
}

} // namespace
