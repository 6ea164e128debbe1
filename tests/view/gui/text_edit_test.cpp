// TTextEdit driven as a user drives it: keys, wheel, mouse and the popup
// menu through Qt events, the result read back from the control, the
// clipboard and grabbed pictures.

#include "app/message_view.h"
#include "platform/cp1251.h"
#include "platform/desktop_values.h"
#include "platform/font_record.h"
#include "platform/gui/message_boxes.h"
#include "platform/qt/font_substitutes.h"
#include "view/gui/text_edit.h"
#include "visual/gui/form_font.h"
#include "visual/gui/info_x.h"
#include "visual/gui/themes_x.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QScrollBar>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <QWheelEvent>

#include <cstdlib>
#include <memory>
#include <string>

using namespace quillet;

namespace {

// A shown view, 400 x 300 pixels of client area (no border, a vertical bar
// only where needed), holding lines "line 1", "line 2"...
class TextEditTest : public ::testing::Test {
protected:
    // The view is built anew for each test, so a zoom, lock or memory budget changed by one test
    // does not reach the next. A failed ASSERT in here makes Google Test skip the test body.
    void SetUp() override
    {
        m_edit = std::make_unique<TTextEdit>();
        m_edit->BorderStyle = 0;
        m_edit->ScrollBars = 2;
        // BorderStyle and ScrollBars are plain fields until this call applies them. With no frame,
        // the 400 x 300 given to resize is also the client area as long as no bar shows.
        m_edit->UpdateWindowStyle();
        ConfigureMessageView(*m_edit);
        m_edit->resize(400, 300);
        m_edit->show();
        // Waits until the window system really shows the widget; layout and painting before that
        // may not be final, and the tests compare exact pixels.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_edit.get()));
        m_edit->Clear();
    }

    void AddLines(int count, const std::string &extra = {})
    {
        std::string text;
        for (int i = 1; i <= count; ++i)
            text += "line " + std::to_string(i) + "\r\n";
        text += extra;
        m_edit->AddLines(0, 0, text, 0, false);
        // Delivers the events still waiting in the queue, so that the tests read a settled
        // control.
        QCoreApplication::processEvents();
    }

    QWidget *Viewport() { return m_edit->viewport(); }

    // Takes a plain int so that test tables can hold the key codes as numbers. The press and
    // release go to the control itself, whereas wheel and mouse events below go to its viewport.
    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(m_edit.get(), static_cast<Qt::Key>(key), modifiers);
    }

    // Qt counts 120 units to a wheel notch; a negative delta is a turn towards the user, which
    // scrolls down.
    void Wheel(int delta) { Wheel(QPoint(0, delta)); }
    void Wheel(QPoint angle, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        const QPointF at(50, 50);
        // The empty QPoint is the pixel delta, so the control has just the angle delta to work
        // from. sendEvent returns after the event is handled, and the result can be read at once.
        QWheelEvent e(at, Viewport()->mapToGlobal(at), QPoint(), angle, Qt::NoButton, modifiers,
            Qt::NoScrollPhase, false);
        QApplication::sendEvent(Viewport(), &e);
    }

    // In Qt, button is the one that caused the event and buttons are those held after it. A drag
    // therefore goes: press with Left and Left, move with NoButton and Left, release with Left and
    // NoButton.
    void Mouse(QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons, QPoint at,
        Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QMouseEvent e(
            type, QPointF(at), Viewport()->mapToGlobal(QPointF(at)), button, buttons, modifiers);
        QApplication::sendEvent(Viewport(), &e);
    }

    std::unique_ptr<TTextEdit> m_edit;
};

TEST_F(TextEditTest, TheClientAreaIsTheViewport)
{
    AddLines(5);
    EXPECT_EQ(m_edit->ClientSize().X, Viewport()->width());
    // The height is exact because neither a border nor a horizontal bar takes from it; the width
    // is compared with the viewport because a vertical bar may narrow it.
    EXPECT_EQ(m_edit->ClientSize().Y, 300);
    EXPECT_EQ(Viewport()->cursor().shape(), Qt::IBeamCursor);
}

