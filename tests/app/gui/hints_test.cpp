// The hints of the main window as the user meets them: the mouse rests on a
// link, an attachment line or the status bar and the hint window shows what
// the item holds; a widget's tool tip shows in the same window, which the
// application installs at start-up.

#include "app/gui/main_form.h"
#include "app/startup_values.h"
#include "platform/desktop_values.h"
#include "support/fake_desktop.h"
#include "support/view_items.h"
#include "view/gui/text_edit.h"
#include "visual/gui/hint_window.h"
#include "visual/gui/info_x.h"
#include "visual/hints_x.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <QTest>
#include <QToolTip>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>

using namespace quillet;
using quillet::test::ItemCentre;

using quillet::test::t_fakedesktop;

namespace {

std::string Fixture(const char *name)
{
    return std::string(QUILLET_TEST_DATA) + "/" + name;
}

// Whether a tool-tip request reached the window: one that no widget on the
// way took.
class t_tooltipwatch : public QObject {
public:
    explicit t_tooltipwatch(QWidget &window) { window.installEventFilter(this); }
    bool Seen = false;

protected:
    bool eventFilter(QObject * /*watched*/, QEvent *event) override
    {
        if (event->type() == QEvent::ToolTip)
            Seen = true;
        return false;
    }
};

// Moves the mouse onto pos of w and lets it rest there until Qt asks for a
// tool tip; the text of the hint then shown, or nothing.
std::optional<std::string> Hover(QWidget &w, QPoint pos)
{
    HideHint();
    t_tooltipwatch watch(*w.window());
    // Off the point first, so that the move onto it is a move.
    QTest::mouseMove(&w, pos + QPoint(1, 1));
    QTest::mouseMove(&w, pos);
    if (!QTest::qWaitFor([&] { return VisibleHint() != nullptr || watch.Seen; }))
        ADD_FAILURE() << "no tool-tip request";
    if (VisibleHint() == nullptr)
        return std::nullopt;
    return VisibleHint()->HintText();
}

class WindowHints : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The type description comes from the desktop: a fixed one here.
        m_desktop.Classes["*.pdf"] = "PDF document";
        m_russian = RussianUI;
        RussianUI = false;
        Open(Fixture("hints/attachment_link.eml"));
    }
    void Open(const std::string &file)
    {
        MessageFileName = file;
        m_form = std::make_unique<TForm1>();
        m_form->show();
        m_form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_form.get()));
    }
    void TearDown() override
    {
        HideHint();
        m_form.reset();
        RussianUI = m_russian;
    }

    // The hint shown below the pointer at pos of w, inside the screen.
    void ExpectBelowThePointer(QWidget &w, QPoint pos)
    {
        t_hint2 *hint = VisibleHint();
        ASSERT_NE(hint, nullptr);
        const QPoint pointer = w.mapToGlobal(pos);
        EXPECT_GT(hint->y(), pointer.y());
        EXPECT_TRUE(w.screen()->availableGeometry().contains(hint->geometry()));
        EXPECT_EQ(hint->size(), hint->SizeForText(hint->HintText()));
        EXPECT_FALSE(QToolTip::isVisible()) << "no Qt tool tip besides";
    }

    t_fakedesktop m_desktop;
    t_servicescope<t_desktop> m_desktopScope { DesktopSlot, m_desktop };
    bool m_russian = false;
    std::unique_ptr<TForm1> m_form;
};

TEST_F(WindowHints, AnAttachmentLineShowsItsNameTypeSizeAndAction)
{
    QWidget &viewport = *m_form->TextEdit1->viewport();
    const std::optional<QPoint> at = ItemCentre(*m_form->TextEdit1, ikAttachment);
    ASSERT_TRUE(at.has_value());
    EXPECT_EQ(Hover(viewport, *at),
        "<b>report \x8B"
        "draft>.pdf</b>\r\nPDF document\r\n1,500 bytes\r\n<c=clGray>Double-click to save");
    ExpectBelowThePointer(viewport, *at);
    // The window draws it with the status-bar font the application loaded.
    EXPECT_EQ(HintMarkupStyle.FontName, StatusFont.Name);
    EXPECT_EQ(HintMarkupStyle.FontSize, StatusFont.Size);
    if (const char *dir = std::getenv("QUILLET_GRAB_DIR"))
        VisibleHint()->grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/hint.png"));

    // Moving off the line hides it; a key press too.
    QTest::mouseMove(&viewport, QPoint(at->x(), 2));
    EXPECT_EQ(VisibleHint(), nullptr);
    ASSERT_TRUE(Hover(viewport, *at).has_value());
    QTest::keyClick(m_form->TextEdit1, Qt::Key_Down);
    EXPECT_EQ(VisibleHint(), nullptr);
}

TEST_F(WindowHints, ALinkShowsItsTargetAndPlainTextNothing)
{
    QWidget &viewport = *m_form->TextEdit1->viewport();
    const std::optional<QPoint> link = ItemCentre(*m_form->TextEdit1, ikUrl);
    ASSERT_TRUE(link.has_value());
    EXPECT_EQ(Hover(viewport, *link), "http://www.example.org/report");
    ExpectBelowThePointer(viewport, *link);

    // The picture's hint, then empty space: nothing to hint at.
    const std::optional<QPoint> picture = ItemCentre(*m_form->TextEdit1, ikPicture);
    ASSERT_TRUE(picture.has_value());
    EXPECT_EQ(Hover(viewport, *picture),
        "<b>image.gif</b>\r\n42 bytes\r\n<c=clGray>Double-click to save");
    EXPECT_EQ(Hover(viewport, QPoint(viewport.width() - 5, viewport.height() - 5)), std::nullopt);
}

TEST_F(WindowHints, TheStatusBarShowsTheWholePathOnlyWhenItIsCutOff)
{
    // A path longer than the narrowest window's status bar.
    const std::filesystem::path folder = std::filesystem::temp_directory_path()
        / ("quillet-hints-" + std::to_string(::getpid()) + "-" + std::string(60, 'f'));
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / "a message with a long name.eml";
    std::filesystem::copy_file(Fixture("hints/attachment_link.eml"), file,
        std::filesystem::copy_options::overwrite_existing);
    Open(file.string());
    TInfoX &bar = *m_form->InfoX1;
    const QPoint on(40, bar.height() / 2);
    m_form->resize(bar.SimpleTextWidth() + 100, m_form->height());
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar.SimpleTextWidth() < bar.TextRect().width(); }));
    EXPECT_EQ(Hover(bar, on), std::nullopt) << "the path fits";

    m_form->resize(TForm1::kMinWidth, m_form->height());
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar.SimpleTextWidth() > bar.TextRect().width(); }));
    EXPECT_EQ(Hover(bar, on), file.string());
    ExpectBelowThePointer(bar, on);
    std::filesystem::remove_all(folder);
}

TEST_F(WindowHints, AWidgetsToolTipShowsInTheHintWindowFromStartUp)
{
    // No InstallHintWindow here: the application installed it.
    QWidget widget;
    widget.resize(200, 100);
    widget.setToolTip(QString::fromUtf8("Файл <b>письма</b>"));
    widget.show();
    widget.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&widget));
    EXPECT_EQ(Hover(widget, QPoint(20, 30)), "\xD4\xE0\xE9\xEB <b>\xEF\xE8\xF1\xFC\xEC\xE0</b>");
    ExpectBelowThePointer(widget, QPoint(20, 30));
}

} // namespace
