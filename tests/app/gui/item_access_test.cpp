// The view for those who do not use the mouse or the eye: the accessible
// document and its item children read through the QAccessible API, the
// keyboard's way through the links, attachment lines and pictures, dragging
// an attachment out, saving all attachments at once, and the view drawn at a
// device pixel ratio of 2.

#include "app/file_types.h"
#include "app/gui/attachment_drag.h"
#include "app/gui/main_form.h"
#include "app/message_commands.h"
#include "app/qt/desktop_freedesktop.h"
#include "app/startup_values.h"
#include "dialogs/folder_dialog.h"
#include "platform/bmp_picture.h"
#include "platform/cp1251.h"
#include "platform/error_sink.h"
#include "platform/icon_handle.h"
#include "platform/qt/qt_text.h"
#include "platform/service_slot.h"
#include "support/command_record.h"
#include "support/file_text.h"
#include "support/picture_samples.h"
#include "support/view_items.h"
#include "view/gui/item_navigator.h"
#include "view/gui/text_edit.h"
#include "view/gui/view_accessible.h"
#include "visual/gui/hint_window.h"
#include "visual/gui/info_x.h"
#include "visual/icon_ex.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace quillet;
using quillet::test::t_commandrecord;

namespace fs = std::filesystem;

namespace {

// The literals are joined by the compiler, so QUILLET_TEST_DATA must itself be a string literal.
// ShowForm opens this message when it is given no other, and the expected names, counts and
// offsets below depend on its content.
const std::string kFixture = QUILLET_TEST_DATA "/access/access.eml";

// MessageFileName is a global and keeps its value after the test, so it is set before each form is
// constructed. The caller owns the form, and the view, its items and the accessible interfaces
// taken from it must not be used once that form is gone. The wait is checked with EXPECT because
// an ASSERT cannot return from a function with a result.
std::unique_ptr<TForm1> ShowForm(const std::string &file = kFixture)
{
    MessageFileName = file;
    auto form = std::make_unique<TForm1>();
    form->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    form->activateWindow();
    form->TextEdit1->setFocus();
    return form;
}

// Qt keeps the interface in its own cache and owns it, so callers must not delete the pointer.
// Repeated queries for the same view give the same object, which lets the tests compare children
// and parents by address.
QAccessibleInterface *ViewInterface(TForm1 &form)
{
    return QAccessible::queryAccessibleInterface(form.TextEdit1);
}

// The whole text as Ctrl+A and Ctrl+C would give it, in Unicode.
QString SelectedAllText(TTextEdit &view)
{
    // This replaces whatever selection the view had, so call it before setting up a selection of
    // your own. Code page 1251 holds one character in a byte, so offsets into the converted string
    // agree with character offsets in the view's text.
    view.SelectAll();
    return Cp1251ToQString(view.GetSelectedText());
}

// A description of an item: its kind and its text or part.
std::string Describe(const t_block *item)
{
    // A null item gives "none", so the result of Focused() can be passed in unchecked and a lost
    // focus shows up as a readable mismatch. A picture is told by its ItemIndex, and the other
    // named kinds by their text converted to UTF-8 for the comparison.
    if (item == nullptr)
        return "none";
    switch (item->ItemKind) {
    case ikUrl:
        return "url " + Cp1251ToUtf8(item->Text);
    case ikMail:
        return "mail " + Cp1251ToUtf8(item->Text);
    case ikAttachment:
        return "attachment " + Cp1251ToUtf8(item->Text);
    case ikPicture:
        return "picture " + std::to_string(item->ItemIndex);
    default:
        return "plain";
    }
}

TEST(AccessibleView, IsADocumentNamedBySubjectWhoseTextIsTheSelectedTextInUnicode)
{
    auto form = ShowForm();
    QAccessibleInterface *iface = ViewInterface(*form);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), QAccessible::Document);
    EXPECT_EQ(iface->text(QAccessible::Name), QStringLiteral("Доступный текст"));
    EXPECT_TRUE(iface->state().readOnly);
    QAccessibleTextInterface *text = iface->textInterface();
    ASSERT_NE(text, nullptr);
    const QString all = SelectedAllText(*form->TextEdit1);
    ASSERT_FALSE(all.isEmpty());
    // Offsets run from 0 and the end is exclusive, so text(0, characterCount()) must give the
    // whole string, line breaks included, just as the clipboard would get it.
    EXPECT_EQ(text->characterCount(), all.size());
    EXPECT_EQ(text->text(0, text->characterCount()), all);
    EXPECT_TRUE(all.contains(QStringLiteral("Привет, мир!")));

    // The status bar is named by the path it shows.
    QAccessibleInterface *bar = QAccessible::queryAccessibleInterface(form->InfoX1);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->text(QAccessible::Name), QString::fromStdString(kFixture));
}

