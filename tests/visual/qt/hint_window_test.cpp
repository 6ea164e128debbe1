// The hint window on the offscreen platform: its size and pixels, and the
// tool tips of widgets shown in it.

#include "visual/gui/hint_window.h"

#include "platform/desktop_values.h"
#include "platform/qt/qt_canvas.h"
#include "visual/hints_x.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHelpEvent>
#include <QImage>
#include <QKeyEvent>
#include <QProxyStyle>
#include <QToolTip>
#include <gtest/gtest.h>

#include <memory>

namespace quillet {
namespace {

    // Sends the tool-tip request Qt sends when the mouse rests at pos.
    bool RestMouse(QWidget &w, QPoint pos)
    {
        QHelpEvent event(QEvent::ToolTip, pos, w.mapToGlobal(pos));
        QApplication::sendEvent(&w, &event);
        return event.isAccepted();
    }

    // Runs the event loop until the condition holds or a second passed.
    template <typename F> bool WaitFor(F condition)
    {
        QElapsedTimer timer;
        timer.start();
        while (!condition() && timer.elapsed() < 1000)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        return condition();
    }

    // Pixels of the rectangle darker than mid-grey.
    int DarkPixels(const QImage &image, const QRect &r)
    {
        int n = 0;
        for (int y = std::max(0, r.top()); y <= std::min(image.height() - 1, r.bottom()); ++y)
            for (int x = std::max(0, r.left()); x <= std::min(image.width() - 1, r.right()); ++x)
                if (qGray(image.pixel(x, y)) < 128)
                    ++n;
        return n;
    }

    class HintWindowTest : public ::testing::Test {
    protected:
        void SetUp() override
        {
            m_status = StatusFont;
            m_style = HintMarkupStyle;
            StatusFont.Name = "DejaVu Sans";
            StatusFont.Size = 9;
            InstallHintWindow();
        }
        void TearDown() override
        {
            HideHint();
            StatusFont = m_status;
            HintMarkupStyle = m_style;
        }

        t_fontrecord m_status;
        t_htmlstruct m_style;
    };

    TEST_F(HintWindowTest, MarkupHintHasTheSizeRuleAndDrawsItsBoldRunBold)
    {
        t_hint2 hint;
        EXPECT_EQ(HintMarkupStyle.FontName, "DejaVu Sans");
        EXPECT_EQ(HintMarkupStyle.FontSize, 9);
        EXPECT_EQ(hint.size(), QSize(5, 2)) << "an empty hint";

        hint.SetHintText("plain <b>BOLD</b>\r\nsecond line");
        // The runs measured one by one on the window's own canvas.
        t_qtcanvas canvas(static_cast<QPaintDevice &>(hint));
        canvas.SetFont({ "DejaVu Sans", 9, clBlack, 0 });
        const t_point plain = canvas.TextExtent("plain ");
        const t_point second = canvas.TextExtent("second line");
        canvas.SetFont({ "DejaVu Sans", 9, clBlack, fsBold });
        const t_point bold = canvas.TextExtent("BOLD");
        const int widest = std::max(plain.X + bold.X, second.X);
        const int height = std::max(plain.Y, bold.Y) + 2 + second.Y;
        EXPECT_EQ(hint.size(), QSize(widest + 8, height + 2));

        const QImage image = hint.grab().toImage();
        ASSERT_EQ(image.size(), hint.size());
        if (const char *png = std::getenv("QUILLET_HINT_PNG"))
            image.save(png);
        // The run "BOLD" starts 3 pixels from the left and 2 from the top.
        const QRect boldRun(3 + plain.X, 2, bold.X, bold.Y);
        t_hint2 regular;
        regular.SetHintText("plain BOLD\r\nsecond line");
        const QImage regularImage = regular.grab().toImage();
        const int boldInk = DarkPixels(image, boldRun);
        const int regularInk = DarkPixels(regularImage, boldRun);
        EXPECT_GT(regularInk, 20);
        EXPECT_GT(boldInk, regularInk * 6 / 5) << "bold strokes are wider";
        // The text before the bold run is the same in both.
        const QRect plainRun(3, 2, plain.X, plain.Y);
        EXPECT_EQ(DarkPixels(image, plainRun), DarkPixels(regularImage, plainRun));
        // The margin left of the text is background.
        EXPECT_EQ(DarkPixels(image, QRect(0, 2, 2, bold.Y)), 0);
    }