TEST_F(TextEditTest, PageDownInAViewThreeHundredPixelsHighMovesTwoHundredNinety)
{
    AddLines(200);
    Key(Qt::Key_PageDown);
    // A page is the client height less 10 pixels, 300 - 10 = 290, so a strip of the old page stays
    // in sight.
    EXPECT_EQ(m_edit->ScrollY(), 290);
    EXPECT_EQ(m_edit->verticalScrollBar()->value(), 290);
    Key(Qt::Key_PageUp);
    EXPECT_EQ(m_edit->ScrollY(), 0);
}

TEST_F(TextEditTest, TheScrollBarFollowsTheExtentAndMovesTheView)
{
    AddLines(200);
    QScrollBar *bar = m_edit->verticalScrollBar();
    // The extent is kept in logical units, while the bar counts device pixels, so it has to be
    // converted first.
    const t_point total = m_edit->ViewCanvas().LogicalToDevice(
        t_point { m_edit->Blocks().ExtentWidth, m_edit->Blocks().ExtentHeight });
    EXPECT_EQ(bar->pageStep(), 300);
    // The range ends where the last page fills the view, with one pixel added to the extent. An
    // extent of 3400 pixels would give 3400 + 1 - 300 = 3101.
    EXPECT_EQ(bar->maximum(), total.Y + 1 - 300);
    // Moved by the user: the view follows the thumb.
    bar->setValue(123);
    EXPECT_EQ(m_edit->ScrollY(), 123);
    Key(Qt::Key_End);
    EXPECT_EQ(m_edit->ScrollY(), bar->maximum());
    EXPECT_EQ(bar->value(), bar->maximum());
}

TEST_F(TextEditTest, ArrowKeysStayWithTheViewAndScrollByALine)
{
    AddLines(200);
    // LineStep depends on the font in use, so the expected step is worked out from the control
    // instead of being written as a number.
    const int step = m_edit->ViewCanvas().LogicalToDeviceY(m_edit->Blocks().LineStep);
    ASSERT_GT(step, 0);
    Key(Qt::Key_Down);
    EXPECT_EQ(m_edit->ScrollY(), step);
    Key(Qt::Key_Up);
    EXPECT_EQ(m_edit->ScrollY(), 0);
}

TEST_F(TextEditTest, EachWheelNotchIsTheDesktopsLinesAndSmallDeltasAddUpToNotches)
{
    // The long last line is wider than the 400-pixel view and gives the sideways part of the test
    // room to scroll.
    AddLines(200, std::string(300, 'w'));
    const int step = m_edit->ViewCanvas().LogicalToDeviceY(m_edit->Blocks().LineStep);
    // The number of lines to a notch is a desktop setting, so it is read here and not assumed to
    // be 3.
    const int lines = QApplication::wheelScrollLines();
    struct {
        const char *name;
        std::vector<int> deltas;
        int notches; // down
    } const rows[] = {
        { "one notch towards the user", { -120 }, 1 },
        { "two notches in one event", { -240 }, 2 },
        { "touchpad steps below a notch", { -40, -40 }, 0 },
        { "touchpad steps making a notch", { -40, -40, -40 }, 1 },
        { "a notch and a half", { -180 }, 1 },
        { "a turn back starts anew", { -100, 60, 60 }, -1 },
    };
    // Every row starts two notches down, which leaves room for the row that scrolls up. With 3
    // lines a notch and a 17-pixel step the start is 2 * 3 * 17 = 102, and one notch down ends at
    // 3 * 3 * 17 = 153. In the last row the -100 is dropped when the direction changes, and 60 +
    // 60 = 120 makes one notch up; had it been kept, the sum would be 20 and nothing would move.
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        Key(Qt::Key_Home);
        for (int i = 0; i < 2 * lines; ++i)
            Key(Qt::Key_Down);
        Wheel(1); // clears what is left of the previous row...
        Wheel(-1); // ...in either direction
        ASSERT_EQ(m_edit->ScrollY(), 2 * lines * step);
        for (int d : row.deltas)
            Wheel(d);
        EXPECT_EQ(m_edit->ScrollY(), (2 + row.notches) * lines * step);
    }

    // Sideways: the horizontal wheel, and Shift with the vertical one; a
    // notch is as many character steps as it is lines downwards.
    m_edit->SetZoom(100);
    ASSERT_EQ(m_edit->ScrollX(), 0);
    Wheel(QPoint(-120, 0));
    const int sideways = m_edit->ScrollX();
    EXPECT_GT(sideways, 0);
    // Shift turns the same vertical notch sideways, so the distance from the left edge doubles;
    // the notch back at the end takes off exactly one of the two.
    Wheel(QPoint(0, -120), Qt::ShiftModifier);
    EXPECT_EQ(m_edit->ScrollX(), 2 * sideways);
    Wheel(QPoint(120, 0));
    EXPECT_EQ(m_edit->ScrollX(), sideways);
}

