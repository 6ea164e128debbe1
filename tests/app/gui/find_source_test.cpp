// The main window's desktop keys and additions, driven through the real
// widgets: the find bar (Ctrl+F, F3, Enter, Shift+Enter, Escape, Ctrl+C of
// the current match, "Not found"), the zoom keys with Ctrl, Escape closing
// the window, the pointing hand over links, the title, the place of a viewer
// started by a drop and the window on a small screen, and the message source
// window (Ctrl+U) with its lines, copying, zoom and find bar.

#include "app/gui/main_form.h"
#include "app/gui/source_form.h"
#include "app/startup_values.h"
#include "app/window_layout.h"
#include "platform/cp1251.h"
#include "platform/qt/qt_text.h"
#include "platform/version_text.h"
#include "view/gui/find_bar.h"
#include "view/gui/text_edit.h"
#include "visual/gui/info_x.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QTest>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace quillet;

namespace {

std::string Fixture(const char *name)
{
    return std::string(QUILLET_TEST_DATA) + "/" + name;
}

// The main window on a fixture, shown and active (window shortcuts need it).
class MainWindowKeys : public ::testing::Test {
protected:
    void Open(const char *fixture)
    {
        MessageFileName = Fixture(fixture);
        m_form = std::make_unique<TForm1>();
        m_form->show();
        m_form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_form.get()));
    }
    void SetUp() override { Open("gui/window.eml"); }

    // A key to whatever has the focus, as the keyboard sends it.
    static void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget *to = QApplication::focusWidget();
        ASSERT_NE(to, nullptr);
        QTest::keyClick(to, static_cast<Qt::Key>(key), modifiers);
    }
    static void Type(const char *utf8)
    {
        QWidget *to = QApplication::focusWidget();
        ASSERT_NE(to, nullptr);
        // Key by key with its text, as a keyboard of any layout types it.
        for (const QChar c : QString::fromUtf8(utf8)) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(to, &press);
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(to, &release);
        }
    }
    [[nodiscard]] std::string Selected() const
    {
        return Cp1251ToUtf8(m_form->TextEdit1->GetSelectedText());
    }
    [[nodiscard]] TFindBar &Bar() const { return m_form->FindBar(); }

    std::unique_ptr<TForm1> m_form;
};

TEST_F(MainWindowKeys, CtrlFOpensTheBarBetweenTheViewAndTheStatusBarAndTypingFinds)
{
    EXPECT_TRUE(Bar().isHidden());
    // The bar's contents are made when it first shows: a window that never
    // finds looks up none of their fonts and icons at its start.
    EXPECT_EQ(Bar().findChild<QLineEdit *>(), nullptr);
    Key(Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(Bar().isVisible());
    EXPECT_EQ(QApplication::focusWidget(), &Bar().Field());
    EXPECT_TRUE(Bar().Field().isClearButtonEnabled());
    for (const char *button : { "FindPrevious", "FindNext", "FindClose" }) {
        SCOPED_TRACE(button);
        const QList<QAction *> actions = Bar().actions();
        const auto action = std::find_if(actions.begin(), actions.end(),
            [&](const QAction *a) { return a->objectName() == QLatin1String(button); });
        ASSERT_NE(action, actions.end());
        EXPECT_FALSE((*action)->icon().isNull());
    }
    const QRect view = m_form->TextEdit1->geometry();
    const QRect bar = Bar().geometry();
    const QRect status = m_form->InfoX1->geometry();
    EXPECT_GE(bar.top(), view.bottom());
    EXPECT_LE(bar.bottom(), status.top());

    // "example" is in the body twice (www.example.com, info@example.com) and
    // in the sender once; typing starts at the top.
    Type("EXAMPLE");
    EXPECT_EQ(Selected(), "example");
    EXPECT_EQ(Bar().StatusText(), QStringLiteral("1 of 3"));
    const t_point first = m_form->TextEdit1->Blocks().AnchorPoint;
    EXPECT_EQ(m_form->TextEdit1->Blocks().Marks().size(), 2U);

    struct Step {
        const char *name;
        int key;
        Qt::KeyboardModifiers modifiers;
        const char *status;
    };
    const Step steps[] = {
        { "Enter", Qt::Key_Return, Qt::NoModifier, "2 of 3" },
        { "F3", Qt::Key_F3, Qt::NoModifier, "3 of 3" },
        { "Enter past the end", Qt::Key_Enter, Qt::NoModifier, "1 of 3, from the top" },
        { "Shift+Enter past the start", Qt::Key_Return, Qt::ShiftModifier,
            "3 of 3, from the bottom" },
        { "Shift+F3", Qt::Key_F3, Qt::ShiftModifier, "2 of 3" },
        { "Shift+F3 again", Qt::Key_F3, Qt::ShiftModifier, "1 of 3" },
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        Key(step.key, step.modifiers);
        EXPECT_EQ(Bar().StatusText(), QString::fromUtf8(step.status));
        EXPECT_EQ(Selected(), "example");
    }
    EXPECT_EQ(m_form->TextEdit1->Blocks().AnchorPoint, first);

    // Ctrl+C in the field, with nothing selected there, copies the match.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    Bar().Field().deselect();
    Key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("example"));

    // Escape closes the bar, takes the marks away and gives the focus back.
    Key(Qt::Key_Escape);
    EXPECT_TRUE(Bar().isHidden());
    EXPECT_TRUE(m_form->TextEdit1->Blocks().Marks().empty());
    EXPECT_EQ(QApplication::focusWidget(), m_form->TextEdit1);
    EXPECT_TRUE(m_form->isVisible());
    // F3 with the bar closed opens it again; the next Escape closes it.
    Key(Qt::Key_F3);
    EXPECT_TRUE(Bar().isVisible());
    EXPECT_EQ(m_form->TextEdit1->Blocks().Marks().size(), 2U);
    Key(Qt::Key_Escape);
    EXPECT_TRUE(Bar().isHidden());
    // With no bar open, Escape closes the window.
    Key(Qt::Key_Escape);
    EXPECT_FALSE(m_form->isVisible());
}

