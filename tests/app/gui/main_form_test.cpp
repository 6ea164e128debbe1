// The main window as the user meets it: its size and place, caption, status
// bar and composed view; the popup items and the double-click commands; the
// error boxes and the default handler.

#include "app/choose_message_file.h"
#include "app/desktop.h"
#include "app/error_box.h"
#include "app/gui/application.h"
#include "app/gui/main_form.h"
#include "app/message_commands.h"
#include "app/message_view.h"
#include "app/startup_values.h"
#include "dialogs/file_dialog_service.h"
#include "platform/cp1251.h"
#include "platform/desktop_values.h"
#include "platform/gui/message_boxes.h"
#include "platform/message_error.h"
#include "platform/qt/font_substitutes.h"
#include "platform/service_slot.h"
#include "platform/silent_abort.h"
#include "support/command_record.h"
#include "support/fake_desktop.h"
#include "support/fake_file_dialog.h"
#include "support/view_items.h"
#include "view/gui/text_edit.h"
#include "visual/gui/info_x.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QFontInfo>
#include <QImage>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace quillet;
using quillet::test::ItemCentre;

using quillet::test::t_commandrecord;
using quillet::test::t_fakedesktop;
using quillet::test::t_fakefiledialog;

namespace {

// "Quillet " and the major.minor of the version the build sets.
QString ExpectedTitle()
{
    // QStringList::value() gives an empty string for an index past the end, so a version text
    // without a dot still makes a title: "2.5.1" gives "Quillet 2.5" and "2" gives "Quillet 2.".
    const QStringList v = QStringLiteral(QUILLET_VERSION_TEXT).split(QLatin1Char('.'));
    return QStringLiteral("Quillet ") + v.value(0) + QLatin1Char('.') + v.value(1);
}

// Only joins the path. A name with no file behind it is fine here, and the missing-file row below
// depends on that.
std::string Fixture(const char *name)
{
    return std::string(QUILLET_TEST_DATA) + "/" + name;
}

// Rows of the image holding a pixel of exactly this colour.
std::vector<int> RowsWithColor(const QImage &image, QRgb rgb)
{
    std::vector<int> rows;
    // Scanning from the top and leaving a row at its first match gives each row once and in
    // ascending order, so callers can take front() as the topmost row and back() as the lowest.
    // The mask leaves alpha out of the comparison.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) == (rgb & 0xFFFFFF)) {
                rows.push_back(y);
                break;
            }
    return rows;
}

// Sets the global message file before making the window, because the constructor reads it; setting
// it afterwards would load the previous test's message. The global keeps its value after the call.
// A window that is never exposed is recorded as a failure, but the form is still returned.
std::unique_ptr<TForm1> ShowForm(const std::string &file)
{
    MessageFileName = file;
    auto form = std::make_unique<TForm1>();
    form->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    return form;
}

// What the next message box looked like; the box is closed as soon as seen.
struct t_seenbox {
    int Count = 0;
    QString Title;
    QString Text;
    QMessageBox::Icon Icon = QMessageBox::NoIcon;
    Qt::WindowModality Modality = Qt::NonModal;
    bool OnTop = false;
    bool HasParent = true;
};

// Closes message boxes while the code under test is blocked in them. The timer keeps firing in the
// box's own event loop, so a watch must exist before the call that shows the box. Count grows with
// each box closed; the other fields describe the latest one. Modal widgets that are not message
// boxes are left open.
class BoxWatch {
public:
    BoxWatch()
    {
        // The lambda holds this, and the connection ends with m_timer, which is a member, so it
        // cannot fire after the watch is gone.
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (box == nullptr)
                return;
            ++Seen.Count;
            Seen.Title = box->windowTitle();
            Seen.Text = box->text();
            Seen.Icon = box->icon();
            Seen.Modality = box->windowModality();
            Seen.OnTop = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
            Seen.HasParent = box->parentWidget() != nullptr;
            // Ends the box's event loop and lets the blocked call return; without it the test
            // would hang. The fields are read first, while the box is sure to exist.
            box->done(QMessageBox::Ok);
        });
        m_timer.start(5);
    }
    t_seenbox Seen;

private:
    QTimer m_timer;
};