TEST_F(TextEditTest, CtrlWithTheWheelZoomsInTheZoomKeysSteps)
{
    AddLines(20);
    const int y = m_edit->ScrollY();
    struct {
        const char *name;
        int delta;
        int zoom;
    } const rows[] = {
        { "away from the user: in", 120, 150 },
        { "two notches at once", 240, 500 },
        { "towards the user: out", -120, 200 },
        { "half a notch: nothing yet", -60, 200 },
        { "the other half", -60, 150 },
    };
    // The rows build on each other, so their order matters. From 100 the zoom goes to 150, then
    // two steps through 200 to 500, back to 200, stays there at -60, and reaches 150 when the
    // second -60 completes the notch.
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        Wheel(QPoint(0, row.delta), Qt::ControlModifier);
        EXPECT_EQ(m_edit->Zoom(), row.zoom);
    }
    EXPECT_EQ(m_edit->ScrollY(), y);
    // With the zoom locked a full notch changes nothing, and the 150 left by the last row stays.
    m_edit->ZoomLocked = true;
    Wheel(QPoint(0, 120), Qt::ControlModifier);
    EXPECT_EQ(m_edit->Zoom(), 150);
}

TEST_F(TextEditTest, CtrlACtrlCPutsTheWholeTextOnTheClipboardAsUnicode)
{
    // The control takes its text as Windows-1251 bytes, hence the conversion; the clipboard must
    // give the same words back as Unicode.
    AddLines(2, Utf8ToCp1251("Привет, мир"));
    // A known text is put there first, so that a key that must not copy can be told from one that
    // does.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    // Nothing selected yet: Ctrl+C leaves the clipboard alone.
    Key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    Key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_FALSE(m_edit->SelectionEmpty());
    // By now everything is selected, so it is the added Shift alone that keeps this from copying.
    Key(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    Key(Qt::Key_C, Qt::ControlModifier);
    // The CR LF pairs of the text arrive as single LFs, and the last line gets no line end because
    // it had none.
    EXPECT_EQ(
        QGuiApplication::clipboard()->text(), QString::fromUtf8("line 1\nline 2\nПривет, мир"));
}

TEST_F(TextEditTest, OnlyUnshiftedPlusAndMinusKeysAndTheKeypadZoom)
{
    AddLines(20);
    struct {
        const char *name;
        int key;
        Qt::KeyboardModifiers modifiers;
        int zoom;
    } const rows[] = {
        { "'+' typed with Shift on '='", Qt::Key_Plus, Qt::ShiftModifier, 100 },
        { "'=' key", Qt::Key_Equal, Qt::NoModifier, 150 },
        { "keypad plus", Qt::Key_Plus, Qt::KeypadModifier, 150 },
        { "keypad minus", Qt::Key_Minus, Qt::KeypadModifier, 75 },
        { "'-' key", Qt::Key_Minus, Qt::NoModifier, 75 },
        { "'_' typed with Shift on '-'", Qt::Key_Underscore, Qt::ShiftModifier, 100 },
        { "Ctrl with keypad plus", Qt::Key_Plus, Qt::KeypadModifier | Qt::ControlModifier, 100 },
        { "'*' typed with Shift on '8'", Qt::Key_Asterisk, Qt::ShiftModifier, 100 },
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Unlike the Ctrl and wheel rows, each key here starts from 100, so one step gives 150 or
        // 75 and an ignored key leaves 100.
        m_edit->SetZoom(100);
        Key(row.key, row.modifiers);
        EXPECT_EQ(m_edit->Zoom(), row.zoom);
    }
    // Starts from 500 because a return to 100 would not show if the zoom were 100 already.
    m_edit->SetZoom(500);
    Key(Qt::Key_Asterisk, Qt::KeypadModifier);
    EXPECT_EQ(m_edit->Zoom(), 100);
}

TEST_F(TextEditTest, ADragBelowTheViewScrollsAndExtendsTheSelection)
{
    AddLines(200);
    Mouse(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, QPoint(25, 15));
    EXPECT_TRUE(m_edit->SelectionEmpty());
    // Lies 20 pixels under the viewport's bottom edge, as when the mouse is dragged out of the
    // window with the button held.
    const int below = Viewport()->height() + 20;
    Mouse(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, QPoint(60, below));
    const int first = m_edit->ScrollY();
    EXPECT_GT(first, 0);
    Mouse(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, QPoint(60, below));
    EXPECT_GT(m_edit->ScrollY(), first); // one line per move message
    EXPECT_FALSE(m_edit->SelectionEmpty());
    const std::string selected = m_edit->GetSelectedText();
    EXPECT_NE(selected.find("line 1"), std::string::npos);
    // Down to below the view's last line, whatever the font's line height.
    const int step = m_edit->ViewCanvas().LogicalToDeviceY(m_edit->Blocks().LineStep);
    ASSERT_GT(step, 0);
    const std::string last = "line " + std::to_string(Viewport()->height() / step - 1) + "\r\n";
    EXPECT_NE(selected.find(last), std::string::npos) << last;

    // The finished selection is also the primary selection where there is one.
    QClipboard *clipboard = QGuiApplication::clipboard();
    Mouse(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, QPoint(60, below));
    // Platforms such as Windows have no primary selection, and the check is left out there.
    if (clipboard->supportsSelection()) {
        // GetSelectedText gives Windows-1251 with CR LF, so both the encoding and the line ends
        // are changed before comparing with the clipboard.
        std::string lf = Cp1251ToUtf8(selected);
        std::erase(lf, '\r'); // the lines end in LF alone there too
        EXPECT_EQ(clipboard->text(QClipboard::Selection).toStdString(), lf);
    }
}

TEST_F(TextEditTest, ARightPressSetsTheClickedItemAndLeavesTheSelection)
{
    AddLines(10);
    // Selecting everything first gives the presses a selection they could lose; the anchor and
    // caret points are its two ends and must not move.
    m_edit->SelectAll();
    const t_point anchor = m_edit->Blocks().AnchorPoint;
    const t_point caret = m_edit->Blocks().CaretPoint;
    EXPECT_EQ(m_edit->ClickedItem(), nullptr);
    const QPoint onText(30, 10 + 5);
    Mouse(QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, onText);
    ASSERT_NE(m_edit->ClickedItem(), nullptr);
    EXPECT_EQ(m_edit->ClickedItem()->Text, "line 1");
    EXPECT_EQ(m_edit->Blocks().AnchorPoint, anchor);
    EXPECT_EQ(m_edit->Blocks().CaretPoint, caret);
    Mouse(QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton, onText);
    // Shift with the left button leaves the selection alone too.
    Mouse(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, onText, Qt::ShiftModifier);
    EXPECT_EQ(m_edit->Blocks().AnchorPoint, anchor);
    Mouse(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, onText, Qt::ShiftModifier);
}

TEST_F(TextEditTest, ADoubleClickSetsTheClickedItemBeforeOnDblClick)
{
    AddLines(10);
    std::string clicked;
    m_edit->OnDblClick = [&clicked](t_textcontrol &c) {
        // The item is read inside the handler, so it must be set before the handler runs. "none"
        // would mean that the handler ran without an item, an empty string that it never ran.
        clicked = c.ClickedItem() ? c.ClickedItem()->Text : "none";
    };
    // On the second line, whatever the font's line height.
    const t_rect second = m_edit->ViewCanvas().LogicalToDevice(m_edit->Blocks().Item(1).ItemRect);
    QTest::mouseDClick(
        Viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(30, (second.Top + second.Bottom) / 2));
    EXPECT_EQ(clicked, "line 2");
}

TEST_F(TextEditTest, TheOwnPopupItemsShowTheirShortcutsRightAligned)
{
    AddLines(3);
    // The flag is global and decides the language of the menu texts. It is set before the menu is
    // prepared and put back to false at the end, because later tests share it.
    RussianUI = false;
    QMenu &menu = m_edit->PreparePopupMenu();
    const QList<QAction *> actions = menu.actions();
    // Must be an ASSERT, as the loop and the checks below index the list up to 6.
    ASSERT_EQ(actions.size(), 7);
    // QMenu shows what follows a tab in the shortcut column at the right.
    const char *texts[] = { "Copy\tCtrl+C", "Zoom in\t+", "Zoom out\t-", "Zoom 100%\t*",
        "Print\tCtrl+P", "", "Select all\tCtrl+A" };
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(actions[i]->text().toStdString(), texts[i]);
    }
    EXPECT_TRUE(actions[5]->isSeparator());
    EXPECT_FALSE(actions[0]->isEnabled()); // nothing selected
    actions[6]->trigger();
    EXPECT_FALSE(m_edit->SelectionEmpty());
    // The menu is prepared again after the selection changed, since that is when the Copy item's
    // state is brought up to date.
    EXPECT_TRUE(m_edit->PreparePopupMenu().actions()[0]->isEnabled());

    RussianUI = true;
    EXPECT_EQ(
        m_edit->PreparePopupMenu().actions()[0]->text(), QString::fromUtf8("Копировать\tCtrl+C"));
    RussianUI = false;
}