TEST_F(MainWindowKeys, CyrillicCaseAndALinkInsideALineAreFoundAndNothingElseSaysSo)
{
    const bool russian = RussianUI;
    Key(Qt::Key_F, Qt::ControlModifier);
    Type("ПРИВЕТ");
    EXPECT_EQ(Selected(), "Привет");
    Bar().Field().clear();
    // "See " is plain text, the address a link run of its own.
    Type("see www.EXAMPLE.com or");
    EXPECT_EQ(Selected(), "See www.example.com or");
    EXPECT_EQ(Bar().StatusText(), QStringLiteral("1 of 1"));
    Bar().Field().clear();
    Type("nowhere");
    EXPECT_EQ(Bar().StatusText(), QStringLiteral("Not found"));
    RussianUI = true;
    Bar().Field().setText(QStringLiteral("nowhere at all"));
    EXPECT_EQ(Bar().StatusText(), QString::fromUtf8("Не найдено"));
    RussianUI = russian;
}

TEST_F(MainWindowKeys, CtrlWithTheZoomKeysZoomsInTheirSteps)
{
    TTextEdit &view = *m_form->TextEdit1;
    struct Step {
        const char *name;
        int key;
        Qt::KeyboardModifiers modifiers;
        int zoom;
    };
    const Step steps[] = {
        { "Ctrl+=", Qt::Key_Equal, Qt::ControlModifier, 150 },
        { "Ctrl++", Qt::Key_Plus, Qt::ControlModifier, 200 },
        { "Ctrl+-", Qt::Key_Minus, Qt::ControlModifier, 150 },
        { "Ctrl+0", Qt::Key_0, Qt::ControlModifier, 100 },
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        Key(step.key, step.modifiers);
        EXPECT_EQ(view.Zoom(), step.zoom);
    }
    view.ZoomLocked = true;
    Key(Qt::Key_Equal, Qt::ControlModifier);
    EXPECT_EQ(view.Zoom(), 100);
}