TEST(MainForm, OpensCentredWithItsSizeCaptionAndStatusText)
{
    const std::string file = Fixture("gui/window.eml");
    auto form = ShowForm(file);
    EXPECT_EQ(form->windowTitle(), QString::fromUtf8("Проверка окна — ") + ExpectedTitle());
    EXPECT_EQ(form->frameGeometry().size(), QSize(704, 572));
    const QRect screen = form->screen()->geometry();
    // QRect::center() rounds down for an even width, hence the minus one. On a screen 1920 wide
    // the left edge is (1920 - 704) / 2 = 608 and the last column 1311, so the centre is 959,
    // which is 608 + 352 - 1.
    EXPECT_EQ(
        form->frameGeometry().center().x() - screen.x(), (screen.width() - 704) / 2 + 352 - 1);
    EXPECT_EQ(form->frameGeometry().top() - screen.y(), (screen.height() - 572) / 2);
    // Outer sizes: the window system's frame is part of them.
    const QSize frame = form->frameGeometry().size() - form->size();
    EXPECT_EQ(form->minimumSize() + frame, QSize(300, 200));
    // Qt limits a resize to the minimum size, so asking for less than the minimum on both axes
    // must end at exactly the smallest outer size.
    form->resize(100, 50);
    EXPECT_EQ(form->frameGeometry().size(), QSize(300, 200));

    EXPECT_EQ(form->InfoX1->SimpleText().toStdString(), file);
    EXPECT_EQ(form->StatusPath(), file);
    EXPECT_EQ(form->InfoX1->height(), 19);
    // QRect::bottom() is the last row inside the rectangle, one less than top plus height. The
    // status bar therefore ends on the window's last row, and the view ends on the row just above
    // the bar, with no gap or overlap.
    EXPECT_EQ(form->InfoX1->geometry().bottom(), form->height() - 1);
    EXPECT_EQ(form->TextEdit1->geometry().bottom() + 1, form->InfoX1->geometry().top());
    EXPECT_EQ(QApplication::focusWidget(), form->TextEdit1);
    EXPECT_EQ(form->TextEdit1->viewport()->cursor().shape(), Qt::IBeamCursor);
    EXPECT_EQ(form->TextEdit1->Color, clWhite);
    EXPECT_EQ(form->TextEdit1->BottomMargin, 20);
    EXPECT_EQ(form->TextEdit1->RightMargin, 10);
    EXPECT_TRUE(form->TextEdit1->AskPrintDialog);
    // These are the window's own items, put before the view's seven, which makes the ten that the
    // popup tests count.
    EXPECT_EQ(form->TextEdit1->OwnerMenuCount, 3);
    // The view keeps its own font; the window takes the desktop's.
    EXPECT_EQ(form->TextEdit1->font().family(), QStringLiteral("Segoe UI"));
    EXPECT_EQ(form->font().family().toStdString(), Cp1251ToUtf8(MessageFont.Name));
}

TEST(MainForm, ShowsTheComposedMessage)
{
    auto form = ShowForm(Fixture("gui/window.eml"));
    // The form keeps the subject in code page 1251, while the literals in this file are UTF-8, so
    // one side has to be converted before comparing.
    EXPECT_EQ(Cp1251ToUtf8(form->SubjectText), "Проверка окна");
    EXPECT_EQ(form->SenderText, "Anna Petrova <anna@example.ru>");
    EXPECT_FALSE(form->BrowserKnown); // no HTML part
    ASSERT_NE(form->MimeParts(), nullptr);

    // The two header lines are found by their text colours. Only pixels of exactly that colour
    // count, so blended glyph edges are ignored, and the order is proved by the last subject row
    // lying above the first sender row.
    const QImage image = form->TextEdit1->viewport()->grab().toImage();
    // Saves a picture for looking at when the variable names a folder. No check depends on it, and
    // a failed save goes unnoticed.
    if (const char *dir = std::getenv("QUILLET_GRAB_DIR"))
        form->grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/main_form.png"));
    const std::vector<int> subject = RowsWithColor(image, qRgb(171, 24, 28));
    const std::vector<int> sender = RowsWithColor(image, qRgb(5, 57, 143));
    ASSERT_FALSE(subject.empty());
    ASSERT_FALSE(sender.empty());
    EXPECT_GE(subject.front(), 10); // the top margin
    EXPECT_LT(subject.back(), sender.front());
}