TEST_F(TextEditTest, ScrollingMovesThePixelsOnTheScreen)
{
    AddLines(200);
    const int step = m_edit->ViewCanvas().LogicalToDeviceY(m_edit->Blocks().LineStep);
    const QImage before = Viewport()->grab().toImage();
    Key(Qt::Key_Down);
    QCoreApplication::processEvents();
    const QImage after = Viewport()->grab().toImage();
    // What was one line lower is now at the top.
    const int w = 120;
    // Compares 100 rows from the top with the 100 rows that began one line step lower before the
    // key, so text moved by even a pixel too many or too few fails.
    EXPECT_EQ(after.copy(0, 0, w, 100), before.copy(0, step, w, 100));
}

TEST_F(TextEditTest, ThePaintedViewShowsItsTextOnTheBackground)
{
    AddLines(3);
    const QImage image = Viewport()->grab().toImage();
    int dark = 0;
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 120; ++x)
            if (qGray(image.pixel(x, y)) < 100)
                ++dark;
    // The top left corner holds the three lines. Counting dark pixels rather than comparing a
    // picture keeps the test independent of the font.
    EXPECT_GT(dark, 20);
    // The mask drops the alpha byte. The pixel lies near the bottom right corner, far from the
    // short lines, and must be plain white.
    EXPECT_EQ(image.pixel(image.width() - 20, image.height() - 5) & 0xFFFFFF, 0xFFFFFFu);
}