TEST_F(MainWindowKeys, ThePointerIsAHandOverLinksAndTheAttachmentLine)
{
    TTextEdit &view = *m_form->TextEdit1;
    const t_blocks &blocks = view.Blocks();
    struct Row {
        t_itemkind kind;
        Qt::CursorShape shape;
    };
    const Row rows[] = {
        { ikUrl, Qt::PointingHandCursor },
        { ikPlain, Qt::IBeamCursor },
        { ikMail, Qt::PointingHandCursor },
        { ikAttachment, Qt::PointingHandCursor },
        { ikPlain, Qt::IBeamCursor },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(static_cast<int>(row.kind));
        const t_block *item = nullptr;
        for (std::size_t i = 0; i < blocks.Count() && !item; ++i)
            if (blocks.Item(i).ItemKind == row.kind && blocks.Item(i).BlockType == btText)
                item = &blocks.Item(i);
        ASSERT_NE(item, nullptr);
        const t_rect d = view.ViewCanvas().LogicalToDevice(item->ItemRect);
        const QPointF at(
            (d.Left + d.Right) / 2.0 - view.ScrollX(), (d.Top + d.Bottom) / 2.0 - view.ScrollY());
        QMouseEvent move(QEvent::MouseMove, at, view.viewport()->mapToGlobal(at), Qt::NoButton,
            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(view.viewport(), &move);
        EXPECT_EQ(view.viewport()->cursor().shape(), row.shape);
    }
}

TEST_F(MainWindowKeys, TheTitleNamesTheSubjectOrIsTheCaptionAlone)
{
    const QString caption = Cp1251ToQString(WindowTitleText("", ApplicationTitle()));
    EXPECT_EQ(m_form->windowTitle(), QString::fromUtf8("Проверка окна — ") + caption);
    Open("cat/no_subject_from.eml");
    EXPECT_EQ(m_form->windowTitle(), caption);
}

TEST_F(MainWindowKeys, AViewerStartedByADropGoesATitleBarLowerAndRight)
{
    const QPoint at = m_form->NewViewerPlace();
    const QPoint offset = at - m_form->frameGeometry().topLeft();
    EXPECT_GT(offset.x(), 0);
    EXPECT_EQ(offset.x(), offset.y());
    // A viewer told that place puts its window there.
    m_form.reset();
    qputenv(kWindowAtVariable, QStringLiteral("%1,%2").arg(at.x()).arg(at.y()).toLatin1());
    Open("gui/window.eml");
    qunsetenv(kWindowAtVariable);
    EXPECT_EQ(m_form->frameGeometry().topLeft(), at);
}

// Run in a process of its own under QT_SCALE_FACTOR=2 (below): the offscreen
// screen of 800 x 600 pixels is then 400 x 300 logical pixels, smaller than
// the window.
TEST(MainWindowSmallScreen, TheWindowFitsInsideTheAvailableArea)
{
    if (!qEnvironmentVariableIsSet("QUILLET_SMALL_SCREEN_RUN"))
        GTEST_SKIP() << "run by TheWindowIsSmallerOnASmallScreen";
    MessageFileName = Fixture("gui/window.eml");
    TForm1 form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    const QRect area = form.screen()->availableGeometry();
    ASSERT_LT(area.width(), TForm1::kWidth);
    EXPECT_TRUE(area.contains(form.frameGeometry())) << area.width() << "x" << area.height();
    EXPECT_EQ(form.frameGeometry().size(), area.size());
}

TEST(MainWindowSmallScreen, TheWindowIsSmallerOnASmallScreen)
{
    if (qEnvironmentVariableIsSet("QUILLET_SMALL_SCREEN_RUN"))
        GTEST_SKIP();
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
    environment.insert(QStringLiteral("QUILLET_SMALL_SCREEN_RUN"), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
        { QStringLiteral(
            "--gtest_filter=MainWindowSmallScreen.TheWindowFitsInsideTheAvailableArea") });
    ASSERT_TRUE(child.waitForFinished(60000));
    const QByteArray output = child.readAll();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

// The message source window ------------------------------------------------

class SourceWindow : public MainWindowKeys {
protected:
    void SetUp() override { Open("gui/source_lines.eml"); }

    TSourceForm &Source()
    {
        Key(Qt::Key_U, Qt::ControlModifier);
        TSourceForm *source = m_form->findChild<TSourceForm *>();
        EXPECT_NE(source, nullptr);
        source->activateWindow();
        EXPECT_TRUE(QTest::qWaitFor([source] { return QApplication::activeWindow() == source; }));
        return *source;
    }
};

TEST_F(SourceWindow, CtrlUShowsTheFileAsStoredInAFixedFont)
{
    TSourceForm &source = Source();
    EXPECT_EQ(source.windowTitle(), QStringLiteral("Source: Source lines"));
    // A title bar below and right of the main window, inside the screen.
    EXPECT_TRUE(m_form->screen()->availableGeometry().contains(source.frameGeometry()));
    EXPECT_GT(source.frameGeometry().top(), m_form->frameGeometry().top());
    EXPECT_TRUE(
        source.TextEdit->font().fixedPitch() || QFontInfo(source.TextEdit->font()).fixedPitch());
    ASSERT_TRUE(source.Complete());
    // One run a line, with the lines of the file: CR LF and LF alike, the
    // blank line a gap, the NUL and the byte 0xFF shown visibly, the TAB
    // expanded.
    const t_blocks &blocks = source.TextEdit->Blocks();
    std::vector<std::string> runs;
    for (std::size_t i = 0; i < blocks.Count(); ++i)
        runs.push_back(Cp1251ToUtf8(blocks.Item(i).Text));
    const std::vector<std::string> expected { "From: Anna <anna@example.ru>",
        "Subject: Source lines", "Content-Type: text/plain; charset=utf-8", "first   line",
        "nul^@here", "Привет <FF>", "last" };
    EXPECT_EQ(runs, expected);
    const int step = blocks.Item(1).ItemRect.Top - blocks.Item(0).ItemRect.Top;
    EXPECT_EQ(blocks.Item(3).ItemRect.Top - blocks.Item(2).ItemRect.Top, 2 * step);

    // Ctrl+A, Ctrl+C copy it; the main window's Ctrl+U raises the same window.
    Key(Qt::Key_A, Qt::ControlModifier);
    Key(Qt::Key_C, Qt::ControlModifier);
    const QString copied = QGuiApplication::clipboard()->text();
    EXPECT_TRUE(copied.contains(QStringLiteral("Content-Type: text/plain; charset=utf-8")));
    EXPECT_TRUE(copied.contains(QStringLiteral("nul^@here")));
    m_form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_form.get()));
    EXPECT_EQ(&Source(), &source);
}