TEST(AccessibleView, OffsetsOfCyrillicTextMapToTheirCharactersWordsLinesAndPlaces)
{
    auto form = ShowForm();
    QAccessibleTextInterface *text = ViewInterface(*form)->textInterface();
    ASSERT_NE(text, nullptr);
    const QString all = text->text(0, text->characterCount());
    const int at = static_cast<int>(all.indexOf(QStringLiteral("мир")));
    ASSERT_GT(at, 0);
    int start = 0;
    int end = 0;
    EXPECT_EQ(text->textAtOffset(at, QAccessible::CharBoundary, &start, &end), QStringLiteral("м"));
    EXPECT_EQ(start, at);
    EXPECT_EQ(end, at + 1);
    // The offset asked for is the second letter of the word, so the start has to move back to its
    // first letter. With the word at 8, asking at 9 must give start 8.
    EXPECT_EQ(
        text->textAtOffset(at + 1, QAccessible::WordBoundary, &start, &end), QStringLiteral("мир"));
    EXPECT_EQ(start, at);
    // A line comes with its closing CR and LF, as the check on its end shows. The line after it is
    // compared whole and has no break at its end.
    const QString line = text->textAtOffset(at, QAccessible::LineBoundary, &start, &end);
    EXPECT_TRUE(line.startsWith(QStringLiteral("Привет, мир!"))) << line.toStdString();
    EXPECT_TRUE(line.endsWith(QStringLiteral("сегодня.\r\n"))) << line.toStdString();
    EXPECT_EQ(text->textAfterOffset(at, QAccessible::LineBoundary, &start, &end),
        QStringLiteral("Вторая строка."));

    // Each character's place holds it, left to right along the line.
    QRect previous;
    // Rectangles and points are both in screen coordinates here, so the centre of a character's
    // rectangle can go straight back into offsetAtPoint and must give the same offset. An empty
    // rectangle stops the test first, since its centre would mean nothing.
    for (int i = at; i < at + 3; ++i) {
        const QRect r = text->characterRect(i);
        ASSERT_FALSE(r.isEmpty()) << i;
        EXPECT_EQ(text->offsetAtPoint(r.center()), i);
        // On the first pass previous is still null and there is nothing to compare. QRect::right()
        // is the last column inside the rectangle: one that starts at 10 and is 8 wide ends at 17,
        // so a neighbour starting at 18 passes, and so does an overlap of one column at 17.
        if (!previous.isNull()) {
            EXPECT_GE(r.left(), previous.right());
        }
        previous = r;
    }
}