TEST(MainForm, TheSenderLineWithItsDateFitsTheDefaultWindow)
{
    auto form = ShowForm(std::string(QUILLET_SOURCE_DIR) + "/samples/welcome.eml");
    TTextEdit &view = *form->TextEdit1;
    // The date, in brackets, ends the sender line.
    std::optional<t_rect> date;
    // Stops at the first block that begins with a bracket. Block rectangles are in logical units,
    // so the one found is converted to device pixels before it is compared with the viewport's
    // width.
    for (std::size_t i = 0; i < view.Blocks().Count() && !date; ++i) {
        const t_block &item = view.Blocks().Item(i);
        if (item.Text.starts_with("("))
            date = view.ViewCanvas().LogicalToDevice(item.ItemRect);
    }
    ASSERT_TRUE(date.has_value());
    const int client = view.viewport()->width();
    EXPECT_LE(date->Right, client);
    // So does the whole view, its right margin included: nothing to scroll.
    const t_point extent = view.ViewCanvas().LogicalToDevice(
        t_point { view.Blocks().ExtentWidth, view.Blocks().ExtentHeight });
    EXPECT_LE(extent.X, client);
    EXPECT_EQ(view.horizontalScrollBar()->maximum(), 0);
    EXPECT_FALSE(view.horizontalScrollBar()->isVisible());
    // Measured with the faces of the widths the layout was made for (Wine's
    // Tahoma or a stand-in), not with fontconfig's fallback.
    const QString tahoma = QFontInfo(QFont(QStringLiteral("Tahoma"))).family();
    EXPECT_TRUE(tahoma == QStringLiteral("Tahoma")
        || FaceStandIns(QStringLiteral("Tahoma")).contains(tahoma))
        << tahoma.toStdString();
    const QString segoe = QFontInfo(view.font()).family();
    EXPECT_TRUE(FaceStandIns(QStringLiteral("Segoe UI")).contains(segoe)) << segoe.toStdString();
}

// A message above the threshold: the window is there first, empty, its status
// bar saying it opens the file; once that has been painted the view is
// composed and the status bar shows the path again. A small one is composed
// before the window shows at all.
TEST(MainForm, ALargeMessageShowsTheOpeningStatusBeforeItsView)
{
    // The process id in the name keeps test runs going on at the same time from writing to each
    // other's file.
    const std::filesystem::path file = std::filesystem::temp_directory_path()
        / ("quillet-large-" + std::to_string(QCoreApplication::applicationPid()) + ".eml");
    {
        // The enclosing block closes the stream, so everything is flushed to disk before the
        // window opens the file.
        std::ofstream out(file, std::ios::binary);
        out << "Subject: large\r\nContent-Type: text/plain\r\n\r\n";
        const std::string line(70, 'x');
        // Each line is 70 letters plus CR LF, 72 bytes, and the loop ends only once size has
        // passed the threshold. With a threshold of 720 it would write 11 lines, 792 bytes, so the
        // body alone is above the limit, whatever the headers add.
        for (std::int64_t size = 0; size <= kComposeAfterShowingBytes; size += 72)
            out << line << "\r\n";
    }
    MessageFileName = file.string();
    // ShowForm is not used here, because the state between construction and showing is what the
    // next three checks look at.
    auto form = std::make_unique<TForm1>();
    EXPECT_EQ(form->InfoX1->SimpleText().toStdString(), "Opening " + file.string() + "...");
    EXPECT_EQ(form->TextEdit1->Blocks().Count(), 0u);
    EXPECT_EQ(form->MimeParts(), nullptr);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    if (const char *dir = std::getenv("QUILLET_GRAB_DIR"))
        form->grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/opening.png"));
    // Keeps the event loop running, which the delayed composing needs, until the MIME parts appear
    // or ten seconds have passed. The parts are null until then, so they mark the moment the view
    // has been composed.
    QTRY_VERIFY_WITH_TIMEOUT(form->MimeParts() != nullptr, 10000);
    EXPECT_EQ(form->InfoX1->SimpleText().toStdString(), file.string());
    EXPECT_EQ(form->SubjectText, "large");
    EXPECT_GT(form->TextEdit1->Blocks().Count(), 50000u);
    form.reset();
    std::filesystem::remove(file);

    MessageFileName = Fixture("gui/window.eml");
    // No event loop runs between this line and the check, so the parts can only be there if the
    // constructor itself composed the message.
    form = std::make_unique<TForm1>();
    EXPECT_NE(form->MimeParts(), nullptr) << "composed before the window shows";
    EXPECT_EQ(form->InfoX1->SimpleText().toStdString(), MessageFileName);
}