    TEST_F(HintWindowTest, WidgetToolTipShowsInHint2BelowThePointer)
    {
        QWidget widget;
        widget.resize(200, 100);
        widget.setToolTip(QString::fromUtf8("Файл <b>письма</b>"));
        widget.show();
        ASSERT_TRUE(RestMouse(widget, QPoint(20, 30)));
        t_hint2 *hint = VisibleHint();
        ASSERT_NE(hint, nullptr);
        EXPECT_EQ(hint->HintText(), "\xD4\xE0\xE9\xEB <b>\xEF\xE8\xF1\xFC\xEC\xE0</b>");
        EXPECT_FALSE(QToolTip::isVisible()) << "no Qt tool tip besides";
        const QPoint pointer = widget.mapToGlobal(QPoint(20, 30));
        const QRect screen = widget.screen()->availableGeometry();
        EXPECT_TRUE(screen.contains(hint->geometry()));
        EXPECT_GT(hint->y(), pointer.y());
        EXPECT_TRUE(hint->windowFlags().testFlag(Qt::ToolTip));

        // A key press hides it; the next rest shows it again.
        QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
        QApplication::sendEvent(&widget, &key);
        EXPECT_EQ(VisibleHint(), nullptr);
        ASSERT_TRUE(RestMouse(widget, QPoint(20, 30)));
        ASSERT_NE(VisibleHint(), nullptr);
        // So does the mouse leaving the widget.
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&widget, &leave);
        EXPECT_EQ(VisibleHint(), nullptr);
    }

    TEST_F(HintWindowTest, ProvidersHintByPositionAndPassEmptyPlacesToTheParent)
    {
        QWidget parent;
        parent.resize(300, 200);
        parent.setToolTip("parent");
        auto *child = new QWidget(&parent);
        child->setGeometry(0, 0, 200, 100);
        SetHintProvider(child, [](QPoint pos, QRect &area) {
            if (pos.x() >= 100)
                return std::string();
            area = QRect(0, 0, 100, 100);
            return std::string("left half");
        });
        parent.show();
        ASSERT_TRUE(RestMouse(*child, QPoint(10, 10)));
        ASSERT_NE(VisibleHint(), nullptr);
        EXPECT_EQ(VisibleHint()->HintText(), "left half");
        // Moving out of the area the hint holds for hides it.
        QMouseEvent move(QEvent::MouseMove, QPointF(150, 10), child->mapToGlobal(QPointF(150, 10)),
            Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(child, &move);
        EXPECT_EQ(VisibleHint(), nullptr);
        RestMouse(*child, QPoint(150, 10));
        ASSERT_NE(VisibleHint(), nullptr);
        EXPECT_EQ(VisibleHint()->HintText(), "parent");
    }

    // A style whose tool tips would wake at once.
    class t_quickstyle : public QProxyStyle {
    public:
        int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
            QStyleHintReturn *data) const override
        {
            if (hint == SH_ToolTip_WakeUpDelay)
                return 0;
            return QProxyStyle::styleHint(hint, option, widget, data);
        }
    };

    TEST_F(HintWindowTest, HintWaitsAtLeastTheShortestDelay)
    {
        QWidget widget;
        auto style = std::make_unique<t_quickstyle>();
        widget.setStyle(style.get());
        widget.setToolTip("quick");
        widget.show();
        ASSERT_TRUE(RestMouse(widget, QPoint(5, 5)));
        EXPECT_EQ(VisibleHint(), nullptr) << "not before the delay";
        EXPECT_TRUE(WaitFor([] { return VisibleHint() != nullptr; }));
        HideHint();
        widget.setStyle(nullptr);
    }

} // namespace
} // namespace quillet
