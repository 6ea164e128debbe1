/*
 * Drives the open and save dialogs through a live QFileDialog in a temporary folder, checking what
 * is shown and which path or file comes out. A test registers a body first and then makes the call
 * that opens the dialog. The service hands the visible dialog to that body, whose result accepts
 * or rejects it, and only then does the blocked call return. Lookups go by the object names of the
 * dialog's child widgets, so they need Qt's own widget dialog, not a native one. The name filter
 * test alone needs no dialog.
 */
#include "dialogs/gui/file_dialog_qt.h"

#include "app/choose_message_file.h"
#include "app/desktop.h"
#include "app/file_types.h"
#include "app/message_commands.h"
#include "app/message_view.h"
#include "app/qt/desktop_freedesktop.h"
#include "dialogs/dialogs_ex.h"
#include "platform/cp1251.h"
#include "support/file_text.h"
#include "view/text_control.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QUrl>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace quillet;
using namespace quillet::test;
namespace fs = std::filesystem;

namespace {

// Gives the attachment commands what they ask of a main window, read straight from a loaded
// message. There is no window here, so closing does nothing, and the message file is a
// default-constructed one.
class t_viewhost final : public t_commandhost {
public:
    explicit t_viewhost(const t_messageview &message)
        : m_message(message)
    {
    }
    const t_mimeparts *MimeParts() const override { return m_message.MimeParts.get(); }
    bool BrowserKnown() const override { return m_message.BrowserKnown; }
    const std::string &SenderText() const override { return m_message.SenderText; }
    const std::string &SubjectText() const override { return m_message.SubjectText; }
    const t_loadedfile &MessageFile() const override { return m_file; }
    void CloseMainWindow() override { }

private:
    // A reference, not a copy: the message has to be declared before the host and outlive it.
    const t_messageview &m_message;
    t_loadedfile m_file;
};

// The real dialogs over the freedesktop answers, in a folder of the test's own.
class QtFileDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp() writes the unique letters over the six X's in place, so it needs a writable
        // string that ends in them.
        std::string pattern = ::testing::TempDir() + "qtdialog.XXXXXX";
        m_temp = ::mkdtemp(pattern.data());
    }
    void TearDown() override { fs::remove_all(m_temp); }
    // Copies a file of the source tree into the test's folder and returns the full path of the
    // copy. The name may contain a subfolder, which must already exist. copy_file() throws when
    // the target exists, so a name can be used once per test.
    std::string Fixture(const std::string &from, const std::string &name)
    {
        const std::string to = m_temp + "/" + name;
        fs::copy_file(std::string(QUILLET_SOURCE_DIR) + "/" + from, to);
        return to;
    }
    // Runs body once the dialog shows, then closes it: accepted when body
    // returns true.
    void WhenShown(std::function<bool(QFileDialog &)> body)
    {
        // The body is held by value because it runs after this function has returned. Whatever it
        // captures by reference must still be alive when the dialog opens. The handler stays in
        // place for later dialogs until the next call replaces it.
        m_service.WhenShown = [body](QFileDialog &d) {
            // Through QDialog, where accept() is public: the dialog's own checks run.
            QDialog &dialog = d;
            if (body(d))
                dialog.accept();
            else
                dialog.reject();
        };
    }
    // Clicks the item called name in the dialog's file list, once the folder
    // has been listed (in the background).
    static void ClickItem(QFileDialog &d, const QString &name)
    {
        auto *list = d.findChild<QListView *>(QStringLiteral("listView"));
        ASSERT_NE(list, nullptr);
        QModelIndex item;
        // qWaitFor() keeps the event loop running, so rows listed in the background can arrive
        // between two polls. Each poll searches the current rows afresh, and the index is used
        // right after the poll that found it.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const QAbstractItemModel *model = list->model();
                for (int row = 0; row < model->rowCount(list->rootIndex()); ++row) {
                    const QModelIndex i = model->index(row, 0, list->rootIndex());
                    if (i.data().toString() == name)
                        item = i;
                }
                return item.isValid();
            },
            5000));
        // Item views take mouse events on their viewport, and visualRect() is in viewport
        // coordinates too.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(item).center());
    }
    // Answers the next message box with button.
    static void AnswerNextBox(QMessageBox::StandardButton button)
    {
        // The box blocks its caller in a modal loop, so the answer has to be armed before the box
        // opens. The timer still fires inside that loop and looks for the box every 10 ms.
        auto *timer = new QTimer;
        QObject::connect(timer, &QTimer::timeout, timer, [timer, button] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                box->button(button)->click();
                // The timer is still running its own slot here, so it is deleted later from the
                // event loop, not at once.
                timer->deleteLater();
            }
        });
        timer->start(10);
    }
    static QString Info(QFileDialog &d)
    {
        auto *label = d.findChild<QLabel *>(QStringLiteral("InfoLabel"));
        // A missing panel yields a marker text, so the comparison fails with a readable message
        // instead of following a null pointer.
        return label != nullptr ? label->text() : QStringLiteral("<no panel>");
    }

    std::string m_temp;
    t_freedesktop m_desktop;
    // Each scope is declared after the object it refers to. Members are destroyed in reverse
    // order, so the scope ends while that object still exists.
    t_servicescope<t_desktop> m_desktopScope { DesktopSlot, m_desktop };
    t_qtfiledialogservice m_service;
    t_servicescope<t_filedialogservice> m_serviceScope { FileDialogSlot, m_service };
};