TEST(MainForm, BrokenMessagesEndTheViewWithTheirErrorAndTheWindowStaysUsable)
{
    // A desktop whose icon index for ".odd" files is not a number fails the
    // attachment lines.
    t_fakedesktop oddDesktop;
    // The extension leads to a class and the class to an icon text of file and index. "abc" stands
    // where the number belongs, and the row's expected error quotes it.
    oddDesktop.Classes = { { ".odd", "x/odd" } };
    oddDesktop.DefaultIcons = { { "x/odd", "icons,abc" } };
    struct {
        const char *name;
        std::string file;
        const char *error; // the last line's start; nullptr: no error line
        int menuItems; // the window's items come with a composed body
        t_desktop *desktop;
    } const rows[] = {
        { "missing file", Fixture("gui/no-such-file.eml"), "<error> Cannot open file ", 7,
            nullptr },
        // Refused at once, not read without end: the window shows up.
        { "a device", "/dev/zero", "<error> Cannot open file /dev/zero: Not a regular file", 7,
            nullptr },
        { "empty file", Fixture("cat/empty.eml"), "<error> Not found mime parts in file ", 7,
            nullptr },
        { "failing step", Fixture("gui/odd_icon.eml"), "<error> 'abc' is not a valid integer value",
            7, &oddDesktop },
        // Damaged structure and encodings decode by fixed rules: no error.
        { "damaged message", Fixture("gui/damaged.eml"), nullptr, 10, nullptr },
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        std::unique_ptr<TForm1> form;
        if (row.desktop) {
            // The fake desktop has to be in place only while the form is made and shown, since a
            // small message is composed in the constructor. The scope ends before the view is
            // used, so the checks below run with the usual desktop for every row.
            const t_servicescope desktopScope(DesktopSlot, *row.desktop);
            form = ShowForm(row.file);
        } else {
            form = ShowForm(row.file);
        }
        TTextEdit &view = *form->TextEdit1;
        ASSERT_NE(view.LastItem(), nullptr);
        if (row.error) {
            // rfind with position 0 can match only at the start, so this is a prefix test. The
            // rest of the line may vary, such as the path.
            EXPECT_EQ(view.LastItem()->Text.rfind(row.error, 0), 0u) << view.LastItem()->Text;
        } else {
            EXPECT_TRUE(form->Message.ErrorText.empty()) << form->Message.ErrorText;
        }
        // Still usable: selecting, copying, zooming, the popup menu.
        QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
        const QString copied = QGuiApplication::clipboard()->text();
        EXPECT_FALSE(copied.isEmpty());
        if (row.error) {
            EXPECT_TRUE(copied.contains(QString::fromUtf8(row.error)));
        }
        QTest::keyClick(&view, Qt::Key_Plus, Qt::KeypadModifier);
        EXPECT_EQ(view.Zoom(), 150);
        // A message that failed leaves only the view's seven items; a composed one adds the
        // window's three.
        EXPECT_EQ(view.PreparePopupMenu().actions().size(), row.menuItems);
        // Makes the zoomed view paint in full; the picture is thrown away, as only getting through
        // the painting matters.
        form->grab();
    }
}

TEST(MainForm, ThePopupHasTheWindowsThreeItemsBeforeTheViewsSeven)
{
    auto form = ShowForm(Fixture("gui/window.eml"));
    const QString openPrefix = QString::fromUtf8("Открыть в ");
    // An empty string in first stands for a separator. Without a browser the open item goes, reply
    // and delete move up and a separator takes the third place, so the count stays ten and the
    // view's items still begin at index 3.
    struct {
        const char *name;
        bool browserKnown;
        std::vector<QString> first;
        std::vector<bool> enabled;
    } const rows[] = {
        { "with a browser", true,
            { openPrefix, QString::fromUtf8("Ответить"), QString::fromUtf8("Удалить") },
            { true, true, true } },
        { "without a browser", false,
            { QString::fromUtf8("Ответить"), QString::fromUtf8("Удалить"), QString() },
            { true, true, true } },
    };
    // The view's own captions follow this switch, while the window's three are expected in Russian
    // even with it off.
    RussianUI = false;
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Setting the answer by hand keeps the rows independent of the message, which has no HTML
        // part, and of the browser installed on the machine.
        form->BrowserKnown = row.browserKnown;
        const QList<QAction *> items = form->TextEdit1->PreparePopupMenu().actions();
        ASSERT_EQ(items.size(), 10);
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            if (row.first[i].isEmpty())
                EXPECT_TRUE(items[i]->isSeparator());
            else
                EXPECT_TRUE(items[i]->text().startsWith(row.first[i]))
                    << items[i]->text().toStdString();
            EXPECT_EQ(items[i]->isEnabled(), row.enabled[i]);
        }
        const char *own[] = { "Copy\tCtrl+C", "Zoom in\t+", "Zoom out\t-", "Zoom 100%\t*",
            "Print\tCtrl+P", "", "Select all\tCtrl+A" };
        // The view's items fill indexes 3 to 9. The empty caption at own[5] is the separator
        // before "Select all".
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(items[3 + i]->text().toStdString(), own[i]);
    }
}