TEST(AccessibleView, SelectionSetThroughTheInterfaceIsTheViewsAndChangesAreAnnounced)
{
    auto form = ShowForm();
    TTextEdit &view = *form->TextEdit1;
    QAccessibleTextInterface *text = ViewInterface(*form)->textInterface();
    ASSERT_NE(text, nullptr);
    const QString all = text->text(0, text->characterCount());
    // The records are static so that the announcer lambda can reach them without a capture. They
    // outlive a run of the test, so each one is emptied or set to zero before the step that reads
    // it.
    static std::vector<std::pair<int, int>> announced;
    static std::vector<int> carets;
    static int textUpdates = 0;
    announced.clear();
    // SetAnnouncer hands back the announcer it replaces, which the last step of the test puts in
    // place again. The casts to the derived event classes are valid because the event type is
    // checked before each of them.
    const t_announcer previous = SetAnnouncer([](QAccessibleEvent *event) {
        if (event->type() == QAccessible::TextSelectionChanged) {
            auto *selection = static_cast<QAccessibleTextSelectionEvent *>(event);
            announced.emplace_back(selection->selectionStart(), selection->selectionEnd());
        } else if (event->type() == QAccessible::TextUpdated) {
            ++textUpdates;
        } else if (event->type() == QAccessible::TextCaretMoved) {
            carets.push_back(static_cast<QAccessibleTextCursorEvent *>(event)->cursorPosition());
        }
    });
    const struct {
        const char *name;
        QString from;
        QString to; // the selection ends after it
    } rows[] = {
        { "inside one run", QStringLiteral("мир"), QStringLiteral("Смотри") },
        { "from the subject to the sender", QStringLiteral("текст"), QStringLiteral("Анна") },
        { "over a line break", QStringLiteral("сегодня"), QStringLiteral("Вторая") },
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Both ends are found by the first occurrence of their text, and the end lies just past
        // it. With "мир" at 30 and "Смотри" at 35 the range is 30 to 41, eleven characters. A
        // start text that is missing gives -1 and stops the row at the check below.
        const int start = static_cast<int>(all.indexOf(row.from));
        const int end = static_cast<int>(all.indexOf(row.to)) + static_cast<int>(row.to.size());
        ASSERT_GE(start, 0);
        ASSERT_GT(end, start);
        // Emptied for each row, so that back() below belongs to this selection. Setting it may
        // announce more than one step; what counts is that the last event carries the final range.
        announced.clear();
        text->setSelection(0, start, end);
        EXPECT_EQ(Cp1251ToQString(view.GetSelectedText()), all.mid(start, end - start));
        int s = 0;
        int e = 0;
        ASSERT_EQ(text->selectionCount(), 1);
        text->selection(0, &s, &e);
        EXPECT_EQ(s, start);
        EXPECT_EQ(e, end);
        // The caret stands at the end of the selection, whichever items or lines the range
        // crosses.
        EXPECT_EQ(text->cursorPosition(), end);
        ASSERT_FALSE(announced.empty());
        EXPECT_EQ(announced.back(), std::make_pair(start, end));
    }
    // Ctrl+A is announced as the whole text.
    announced.clear();
    QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
    ASSERT_FALSE(announced.empty());
    EXPECT_EQ(announced.back(), std::make_pair(0, static_cast<int>(all.size())));
    // Tab to the first link: the caret moves to its start, told as a caret
    // move; the selection stays.
    carets.clear();
    // The first two Tabs stop at the two attachment lines and the third reaches the web address.
    // Each stop may move the caret, so the last recorded position is the one compared with the
    // link's offset.
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(&view, Qt::Key_Tab);
    const int link = static_cast<int>(all.indexOf(QStringLiteral("www.example.ru")));
    ASSERT_FALSE(carets.empty());
    EXPECT_EQ(carets.back(), link);
    EXPECT_FALSE(view.SelectionEmpty());
    // The message composed again is a new text.
    textUpdates = 0;
    // Loading again must announce exactly one text update, however many pieces the text is
    // composed from. The interface fetched before the reload is read again afterwards, so it has
    // to follow the view's new content and not hold on to the old items.
    form->LoadMessage();
    EXPECT_EQ(textUpdates, 1);
    EXPECT_EQ(text->text(0, text->characterCount()), all);
    SetAnnouncer(previous);
}