// A description and its patterns become one Qt filter string, with semicolons turned into spaces.
// The pattern "*.*" must become "*", since Qt matches the dot literally and would leave out names
// without an extension; the description "*.*" stays as it is.
TEST(QtNameFilters, PatternsBecomeQtFilters)
{
    EXPECT_EQ(QtNameFilter("E-mail message", "*.eml"), QStringLiteral("E-mail message (*.eml)"));
    EXPECT_EQ(QtNameFilter("*.*", "*.*"), QStringLiteral("*.* (*)"));
    EXPECT_EQ(QtNameFilter("Pages", "*.htm;*.html"), QStringLiteral("Pages (*.htm *.html)"));
    EXPECT_EQ(QtNameFilter("", "*.eml"), QStringLiteral(" (*.eml)"));
}

TEST_F(QtFileDialog, OpenDialogShowsTheTwoFiltersAndTheInfoPanel)
{
    const std::string message = Fixture("tests/data/commands/commands.eml", "letter.eml");
    // The description is in code page 1251, so it is converted to UTF-8 wherever it is compared
    // with the dialog's text.
    const std::string description = FileTypeDescription("*.eml");
    ASSERT_FALSE(description.empty()) << "shared-mime-info knows .eml";
    // The expectations in the body count for nothing if no dialog opens; this flag makes that case
    // fail.
    bool ran = false;
    WhenShown([&](QFileDialog &d) {
        ran = true;
        EXPECT_EQ(d.nameFilters().size(), 2);
        EXPECT_EQ(d.nameFilters().value(0),
            QString::fromStdString(Cp1251ToUtf8(description)) + QStringLiteral(" (*.eml)"));
        EXPECT_EQ(d.nameFilters().value(1), QStringLiteral("*.* (*)"));
        EXPECT_EQ(d.selectedNameFilter(), d.nameFilters().value(0));
        // The double negative passes when DontUseNativeDialog is set, which the widget lookups
        // below depend on.
        EXPECT_FALSE(d.testOption(QFileDialog::DontUseNativeDialog) == false);
        EXPECT_EQ(d.defaultSuffix(), QStringLiteral("eml"));
        d.setDirectory(QString::fromStdString(m_temp));
        ClickItem(d, QStringLiteral("letter.eml"));
        const QString info = Info(d);
        // The panel's text starts with the type's description and has the file name as its last
        // line.
        EXPECT_TRUE(info.startsWith(QString::fromStdString(Cp1251ToUtf8(description))))
            << info.toStdString();
        EXPECT_TRUE(info.endsWith(QStringLiteral("\nletter.eml"))) << info.toStdString();
        auto *icon = d.findChild<QLabel *>(QStringLiteral("PaintBox"));
        EXPECT_TRUE(icon != nullptr && !icon->pixmap().isNull()) << "the type's large icon";
        // Pictures of the dialog are written only when this variable names a folder; no
        // expectation depends on them.
        if (const char *out = std::getenv("QUILLET_GRAB_DIR"))
            d.grab().save(QString::fromUtf8(out) + QStringLiteral("/open_dialog.png"));
        // Centred horizontally, a third of the free height from the top.
        const QRect screen = d.screen()->geometry();
        const QRect frame = d.frameGeometry();
        // On a screen 800 by 800 at the origin, a frame 600 by 500 belongs at left (800 - 600) / 2
        // = 100 and top (800 - 500) / 3 = 100.
        EXPECT_EQ(frame.left(), screen.left() + (screen.width() - frame.width()) / 2);
        EXPECT_EQ(frame.top(), screen.top() + (screen.height() - frame.height()) / 3);
        return true;
    });
    EXPECT_EQ(ChooseMessageFile(), message);
    EXPECT_TRUE(ran);
}