TEST(MainForm, ThePopupsOpenItemOpensTheHtmlCopy)
{
    auto form = ShowForm(Fixture("cat/alternative.eml"));
    // Made after the window and before the trigger, so it holds just the calls of the command. The
    // star in the expected text is compared literally; it is part of what the record reports, not
    // a pattern matched here.
    const t_commandrecord record;
    form->BrowserKnown = true;
    form->TextEdit1->PreparePopupMenu().actions()[0]->trigger();
    EXPECT_EQ(record.Calls(), (std::vector<std::string> { "open html_message-*.html" }));
}

// The default browser only shapes the popup: the window shows the message
// without asking for it, and asks once, when the popup is first made.
TEST(MainForm, AsksForTheBrowserWhenThePopupFirstNeedsIt)
{
    t_fakedesktop desktop;
    // The user's browser entry leads to a desktop file, and that file to the name the popup shows.
    desktop.UserClients["startmenuinternet"] = "browser.desktop";
    desktop.ClientNames["browser.desktop"] = "Browser";
    const t_servicescope desktopScope(DesktopSlot, desktop);
    struct {
        const char *file;
        bool browserKnown;
    } const rows[] = { { "cat/html_only.eml", true }, { "gui/window.eml", false } };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.file);
        // One fake serves both rows, so the questions asked in the first must not count in the
        // second.
        desktop.ClientQuestions = 0;
        auto form = ShowForm(Fixture(row.file));
        QTest::qWait(1); // the first paint
        EXPECT_EQ(desktop.ClientQuestions, 0);
        const QList<QAction *> items = form->TextEdit1->PreparePopupMenu().actions();
        ASSERT_FALSE(items.isEmpty());
        // With an HTML part the first item is the open command, ending in the browser's name. For
        // the plain message the first item is another command, so the ending is missing.
        EXPECT_EQ(items[0]->text().endsWith(QStringLiteral("Browser")), row.browserKnown)
            << items[0]->text().toStdString();
        EXPECT_EQ(bool(form->BrowserKnown), row.browserKnown);
        EXPECT_EQ(desktop.ClientQuestions > 0, row.browserKnown); // only for an HTML part
    }
}

TEST(MainForm, ReplyNeedsASenderAndDeleteAFile)
{
    // Works on a copy because the test deletes the file it shows, and the fixture must survive for
    // other tests.
    const std::filesystem::path copy = std::filesystem::temp_directory_path()
        / ("quillet-gui-" + std::to_string(getpid()) + ".eml");
    std::filesystem::copy_file(Fixture("cat/no_subject_from.eml"), copy,
        std::filesystem::copy_options::overwrite_existing);
    auto form = ShowForm(copy.string());
    form->BrowserKnown = true;
    QList<QAction *> items = form->TextEdit1->PreparePopupMenu().actions();
    ASSERT_EQ(items.size(), 10);
    EXPECT_TRUE(items[0]->isEnabled());
    EXPECT_FALSE(items[1]->isEnabled()); // no sender to answer
    EXPECT_TRUE(items[2]->isEnabled());
    // Removed by another program while shown.
    std::filesystem::remove(copy);
    // Whether an item is enabled is settled when the menu is prepared, so the menu has to be asked
    // for again to see that the file has gone.
    items = form->TextEdit1->PreparePopupMenu().actions();
    EXPECT_FALSE(items[2]->isEnabled());
}

TEST(MainForm, ADoubleClickActsOnTheClickedItem)
{
    // Each kind of item has its own command. Plain text has none, so a double click there opens
    // the HTML copy of a message that has one.
    struct {
        const char *name;
        const char *file;
        t_itemkind kind;
        const char *call;
    } const rows[] = {
        { "attachment line", "gui/window.eml", ikAttachment, "save note.txt" },
        { "web address", "gui/window.eml", ikUrl, "open http://www.example.com" },
        { "mail address", "gui/window.eml", ikMail, "open mailto:info@example.com?subject=Re:%20" },
        { "plain text", "cat/alternative.eml", ikPlain, "open html_message-*.html" },
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        auto form = ShowForm(Fixture(row.file));
        TTextEdit &view = *form->TextEdit1;
        const t_commandrecord record;
        // Empty when the view has no item of this kind. The check after it then ends the test, so
        // no click is sent to an arbitrary point.
        const std::optional<QPoint> at = ItemCentre(view, row.kind);
        ASSERT_TRUE(at.has_value());
        QTest::mouseDClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, *at);
        ASSERT_NE(view.ClickedItem(), nullptr);
        EXPECT_EQ(view.ClickedItem()->ItemKind, row.kind);
        EXPECT_EQ(record.Calls(), (std::vector<std::string> { row.call }));
    }
}