// A body past the budget ends in the window with the notice line: red on
// light yellow, like the other notices, below the last line shown.
TEST_F(TextEditTest, ABodyPastTheBudgetEndsWithTheNoticeLine)
{
    std::string message = "Subject: long\r\nContent-Type: text/plain\r\n\r\n";
    for (int i = 1; i <= 5000; ++i)
        message += "line " + std::to_string(i) + "\r\n";
    // This is 128 * 1024 = 131072 bytes. The body's text alone is 53893 bytes, so the budget has
    // to count more than the characters for the notice to appear; changing either number can make
    // the test miss its case.
    m_edit->MemoryBudget = std::size_t(128) << 10;
    t_messageview composed;
    composed.LookUpBrowser = false;
    composed.LoadMessageFromBytes(*m_edit, message);
    // Scrolls to the end, where the notice is; the picture grabbed below covers just the visible
    // part.
    m_edit->KeyDown(vkEnd, ssNone);
    QCoreApplication::processEvents();
    const QImage image = Viewport()->grab().toImage();
    if (const char *dir = std::getenv("QUILLET_GRAB_DIR"))
        image.save(QString::fromLocal8Bit(dir) + QStringLiteral("/notice.png"));
    // kNoticeBackground and kNoticeColor as pixels.
    int background = 0;
    int text = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y) & 0xFFFFFF;
            // The background is a flat fill and is matched exactly, while the text is matched by
            // ranges because smoothed letter edges blend into the yellow. Each comparison adds 1
            // or 0.
            background += p == 0xFFFFBBu;
            text += qRed(p) > 150 && qGreen(p) < 100 && qBlue(p) < 100;
        }
    EXPECT_GT(background, 200);
    EXPECT_GT(text, 20);
    EXPECT_EQ(std::string(m_edit->LastItem()->Text), kNoticeTooLongEn);
}