// Both files exist under the same stem, so the result shows which one was meant: "letter" gets the
// default suffix and finds letter.eml, while "letter.txt" keeps its own extension.
TEST_F(QtFileDialog, OpenDialogAddsTheDefaultExtensionOnlyToANameWithout)
{
    const std::string message = Fixture("tests/data/commands/commands.eml", "letter.eml");
    const std::string other = Fixture("tests/data/commands/commands.eml", "letter.txt");
    for (const auto &[typed, chosen] :
        { std::pair { "letter", message }, { "letter.txt", other } }) {
        SCOPED_TRACE(typed);
        // The init-capture gives the body its own string, as a C++17 lambda cannot capture a
        // structured binding.
        WhenShown([&, typed = std::string(typed)](QFileDialog &d) {
            d.setDirectory(QString::fromStdString(m_temp));
            auto *box = d.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            box->setText(QString::fromStdString(typed));
            return true;
        });
        EXPECT_EQ(ChooseMessageFile(), chosen);
    }
    // A rejected dialog gives an empty path, which is how the caller sees a cancel.
    WhenShown([](QFileDialog &) { return false; });
    EXPECT_EQ(ChooseMessageFile(), "") << "cancelled";
}

TEST_F(QtFileDialog, SaveDialogTypeChangeGivesTheTypedNameTheExtension)
{
    TSaveInfoDialog dialog;
    // Descriptions and patterns alternate between the bars, which makes two pairs: "Report" with
    // *.pdf and "*.*" with *.*.
    dialog.Filter = "Report|*.pdf|*.*|*.*";
    dialog.SetFileName("report.txt");
    dialog.SetInitialDir(m_temp);
    QStringList names;
    int typeChanges = 0;
    dialog.OnTypeChange = [&](TCommonDialogEx &) { ++typeChanges; };
    WhenShown([&](QFileDialog &d) {
        auto *combo = d.findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
        auto *box = d.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        names << box->text();
        combo->setFocus();
        // Key presses change the type as a user does; setCurrentIndex() would not emit
        // activated().
        QTest::keyClick(combo, Qt::Key_Down); // pair 2, "*.*"
        names << box->text();
        QTest::keyClick(combo, Qt::Key_Up); // back to pair 1, "*.pdf"
        names << box->text();
        if (const char *out = std::getenv("QUILLET_GRAB_DIR"))
            d.grab().save(QString::fromUtf8(out) + QStringLiteral("/save_dialog.png"));
        // The name already has the extension of pair 1 in capitals. Going to "*.*" and back must
        // leave it alone, so extensions are compared without regard to case.
        box->setText(QStringLiteral("letter.PDF"));
        QTest::keyClick(combo, Qt::Key_Down);
        QTest::keyClick(combo, Qt::Key_Up);
        names << box->text();
        return false;
    });
    EXPECT_FALSE(dialog.Execute());
    // In order: the name as set, unchanged by "*.*", .txt replaced by .pdf on the way back, and
    // letter.PDF kept. The four key presses make four type changes; opening the dialog adds none.
    EXPECT_EQ(names, (QStringList { "report.txt", "report.txt", "report.pdf", "letter.PDF" }));
    EXPECT_EQ(typeChanges, 4);
}