TEST(MainForm, WebAddressesOpenOnlyWithTheSchemesLinkDetectionKnows)
{
    struct {
        const char *address;
        const char *request;
    } const rows[] = {
        { "http://example.com/a", "http://example.com/a" },
        { "HTTPS://example.com", "HTTPS://example.com" },
        { "ftp://example.com", "ftp://example.com" },
        { "ftps://example.com", "ftps://example.com" },
        { "www.example.com", "http://www.example.com" },
        { "WWW.example.com", "http://WWW.example.com" },
        { "file:///etc/passwd", "" },
        { "javascript:alert(1)", "" },
        { "/usr/bin/xterm", "" },
        { "", "" },
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.address);
        EXPECT_EQ(WebAddressRequest(row.address), row.request);
    }
}

TEST(MainForm, CommandsGoToTheDesktopAndItsFailuresToABox)
{
    MessageFileName = Fixture("gui/window.eml");
    TForm1 form;
    t_fakedesktop desktop;
    // The fake is installed after the window is made, so the message loads with the usual desktop
    // and only the commands reach the fake.
    const t_servicescope desktopScope(DesktopSlot, desktop);
    form.Commands().OpenWebAddress("www.example.com");
    form.Commands().OpenWebAddress("file:///etc/passwd");
    form.Commands().ReplyToSender();
    form.Commands().WriteToAddress("info@example.com");
    // Four commands but three openings: the file address is dropped without reaching the desktop.
    // Index 0 is therefore the web address, 1 the reply and 2 the letter to the given address.
    ASSERT_EQ(desktop.Opened.size(), 3u);
    EXPECT_EQ(desktop.Opened[0], "http://www.example.com");
    EXPECT_EQ(desktop.Opened[1].rfind("mailto:", 0), 0u) << desktop.Opened[1];
    EXPECT_NE(desktop.Opened[1].find("anna@example.ru"), std::string::npos);
    EXPECT_NE(desktop.Opened[2].find("info@example.com"), std::string::npos);
    {
        desktop.OpenFails = true;
        // Has to exist before the failing command, which does not return until its box is closed.
        // That is why the count can be checked right after the call, with no waiting.
        BoxWatch watch;
        form.Commands().OpenWebAddress("www.example.com");
        EXPECT_EQ(watch.Seen.Count, 1);
        EXPECT_EQ(watch.Seen.Text, QStringLiteral("No application is registered for mailto"));
    }
}