TEST_F(TextEditTest, ResizingKeepsThePositionWithinTheDocument)
{
    AddLines(40);
    Key(Qt::Key_End);
    const int bottom = m_edit->ScrollY();
    ASSERT_GT(bottom, 0);
    m_edit->resize(400, 500);
    QCoreApplication::processEvents();
    // The view grows by 200 pixels, so the last possible position moves up by as much: 381 would
    // become 181. It stops at 0 if the whole document fits.
    EXPECT_EQ(m_edit->ScrollY(), std::max(0, bottom - 200));
    EXPECT_EQ(m_edit->verticalScrollBar()->value(), m_edit->ScrollY());
}

TEST_F(TextEditTest, BorderStyleAndCtl3DChooseTheFrame)
{
    struct {
        const char *name;
        int borderStyle;
        bool ctl3D;
        int frameWidth;
        int shadow;
    } const rows[] = {
        { "no border", 0, true, 0, QFrame::Plain },
        { "plain line", 1, false, 1, QFrame::Plain },
        { "sunken edge", 1, true, 2, QFrame::Sunken },
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        m_edit->BorderStyle = row.borderStyle;
        m_edit->Ctl3D = row.ctl3D;
        m_edit->UpdateWindowStyle();
        EXPECT_EQ(m_edit->frameWidth(), row.frameWidth);
        // Without a frame its shadow has no meaning and is not compared.
        if (row.frameWidth > 0) {
            EXPECT_EQ(m_edit->frameShadow(), row.shadow);
        }
        // Viewport, both frame edges and a visible bar must add up to the widget's 400 pixels.
        // With the sunken edge and no bar the viewport is 396 wide.
        EXPECT_EQ(Viewport()->width() + 2 * row.frameWidth
                + (m_edit->verticalScrollBar()->isVisible() ? m_edit->verticalScrollBar()->width()
                                                            : 0),
            400);
        m_edit->grab(); // paints the frame, themed or not
    }
}

// Themes, status bar and form fonts ----------------------------------------------

TEST(Themes, VisualStylesFollowTheApplicationsStyle)
{
    TThemeServices &themes = SharedThemeServices();
    // The name is copied now because setStyle deletes the style object it replaces; the style is
    // made again from this name at the end.
    const QString before = QApplication::style()->name();
    int notices = 0;
    themes.OnThemeChange = [&notices] { ++notices; };
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Windows")));
    EXPECT_FALSE(VisualStylesOn(themes));
    EXPECT_GE(notices, 1);

    // Without visual styles the status bar erases in the plain window colour.
    TInfoX bar;
    bar.resize(200, 19);
    bar.SetSimpleText(QStringLiteral("/mail/a.eml"));
    const QImage plain = bar.grab().toImage();
    // The point lies to the right of the short text, where nothing but the erased background
    // should show.
    EXPECT_EQ(plain.pixel(150, 3), bar.palette().color(QPalette::Window).rgb());

    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    EXPECT_TRUE(VisualStylesOn(themes));
    // The services object is shared and outlives this test, while the handler refers to the local
    // counter. It has to be taken off before the test returns.
    themes.OnThemeChange = nullptr;
    QApplication::setStyle(QStyleFactory::create(before));
}