TEST_F(SourceWindow, ItZoomsAndFindsAndEscapeClosesTheBarThenTheWindow)
{
    TSourceForm &source = Source();
    Key(Qt::Key_Equal, Qt::ControlModifier);
    EXPECT_EQ(source.TextEdit->Zoom(), 150);
    Key(Qt::Key_0, Qt::ControlModifier);
    EXPECT_EQ(source.TextEdit->Zoom(), 100);
    Key(Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(source.FindBar->isVisible());
    Type("content-type:");
    EXPECT_EQ(Cp1251ToUtf8(source.TextEdit->GetSelectedText()), "Content-Type:");
    EXPECT_EQ(source.FindBar->StatusText(), QStringLiteral("1 of 1"));
    Key(Qt::Key_Escape);
    EXPECT_TRUE(source.FindBar->isHidden());
    EXPECT_EQ(QApplication::focusWidget(), source.TextEdit);
    QPointer<TSourceForm> alive(&source);
    Key(Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull()); // closed and deleted; the main window stays
    EXPECT_TRUE(m_form->isVisible());
}

TEST(SourceForm, ALongFileComesInBlocksAndTheWindowAnswersMeanwhile)
{
    std::string file;
    const std::size_t lines = 5 * TSourceForm::kBlockLines + 18;
    for (std::size_t i = 0; i < lines; ++i)
        file += (i % 7 == 3 ? std::string() : "line " + std::to_string(i)) + "\r\n";
    TSourceForm source(file, "big");
    source.setAttribute(Qt::WA_DeleteOnClose, false);
    EXPECT_FALSE(source.Complete());
    const std::size_t firstBlock = source.TextEdit->Blocks().Count();
    EXPECT_GT(firstBlock, 0U);
    EXPECT_LE(firstBlock, TSourceForm::kBlockLines);
    source.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&source));
    for (int i = 0; i < 1000 && !source.Complete(); ++i)
        QCoreApplication::processEvents();
    ASSERT_TRUE(source.Complete());
    // Every non-blank line, each a line step below the previous one, blank
    // lines held back at a block's end included.
    const t_blocks &blocks = source.TextEdit->Blocks();
    ASSERT_EQ(blocks.Count(), lines - (lines + 3) / 7);
    const t_block &last = blocks.Item(blocks.Count() - 1);
    EXPECT_EQ(last.Text, "line " + std::to_string(lines - 1));
    const int step = blocks.Item(1).ItemRect.Top - blocks.Item(0).ItemRect.Top;
    EXPECT_EQ(last.ItemRect.Top - blocks.Item(0).ItemRect.Top, static_cast<int>(lines - 1) * step);
}

} // namespace