TEST(MainForm, CtrlPPrintsTheView)
{
    auto form = ShowForm(Fixture("gui/window.eml"));
    int printed = 0;
    // Replaces the real job with a counter, so neither a dialog nor a printer is involved.
    form->TextEdit1->PrintJob = [&printed](t_textcontrol &) { ++printed; };
    QTest::keyClick(form->TextEdit1, Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(printed, 1);
}

TEST(MainForm, CtrlWAndCtrlQCloseTheWindow)
{
    for (const Qt::Key key : { Qt::Key_W, Qt::Key_Q }) {
        auto form = ShowForm(Fixture("gui/window.eml"));
        // The key is sent to the view, which has the focus, so the shortcut must work from there.
        // Closing only hides the window; form still owns it and can be asked whether it is
        // visible.
        QTest::keyClick(form->TextEdit1, key, Qt::ControlModifier);
        EXPECT_FALSE(form->isVisible()) << "Ctrl+" << char(key);
    }
}

TEST(MainForm, DroppedFilesOpenInProcessesOfTheirOwn)
{
    auto form = ShowForm(Fixture("gui/window.eml"));
    QStringList opened;
    // Collects the files instead of starting programs.
    form->OpenInNewProcess = [&opened](const QString &file) { opened << file; };
    QMimeData data;
    // Only local files are taken, in the order they were dropped; the web address is left out. The
    // name beginning with a dash is handed on as a full path, so it cannot be taken for an option.
    data.setUrls({ QUrl::fromLocalFile(QStringLiteral("/mail/a.eml")),
        QUrl(QStringLiteral("https://example.com/b.eml")),
        QUrl::fromLocalFile(QStringLiteral("/mail/-platform")) });
    EXPECT_EQ(DroppedFiles(data), (QStringList { "/mail/a.eml", "/mail/-platform" }));
    const QPoint at = form->rect().center();
    // The events are sent directly, with no real drag. They hold just a pointer to data, which
    // must outlive both.
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form.get(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form.get(), &drop);
    EXPECT_EQ(opened, (QStringList { "/mail/a.eml", "/mail/-platform" }));
    // The shown message stays.
    EXPECT_EQ(form->StatusPath(), Fixture("gui/window.eml"));
}

TEST(Entry, TheOpenDialogAsksForAnExistingMessageFileAndCancelGivesNothing)
{
    QStringList filters;
    QString suffix;
    // Both flags start at the opposite of what is expected, so the checks below fail if the dialog
    // is never seen.
    bool mustExist = false;
    bool native = true;
    QTimer timer;
    // Runs inside the dialog's own event loop while ChooseMessageFile waits. It can find the
    // dialog only because Qt draws it: a native one would not be the active modal widget.
    // Rejecting it plays the user's cancel and lets the call return.
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (dialog == nullptr)
            return;
        filters = dialog->nameFilters();
        suffix = dialog->defaultSuffix();
        mustExist = dialog->fileMode() == QFileDialog::ExistingFile;
        native = !dialog->testOption(QFileDialog::DontUseNativeDialog);
        EXPECT_EQ(dialog->selectedNameFilter(), filters.value(0));
        dialog->reject();
    });
    timer.start(5);
    EXPECT_EQ(ChooseMessageFile(), "");
    ASSERT_EQ(filters.size(), 2);
    EXPECT_TRUE(filters[0].endsWith(QStringLiteral("(*.eml)"))) << filters[0].toStdString();
    EXPECT_EQ(filters[1], QStringLiteral("*.* (*)"));
    EXPECT_EQ(suffix, QStringLiteral("eml"));
    EXPECT_TRUE(mustExist);
    EXPECT_FALSE(native);
}

// Error boxes --------------------------------------------------------------------

// Sets the language variables for one test and restores them.
class Language {
public:
    explicit Language(const char *lang)
    {
        // LC_ALL outranks LC_MESSAGES, which outranks LANG, so all three are cleared before LANG
        // is set. Otherwise a value from the machine would win over the tested one.
        for (const char *name : { "LC_ALL", "LC_MESSAGES", "LANG" }) {
            const char *v = std::getenv(name);
            // The value is copied, since later changes to the environment may invalidate the
            // pointer from getenv. A variable that was not set is kept apart from one that was
            // empty, so that the destructor can unset it again.
            m_saved.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
            unsetenv(name);
        }
        setenv("LANG", lang, 1);
        // The startup values have to be worked out again after the variables change; the
        // destructor does the same after restoring them, or later tests would keep this language.
        InitStartupValues();
    }
    ~Language()
    {
        for (const auto &[name, value] : m_saved) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
        InitStartupValues();
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

TEST(ErrorBoxes, ShowErrorIsACriticalBoxCaptionedByTheLanguage)
{
    // Only Russian gets the Russian caption; Ukrainian, like English, gets the English one. The
    // leading space belongs to the caption.
    struct {
        const char *lang;
        QString caption;
    } const rows[] = {
        { "ru_RU.UTF-8", QString::fromUtf8(" Ошибка") },
        { "uk_UA.UTF-8", QStringLiteral(" Error") },
        { "en_GB.UTF-8", QStringLiteral(" Error") },
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.lang);
        Language language(row.lang);
        BoxWatch watch;
        // Takes code page 1251 text and returns only after the watch has closed the box, so the
        // checks need no waiting.
        ShowError(Utf8ToCp1251("Нет файла"));
        EXPECT_EQ(watch.Seen.Count, 1);
        EXPECT_EQ(watch.Seen.Title, row.caption);
        EXPECT_EQ(watch.Seen.Text, QString::fromUtf8("Нет файла"));
        EXPECT_EQ(watch.Seen.Icon, QMessageBox::Critical);
        EXPECT_EQ(watch.Seen.Modality, Qt::ApplicationModal);
        EXPECT_TRUE(watch.Seen.OnTop);
        EXPECT_FALSE(watch.Seen.HasParent);
    }
}

TEST(ErrorBoxes, ShowLastOSErrorShowsTheTrimmedReason)
{
    BoxWatch watch;
    // The trailing line end, the space and then the full stop must all go, leaving "file" as the
    // last word.
    SetLastOSErrorText("No application is registered for this file. \r\n");
    ShowLastOSError();
    EXPECT_EQ(watch.Seen.Text, QStringLiteral("No application is registered for this file"));
    // The text is global, so it is cleared for the tests that follow.
    SetLastOSErrorText("");
}

TEST(DefaultHandler, AppendsAFullStopOnlyAfterCharactersSortingAfterIt)
{
    // The last character is compared with '.', code 46. '?' is 63 and gets a stop; '!' is 33, ')'
    // is 41 and '.' itself is equal, so they get none. An empty message has no last character and
    // stays empty.
    struct {
        const char *message;
        const char *shown;
    } const rows[] = {
        { "Cannot create file /tmp/x", "Cannot create file /tmp/x." },
        { "Done.", "Done." },
        { "Why?", "Why?." }, // '?' sorts after '.'
        { "Stop!", "Stop!" }, // '!' sorts before '.'
        { "(see log)", "(see log)" },
        { "", "" },
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.message);
        EXPECT_EQ(DefaultHandlerText(row.message), row.shown);
    }
    // The last letter is byte 232 in code page 1251. It sorts after '.' only when bytes are
    // compared as unsigned; as a signed char it would be -24 and the stop would be missing.
    EXPECT_EQ(Cp1251ToUtf8(DefaultHandlerText(Utf8ToCp1251("Ошибка записи"))), "Ошибка записи.");
}