TEST_F(QtFileDialog, ConfirmedSaveWritesTheDecodedAttachmentInTheChosenFolder)
{
    for (const char *fixture :
        { "tests/data/commands/commands.eml", "tests/data/cat/hostile_names.eml" }) {
        SCOPED_TRACE(fixture);
        t_textcontrol view;
        t_messageview message;
        message.LoadMessage(view, std::string(QUILLET_SOURCE_DIR) + "/" + fixture);
        t_viewhost host(message);
        t_messagecommands commands(host);
        // Each message gets a folder named after its file, so hostile_names.eml saves into
        // hostile_names. It is created first because the dialog is then moved into it.
        const std::string folder = m_temp + "/" + fs::path(fixture).stem().string();
        fs::create_directory(folder);
        // One handler serves the dialog of every attachment in this message. It changes only the
        // folder, so the suggested name is what gets saved.
        WhenShown([&](QFileDialog &d) {
            d.setDirectory(QString::fromStdString(folder));
            // The second 'same.txt' asks before it replaces the first.
            auto *box = d.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            // The question about replacing comes from accept(), after this body has returned, so
            // its answer is armed now, and only when the file is already there.
            if (fs::exists(folder + "/" + box->text().toStdString()))
                AnswerNextBox(QMessageBox::Yes);
            return true;
        });
        for (std::size_t i = 0; i < view.Blocks().Count(); ++i) {
            if (view.Blocks().Item(i).ItemKind == ikAttachment)
                commands.DblClick(&view.Blocks().Item(i));
        }
        // Walks the whole temporary folder, not just the chosen one: a name that still climbed
        // with ".." would land beside the chosen folder and be reported. Files under /commands/
        // are let through because the first pass left them there.
        for (const auto &entry : fs::recursive_directory_iterator(m_temp)) {
            const std::string p = entry.path().string();
            EXPECT_TRUE(p.rfind(folder, 0) == 0 || fs::is_directory(entry.path())
                || p.find("/commands/") != std::string::npos)
                << p << " lies outside the chosen folder";
        }
    }
    EXPECT_EQ(ReadAll(m_temp + "/commands/report.txt"), "Report body\n");
    EXPECT_TRUE(fs::exists(m_temp + "/commands/note.eml"));
    // No expected name here contains a path separator or starts with a dot or a dash.
    EXPECT_TRUE(fs::exists(m_temp + "/hostile_names/attachment"));
    EXPECT_TRUE(fs::exists(m_temp + "/hostile_names/_etc_passwd"));
    EXPECT_TRUE(fs::exists(m_temp + "/hostile_names/_._.._escape.txt"));
    EXPECT_EQ(ReadAll(m_temp + "/hostile_names/_bash_profile"), "hidden");
    EXPECT_EQ(ReadAll(m_temp + "/hostile_names/_rf"), "option");
    EXPECT_EQ(ReadAll(m_temp + "/hostile_names/same.txt"), "second") << "replaced when confirmed";
}