TEST(AccessibleView, ItemChildrenPressLikeADoubleClick)
{
    const struct {
        const char *name;
        t_itemkind kind;
        QAccessible::Role role;
        QString childName;
    } rows[] = {
        { "attachment line", ikAttachment, QAccessible::Button, QStringLiteral("report.txt") },
        { "web address", ikUrl, QAccessible::Link, QStringLiteral("www.example.ru") },
        { "mail address", ikMail, QAccessible::Link, QStringLiteral("desk@example.org") },
        { "picture", ikPicture, QAccessible::Graphic, QStringLiteral("image.bmp") },
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // A new form for each row keeps the clicked item and any selection of one row out of the
        // next.
        auto form = ShowForm();
        TTextEdit &view = *form->TextEdit1;
        std::vector<std::string> byMouse;
        {
            // The inner scope ends this record before a second one is made for the accessible
            // action, so neither sees the other's commands. The calls are copied out because the
            // record does not outlive the scope.
            const t_commandrecord record;
            const std::optional<QPoint> at = quillet::test::ItemCentre(view, row.kind);
            ASSERT_TRUE(at.has_value());
            QTest::mouseDClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, *at);
            byMouse = record.Calls();
        }
        ASSERT_EQ(byMouse.size(), 1u);
        QAccessibleInterface *iface = ViewInterface(*form);
        QAccessibleInterface *child = nullptr;
        // There is no break, so the last child with the name is kept. That matters for image.bmp,
        // which names an attachment line and also a picture further down the document; the picture
        // row expects the Graphic role and so needs the later one.
        for (int i = 0; i < iface->childCount(); ++i)
            if (iface->child(i)->text(QAccessible::Name) == row.childName)
                child = iface->child(i);
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(child->role(), row.role);
        EXPECT_EQ(child->parent(), iface);
        EXPECT_FALSE(child->rect().isEmpty());
        // Both rect() and childAt() use screen coordinates, so the centre of the child's rectangle
        // must lead back to the same child.
        EXPECT_EQ(iface->childAt(child->rect().center().x(), child->rect().center().y()), child);
        ASSERT_NE(child->actionInterface(), nullptr);
        const t_commandrecord record;
        // The press must cause the very command the double click caused, with the same argument,
        // since the two call lists are compared whole.
        child->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        EXPECT_EQ(record.Calls(), byMouse);
    }
}