// A receiver whose event handler fails for every posted event.
class t_failingobject : public QObject {
public:
    int Handled = 0;
    std::function<void()> Fail;

protected:
    bool event(QEvent *e) override
    {
        if (e->type() != QEvent::User)
            return QObject::event(e);
        // Counted before Fail, so an event whose handler throws is counted as well.
        ++Handled;
        Fail();
        return true;
    }
};

TEST(DefaultHandler, AnErrorLeavingASlotIsShownCaptionedWithTheTitleAndTheProgramGoesOn)
{
    QObject sender;
    QTimer timer;
    timer.setSingleShot(true);
    int calls = 0;
    // The slot guards itself, as an exception must not travel through Qt's signal delivery. The
    // timer is single shot, so each start gives exactly one call.
    QObject::connect(&timer, &QTimer::timeout, &sender, [&calls] {
        Guarded([&calls] {
            ++calls;
            RaiseMessageError("Cannot create file /mail/x.txt");
        });
    });
    BoxWatch watch;
    timer.start(0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return watch.Seen.Count > 0; }));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(watch.Seen.Count, 1);
    EXPECT_EQ(watch.Seen.Title, ExpectedTitle());
    EXPECT_EQ(watch.Seen.Text, QStringLiteral("Cannot create file /mail/x.txt."));
    EXPECT_EQ(watch.Seen.Icon, QMessageBox::Critical);
    // The event loop goes on.
    timer.start(0);
    // The second error shows a box too, and the watch is still alive to close it; otherwise the
    // wait would never get control back.
    EXPECT_TRUE(QTest::qWaitFor([&] { return calls == 2; }));
}

TEST(DefaultHandler, AnErrorLeavingAnEventHandlerIsCaughtBeforeQt)
{
    t_failingobject object;
    // An ordinary standard exception, thrown from a handler with no guard of its own: it has to be
    // caught where events are delivered, and its text gets the same full stop.
    object.Fail = [] { throw std::runtime_error("disk full"); };
    BoxWatch watch;
    // Qt deletes a posted event after delivery, so it must come from new.
    QCoreApplication::postEvent(&object, new QEvent(QEvent::User));
    EXPECT_TRUE(QTest::qWaitFor([&] { return watch.Seen.Count > 0; }));
    EXPECT_EQ(watch.Seen.Count, 1);
    EXPECT_EQ(watch.Seen.Text, QStringLiteral("disk full."));
    QCoreApplication::postEvent(&object, new QEvent(QEvent::User));
    EXPECT_TRUE(QTest::qWaitFor([&] { return object.Handled == 2; }));
}

TEST(DefaultHandler, TheSilentAbortShowsNothing)
{
    t_failingobject object;
    object.Fail = [] { Abort(); };
    BoxWatch watch;
    QCoreApplication::postEvent(&object, new QEvent(QEvent::User));
    // Covers the second route. This guarded call runs at once, while the posted event is delivered
    // only during the wait below.
    Guarded([] { Abort(); });
    // A box would be shown while the event is handled, before this holds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return object.Handled == 1; }));
    EXPECT_EQ(watch.Seen.Count, 0);
}

} // namespace