// A folder of ordinary names in the save dialog: the places sidebar shows the
// computer, the home folder and its standard folders; once the folder is
// listed every cell of the file list has room for its text (the name column
// takes what the others leave); the information panel is below the standard
// controls.
TEST_F(QtFileDialog, SaveDialogShowsThePlacesAndEveryColumnWhole)
{
    // A home of the test's own, with two of the standard folders.
    const std::string home = m_temp + "/home";
    fs::create_directories(home + "/Desktop");
    fs::create_directories(home + "/Documents");
    // The old values are kept as byte arrays because a null one tells an unset variable from an
    // empty one when they are put back.
    const QByteArray oldHome = qgetenv("HOME");
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", QByteArray::fromStdString(home));
    // The freedesktop standard folders can be renamed in user-dirs.dirs under this folder. It does
    // not exist in the new home, so the user's own settings cannot change the places.
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(home + "/.config"));

    const std::string folder = m_temp + "/mail";
    fs::create_directory(folder);
    // This folder, the message and the four files below make the six rows that the wait further
    // down counts.
    fs::create_directory(folder + "/Archive 2026");
    Fixture("tests/data/commands/commands.eml", "mail/Letter from Anna.eml");
    for (const auto &[name, bytes] :
        { std::pair { "Quarterly report.pdf", 68900 }, { "photo of the quill.png", 1234 },
            { "notes.txt", 12 }, { "project files.zip", 2500000 } })
        std::ofstream(folder + "/" + name) << std::string(static_cast<std::size_t>(bytes), 'x');

    TSaveInfoDialog dialog;
    dialog.Filter = "*.*|*.*";
    dialog.SetFileName("report.pdf");
    dialog.SetInitialDir(folder);
    bool ran = false;
    // A separate lambda returning void, because the ASSERT macros leave with a plain return and
    // the body given to WhenShown must return a bool.
    const auto check = [&](QFileDialog &d) {
        ran = true;
        auto *sidebar = d.findChild<QListView *>(QStringLiteral("sidebar"));
        ASSERT_NE(sidebar, nullptr);
        EXPECT_TRUE(sidebar->isVisible());
        const QList<QUrl> places = d.sidebarUrls();
        for (const std::string &place : { home, home + "/Desktop", home + "/Documents" })
            EXPECT_TRUE(places.contains(QUrl::fromLocalFile(QString::fromStdString(place))))
                << place;
        // Every place's name beside its icon.
        for (int row = 0; row < sidebar->model()->rowCount(); ++row) {
            const QModelIndex i = sidebar->model()->index(row, 0);
            EXPECT_LE(sidebar->sizeHintForIndex(i).width(), sidebar->viewport()->width())
                << i.data().toString().toStdString();
        }

        auto *tree = d.findChild<QTreeView *>(QStringLiteral("treeView"));
        ASSERT_NE(tree, nullptr);
        EXPECT_TRUE(tree->isVisible());
        // The widths mean something only once all six entries are listed, so the wait is for the
        // exact count.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return tree->model()->rowCount(tree->rootIndex()) == 6; }, 5000));
        QTest::qWait(50); // the columns follow the listed rows
        for (int row = 0; row < 6; ++row) {
            for (int column = 0; column < tree->header()->count(); ++column) {
                const QModelIndex i = tree->model()->index(row, column, tree->rootIndex());
                // A cell narrower than its size hint would have its text cut short with an
                // ellipsis.
                EXPECT_LE(tree->sizeHintForIndex(i).width(), tree->columnWidth(column))
                    << i.data().toString().toStdString();
            }
        }
        // The list's header and its columns end inside the list.
        EXPECT_LE(tree->header()->length(), tree->viewport()->width());

        // The information panel spans the dialog below the standard controls.
        auto *panel = d.findChild<QWidget *>(QStringLiteral("InfoPanel"));
        auto *types = d.findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
        ASSERT_NE(panel, nullptr);
        ASSERT_NE(types, nullptr);
        // The combo box's bottom edge in the dialog's coordinates, so it can be compared with the
        // panel's top whatever layouts lie between.
        const int controlsBottom = types->mapTo(&d, QPoint(0, types->height())).y();
        EXPECT_GE(panel->mapTo(&d, QPoint(0, 0)).y(), controlsBottom);
        EXPECT_GE(panel->width(), tree->width());
        EXPECT_TRUE(d.screen()->availableGeometry().contains(d.frameGeometry()));
        if (const char *out = std::getenv("QUILLET_GRAB_DIR"))
            d.grab().save(QString::fromUtf8(out) + QStringLiteral("/save_dialog_places.png"));
    };
    WhenShown([&](QFileDialog &d) {
        check(d);
        return false;
    });
    EXPECT_FALSE(dialog.Execute());
    EXPECT_TRUE(ran);
    // Later tests share this process and its environment. A failed ASSERT in the check leaves only
    // that lambda, so these lines still run.
    qputenv("HOME", oldHome);
    if (oldConfig.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", oldConfig);
}

} // namespace