TEST(ItemKeyboard, TabAndShiftTabMoveTheFrameThroughTheItemsInDocumentOrderAndWrap)
{
    auto form = ShowForm();
    TTextEdit &view = *form->TextEdit1;
    t_itemnavigator *navigator = t_itemnavigator::Of(&view);
    ASSERT_NE(navigator, nullptr);
    const std::vector<std::string> order = { "attachment report.txt", "attachment image.bmp",
        "url www.example.ru", "mail desk@example.org", "picture 3" };
    // The second round starts with the frame on the last item, so its first Tab proves the wrap to
    // the first attachment line. After ten Tabs the frame is on the picture, which is where the
    // backward steps below begin.
    for (std::size_t round = 0; round < 2; ++round) {
        for (const std::string &expected : order) {
            QTest::keyClick(&view, Qt::Key_Tab);
            EXPECT_EQ(Describe(navigator->Focused()), expected) << "round " << round;
            // The frame is on the screen round the item, its hint below it.
            const QWidget *frame = nullptr;
            // The frame has no accessor, so it is looked for as a visible child widget of the
            // viewport. Another visible child there could be taken for it, because the last one
            // found is kept.
            for (const QWidget *w : view.viewport()->findChildren<QWidget *>())
                if (w->isVisible())
                    frame = w;
            ASSERT_NE(frame, nullptr);
            EXPECT_TRUE(frame->geometry().contains(navigator->FocusRect()));
            // The item has to be scrolled into view at least in part; a tall picture need not fit
            // whole.
            EXPECT_TRUE(
                QRect(QPoint(0, 0), view.viewport()->size()).intersects(navigator->FocusRect()));
            ASSERT_NE(VisibleHint(), nullptr);
            EXPECT_GE(VisibleHint()->geometry().top(),
                view.viewport()->mapToGlobal(navigator->FocusRect().bottomLeft()).y());
        }
    }
    // Qt reports Shift+Tab as Key_Backtab on common platforms, but Key_Tab with Shift can arrive
    // as well. Both must step backwards: from the picture to the mail address, then to the web
    // address.
    QTest::keyClick(&view, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(Describe(navigator->Focused()), "mail desk@example.org");
    QTest::keyClick(&view, Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(Describe(navigator->Focused()), "url www.example.ru");
    // The arrows still scroll, and a click takes the frame away.
    QTest::keyClick(&view, Qt::Key_Down);
    EXPECT_EQ(Describe(navigator->Focused()), "url www.example.ru");
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(navigator->Focused(), nullptr);
}

TEST(ItemKeyboard, EnterDoesWhatADoubleClickDoesOnEachItem)
{
    const std::vector<std::string> calls = { "save report.txt", "save image.bmp",
        "open http://www.example.ru", "open mailto:desk@example.org?subject=Re:%20",
        "save image.bmp" };
    for (std::size_t i = 0; i < calls.size(); ++i) {
        SCOPED_TRACE(calls[i]);
        auto form = ShowForm();
        TTextEdit &view = *form->TextEdit1;
        for (std::size_t tab = 0; tab <= i; ++tab)
            QTest::keyClick(&view, Qt::Key_Tab);
        // Made after the Tabs, so the comparison covers Enter alone.
        const t_commandrecord record;
        QTest::keyClick(&view, Qt::Key_Return);
        EXPECT_EQ(record.Calls(), (std::vector<std::string> { calls[i] }));
        // Enter must also make the focused item the clicked one, so that code asking for
        // ClickedItem() finds the same item as after a mouse click.
        EXPECT_EQ(view.ClickedItem(), t_itemnavigator::Of(&view)->Focused());
    }
}

TEST(ItemKeyboard, ShiftF10AndTheMenuKeyOpenThePopupForTheFocusedItem)
{
    for (const auto &[key, modifiers] : { std::pair { Qt::Key_F10, Qt::ShiftModifier },
             std::pair { Qt::Key_Menu, Qt::NoModifier } }) {
        auto form = ShowForm();
        TTextEdit &view = *form->TextEdit1;
        QTest::keyClick(&view, Qt::Key_Tab);
        QTest::keyClick(&view, Qt::Key_Tab);
        QTest::keyClick(&view, Qt::Key_Tab);
        const t_block *focused = t_itemnavigator::Of(&view)->Focused();
        ASSERT_NE(focused, nullptr);
        // The menu has to open without blocking: keyClick would not return from a menu run in its
        // own event loop, and the checks below could not be reached.
        QTest::keyClick(&view, key, modifiers);
        QMenu *menu = view.findChild<QMenu *>();
        ASSERT_NE(menu, nullptr);
        EXPECT_TRUE(menu->isVisible());
        EXPECT_EQ(view.ClickedItem(), focused);
        // The menu opens below the item.
        EXPECT_GE(menu->geometry().top(),
            view.viewport()->mapToGlobal(t_itemnavigator::Of(&view)->FocusRect().bottomLeft()).y());
        menu->close();
    }
}

// Sends a mouse event with buttons held to the view's viewport.
void Mouse(
    TTextEdit &view, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons, QPoint at)
{
    // The button is the one that changed, so a move has Qt::NoButton there. The buttons are those
    // held after the event, which is why a press passes the left button in both places and a
    // release passes none as held. sendEvent handles the event before it returns, so callers can
    // check the effect at once.
    QMouseEvent event(type, at, view.viewport()->mapToGlobal(at), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(view.viewport(), &event);
}

TEST(AttachmentDrag, DraggingAnAttachmentLineOffersACopyOfThePartThatGoesWithTheWindow)
{
    // The record is declared outside the form's scope and outlives the last checks. The copy lies
    // in the record's Runtime() folder, so its disappearance when the form closes must be the
    // form's own doing.
    const t_commandrecord record;
    QString local;
    {
        auto form = ShowForm();
        TTextEdit &view = *form->TextEdit1;
        auto *drag = view.findChild<t_attachmentdrag *>();
        ASSERT_NE(drag, nullptr);
        std::vector<QList<QUrl>> dragged;
        // This stands in for the real drag, which would wait for the mouse and a drop target. It
        // owns the data and frees it on return, so the URLs are copied out for the checks.
        drag->RunDrag = [&dragged](std::unique_ptr<QMimeData> data) {
            EXPECT_TRUE(data->hasFormat(QStringLiteral("text/uri-list")));
            dragged.push_back(data->urls());
        };
        const std::optional<QPoint> at =
            quillet::test::ItemCentre(view, ikAttachment, "report.txt");
        ASSERT_TRUE(at.has_value());
        Mouse(view, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, *at);
        // A shake of one pixel with the button down must stay a click; a move of 30 pixels must
        // start the drag. The release that follows must not add a second one.
        Mouse(view, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, *at + QPoint(1, 0));
        EXPECT_TRUE(dragged.empty()) << "not yet a drag";
        Mouse(view, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, *at + QPoint(30, 0));
        Mouse(view, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, *at + QPoint(30, 0));
        ASSERT_EQ(dragged.size(), 1u);
        ASSERT_EQ(dragged[0].size(), 1);
        const QUrl url = dragged[0][0];
        EXPECT_EQ(url.scheme(), QStringLiteral("file"));
        local = url.toLocalFile();
        EXPECT_EQ(QFileInfo(local).fileName(), QStringLiteral("report.txt"));
        EXPECT_TRUE(local.startsWith(record.Runtime() + QLatin1Char('/'))) << local.toStdString();
        // The file has to be complete by the time its URL is offered, since a drop target may read
        // it straight away.
        EXPECT_EQ(quillet::test::ReadAll(local.toStdString()), "Report body\n");
        // No selection was made by the drag.
        EXPECT_TRUE(view.SelectionEmpty());
        // A picture drags the same way.
        const std::optional<QPoint> picture = quillet::test::ItemCentre(view, ikPicture);
        ASSERT_TRUE(picture.has_value());
        // No release follows here: the drag starts in the move itself, so the second entry is
        // already there.
        Mouse(view, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, *picture);
        Mouse(view, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, *picture + QPoint(0, 30));
        ASSERT_EQ(dragged.size(), 2u);
        EXPECT_EQ(QFileInfo(dragged[1][0].toLocalFile()).fileName(), QStringLiteral("image.bmp"));
    }
    EXPECT_FALSE(QFileInfo::exists(local)) << "the copy goes with the window";
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(local).path()));
}

// A folder dialog that answers with a folder, or cancels when it is empty.
class t_fakefolderdialog final : public t_folderdialogservice {
public:
    bool ChooseFolder(const std::string &title, std::string &folder) override
    {
        // The title is kept even when the answer is a cancel, so the tests can count how often the
        // user was asked. An empty Answer also leaves folder empty and returns false.
        Titles.push_back(title);
        folder = Answer;
        return !Answer.empty();
    }
    std::string Answer;
    std::vector<std::string> Titles;
};

class t_recordingsink final : public t_errorsink {
public:
    void ShowError(std::string_view, std::string_view message) override
    {
        // The view is copied into a string, because its text need not outlast the call.
        Messages.emplace_back(message);
    }
    std::vector<std::string> Messages;
};

// The files of a folder with their bytes.
std::map<std::string, std::string> FolderFiles(const QString &folder)
{
    // Names are the keys, so two folders compare equal whatever order the directory lists them in.
    // Each entry is read as a file, so the folder must hold no subfolders.
    std::map<std::string, std::string> files;
    for (const auto &entry : fs::directory_iterator(folder.toStdString()))
        files[entry.path().filename().string()] = quillet::test::ReadAll(entry.path().string());
    return files;
}

TEST(SaveAll, CtrlShiftSSavesWhatSaveAttachmentsSavesAndTellsHowMany)
{
    const std::string messages[] = { kFixture, QUILLET_TEST_DATA "/commands/commands.eml" };
    for (const std::string &message : messages) {
        SCOPED_TRACE(message);
        // The command-line program saves the same message to a second folder, and its result is
        // the expected one for the window. No list of names has to be kept here for either
        // message.
        QTemporaryDir byWindow;
        QTemporaryDir byCat;
        // A name taken already stays as it is in both.
        for (const QTemporaryDir *dir : { &byWindow, &byCat }) {
            QFile taken(dir->filePath(QStringLiteral("report.txt")));
            ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
            // The file object goes out of scope at the end of each pass, which flushes and closes
            // it before either program looks at the folder.
            taken.write("mine");
        }
        QProcess cat;
        cat.start(QStringLiteral(QUILLET_BINARY_DIR "/quillet-cat"),
            { QStringLiteral("--save-attachments"), byCat.path(),
                QString::fromStdString(message) });
        ASSERT_TRUE(cat.waitForFinished(20000));

        auto form = ShowForm(message);
        t_fakefolderdialog folders;
        folders.Answer = byWindow.path().toStdString();
        // The slot refers to the fake, so the fake is declared first and is destroyed after the
        // scope.
        const t_servicescope folderScope(FolderDialogSlot, folders);
        t_recordingsink sink;
        const t_servicescope sinkScope(ErrorSinkSlot, sink);
        QTest::keyClick(form.get(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        ASSERT_EQ(folders.Titles.size(), 1u);
        EXPECT_EQ(folders.Titles[0], SaveAllCaption());
        EXPECT_TRUE(sink.Messages.empty());
        const auto saved = FolderFiles(byWindow.path());
        EXPECT_EQ(saved, FolderFiles(byCat.path()));
        EXPECT_EQ(saved.at("report.txt"), "mine");
        EXPECT_EQ(saved.at("report[1].txt"), "Report body\n");
        // One file, the report.txt written beforehand, was not saved by this command and is taken
        // off the count. With report.txt, report[1].txt and image.bmp in the folder the note must
        // tell of two.
        EXPECT_EQ(form->InfoX1->Note(),
            Cp1251ToQString(SavedCountText(static_cast<int>(saved.size()) - 1)));
    }
}

TEST(SaveAll, ACancelledDialogSavesNothingAndAFailureNamesTheFile)
{
    auto form = ShowForm();
    t_fakefolderdialog folders;
    const t_servicescope folderScope(FolderDialogSlot, folders);
    t_recordingsink sink;
    const t_servicescope sinkScope(ErrorSinkSlot, sink);
    // Answer is still empty, so the dialog cancels. The note stays empty then, unlike the failure
    // below, where a count of zero is shown.
    form->Commands().SaveAllAttachments();
    EXPECT_EQ(folders.Titles.size(), 1u);
    EXPECT_TRUE(form->InfoX1->Note().isEmpty());

    // A folder that is not there: one box naming it, and none saved.
    QTemporaryDir dir;
    folders.Answer = dir.filePath(QStringLiteral("gone")).toStdString();
    form->Commands().SaveAllAttachments();
    ASSERT_EQ(sink.Messages.size(), 1u);
    // The folder is held in UTF-8 while the message is in code page 1251, so the path is converted
    // before it is searched for.
    EXPECT_NE(sink.Messages[0].find(Utf8ToCp1251(folders.Answer)), std::string::npos)
        << sink.Messages[0];
    EXPECT_EQ(form->InfoX1->Note(), Cp1251ToQString(SavedCountText(0)));
}

} // namespace

namespace {

// A raster of black and white squares of cell pixels in turn.
t_raster Checkerboard(int size, int cell)
{
    // Pixels go in row by row from the top, all opaque. A square is black when its column and row
    // numbers add up to an even number: with cells of 20, pixel (25, 5) has 1 + 0 and is white,
    // and (25, 25) has 1 + 1 and is black. cell must not be 0.
    t_raster r;
    r.Width = size;
    r.Height = size;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            r.Pixels.push_back((x / cell + y / cell) % 2 == 0 ? 0xFF000000u : 0xFFFFFFFFu);
    return r;
}

// The share of the pixels in area (device pixels of image) that are black or
// white still: a checkerboard drawn pixel for pixel has no others, one
// enlarged from a smaller copy blurs its edges into greys.
double PureShare(const QImage &image, const QRect &area)
{
    // QRect's bottom() and right() are the last row and column inside, hence the <= in both loops.
    // The area must lie within the image. A grey of 30 still counts as black and 128 as neither.
    // An empty area gives 0, so it fails a minimum share instead of dividing by zero.
    int pure = 0;
    int total = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const int v = qGray(image.pixel(x, y));
            ++total;
            if (v < 40 || v > 215)
                ++pure;
        }
    return total == 0 ? 0 : static_cast<double>(pure) / total;
}

} // namespace

// The case runs in a child of this program with QT_SCALE_FACTOR=2, which
// Qt reads only when the application starts.
TEST(Scale, AtRatioTwoIconsAndPicturesKeepTwiceThePixels)
{
    // The first run only starts the child and judges it by its exit code. The variable set for the
    // child keeps it from starting another. The filter spells out this test's own name, so the two
    // must be renamed together.
    if (!qEnvironmentVariableIsSet("QUILLET_SCALE_CHILD")) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
        env.insert(QStringLiteral("QUILLET_SCALE_CHILD"), QStringLiteral("1"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
            { QStringLiteral(
                "--gtest_filter=Scale.AtRatioTwoIconsAndPicturesKeepTwiceThePixels") });
        ASSERT_TRUE(child.waitForFinished(60000));
        EXPECT_EQ(child.exitCode(), 0) << child.readAll().toStdString();
        return;
    }
    TTextEdit view;
    view.resize(300, 200);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    // The numbers below hold at a ratio of 2 alone, so the test stops here if the widget or the
    // view's own value differs.
    ASSERT_EQ(view.devicePixelRatioF(), 2.0);
    ASSERT_EQ(view.DevicePixelRatio(), 2.0);

    // An icon of 32 device pixels shown 16 pixels high, and a picture of
    // 1000 pixels shown 50 high: their copies keep what the screen shows.
    TIconEx icon;
    // Squares of one pixel are the hardest case: a copy reduced to 16 pixels would average
    // neighbouring black and white into grey, and enlarging it could not bring them back.
    icon.SetIconHandle(std::make_unique<t_iconhandle>(MakeIconHandle(Checkerboard(32, 1))));
    view.AddPicture(0, 10, icon, 16);
    // LastItem() is read right after each AddPicture, since the next call changes it. The item's
    // address must stay valid while more items are added.
    const t_block *iconItem = view.LastItem();
    t_bitmappicture large;
    // At 50 logical pixels the screen shows 100 device pixels, a tenth of 1000, so squares of 20
    // become squares of exactly 2 and their edges fall on whole pixels.
    large.LoadFromBytes(quillet::test::MakeBmp({ "rgb", 40, 24, 0 }, Checkerboard(1000, 20)));
    view.AddPicture(0, 10, large, 50);
    const t_block *pictureItem = view.LastItem();
    // The place in logical pixels is the one at ratio 1.
    EXPECT_EQ(view.ToClient(iconItem->ItemRect).Height(), 16);
    EXPECT_EQ(view.ToClient(pictureItem->ItemRect).Height(), 50);
    ASSERT_NE(iconItem->Picture, nullptr);
    EXPECT_EQ(iconItem->Picture->Raster().Height, 32);
    ASSERT_NE(pictureItem->Picture, nullptr);
    // The kept copy has 50 * 2 pixels, not the 1000 of the source: enough for the screen and no
    // more.
    EXPECT_EQ(pictureItem->Picture->Raster().Height, 100);

    // Grabbed at the ratio, both show their checkerboards pixel for pixel.
    const QPixmap grab = view.viewport()->grab();
    EXPECT_EQ(grab.devicePixelRatio(), 2.0);
    const QImage image = grab.toImage();
    EXPECT_EQ(image.width(), 2 * view.viewport()->width());
    for (const t_block *item : { iconItem, pictureItem }) {
        const t_rect r = view.ToClient(item->ItemRect);
        // The item's place is in logical pixels and the image in device pixels, so position and
        // size are both doubled: a 16 by 16 item at (10, 4) covers 32 by 32 pixels from (20, 8).
        const QRect device(2 * r.Left, 2 * r.Top, 2 * r.Width(), 2 * r.Height());
        EXPECT_GT(PureShare(image, device), 0.95) << "item at " << r.Top;
    }
    if (const char *dir = std::getenv("QUILLET_GRAB_DIR"))
        image.save(QString::fromLocal8Bit(dir) + QStringLiteral("/scale2_view.png"));

    // The desktop's type icons come from the theme at the device size.
    t_freedesktop desktop;
    const t_servicescope desktopScope(DesktopSlot, desktop);
    const auto pdf = FileTypeIcon(".pdf");
    ASSERT_NE(pdf, nullptr);
    // The height is counted in device pixels, the same 32 that the icon above needs for 16 logical
    // pixels at this ratio.
    EXPECT_EQ(pdf->Color.Height, 32);
}