// Records the regions the widget is asked to paint.
class t_paintlog : public QObject {
public:
    std::vector<QRect> Regions;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            Regions.push_back(static_cast<QPaintEvent *>(event)->region().boundingRect());
        // The base class returns false, which lets the event go on to the widget, so watching does
        // not stop the painting.
        return QObject::eventFilter(watched, event);
    }
};

TEST(StatusBar, IsRepaintedWholeOnEveryResize)
{
    TInfoX bar;
    bar.SetSimpleText(QStringLiteral("/mail/a.eml"));
    bar.resize(300, 19);
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    QCoreApplication::processEvents();
    t_paintlog log;
    // Installed after the window has been shown and its events handled, so the log holds the
    // paints that follow the resize.
    bar.installEventFilter(&log);
    bar.resize(360, 19);
    QCoreApplication::processEvents();
    ASSERT_FALSE(log.Regions.empty());
    // Widening from 300 to 360 exposes a strip of 60 pixels; the last paint must cover all 360 and
    // not just that strip.
    EXPECT_EQ(log.Regions.back(), bar.rect());
}

TEST(StatusBar, ShowsItsSimpleTextInItsOwnFont)
{
    TInfoX bar;
    // MS Sans Serif, asked for by the family it is drawn with.
    EXPECT_EQ(bar.font().family(), DrawnFace(QStringLiteral("MS Sans Serif")));
    EXPECT_EQ(bar.font().pointSize(), 8);
    bar.resize(300, 19);
    const QImage empty = bar.grab().toImage();
    bar.SetSimpleText(QStringLiteral("/mail/летопись.eml"));
    EXPECT_EQ(bar.SimpleText(), QStringLiteral("/mail/летопись.eml"));
    const QImage shown = bar.grab().toImage();
    EXPECT_NE(empty, shown);
}

TEST(FormFont, NamesAndSizesFollowTheMessageFontSeparately)
{
    // MessageFont is global, so it is saved here and restored at the end. The checks are EXPECTs,
    // which do not leave the test early and skip the restoring.
    const t_fontrecord saved = MessageFont;
    MessageFont.Name = "DejaVu Serif";
    MessageFont.Size = 11;
    QWidget form;
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setPointSize(8);
    form.setFont(f);
    struct {
        const char *name;
        const char *face;
        int size; // 0: follows the form
        const char *newFace;
        int newSize;
    } const rows[] = {
        { "follows the form", nullptr, 0, "DejaVu Serif", 11 },
        { "same name and size", "MS Sans Serif", 8, "DejaVu Serif", 11 },
        { "other name, same size", "Segoe UI", 8, "Segoe UI", 11 },
        { "same name, other size", "MS Sans Serif", 13, "DejaVu Serif", 13 },
        { "other name and size", "Segoe UI", 13, "Segoe UI", 13 },
    };
    std::vector<QLabel *> labels;
    for (const auto &row : rows) {
        auto *label = new QLabel(&form);
        // A label without a face gets no font of its own and inherits the form's; the second row
        // sets the same values explicitly and must come out the same.
        if (row.face) {
            QFont lf(QString::fromUtf8(row.face));
            lf.setPointSize(row.size);
            label->setFont(lf);
        }
        labels.push_back(label);
    }
    // Name and size are each measured against the form's font from before the call, MS Sans Serif
    // 8. "Segoe UI" at 8 keeps its name but goes to 11, and "MS Sans Serif" at 13 changes its name
    // but stays at 13.
    AdaptFormFont(form);
    EXPECT_EQ(form.font().family(), QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(form.font().pointSize(), 11);
    for (std::size_t i = 0; i < labels.size(); ++i) {
        SCOPED_TRACE(rows[i].name);
        // QFont::family gives the name that was asked for, not the font found for it, so these
        // fonts need not be installed.
        EXPECT_EQ(labels[i]->font().family().toStdString(), rows[i].newFace);
        EXPECT_EQ(labels[i]->font().pointSize(), rows[i].newSize);
    }
    MessageFont = saved;
}

} // namespace
