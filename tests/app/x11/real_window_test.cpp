// The real program on a real X server (the test runs under xvfb-run): quillet
// opens its window on a fixture, the screen is grabbed and looked at, and the
// window is closed as a window manager closes it (WM_DELETE_WINDOW).

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QThread>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

// The X connection of the test itself, apart from Qt's.
class t_x11 {
public:
    t_x11()
        : m_c(xcb_connect(nullptr, nullptr))
    {
    }
    ~t_x11() { xcb_disconnect(m_c); }
    [[nodiscard]] bool Ok() const { return xcb_connection_has_error(m_c) == 0; }

    xcb_atom_t Atom(const char *name)
    {
        xcb_intern_atom_reply_t *r = xcb_intern_atom_reply(
            m_c, xcb_intern_atom(m_c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t atom = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(r);
        return atom;
    }

    std::string Text(xcb_window_t w, xcb_atom_t property)
    {
        xcb_get_property_reply_t *r = xcb_get_property_reply(m_c,
            xcb_get_property(m_c, 0, w, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr);
        std::string text;
        if (r) {
            text.assign(static_cast<const char *>(xcb_get_property_value(r)),
                static_cast<std::size_t>(xcb_get_property_value_length(r)));
            std::free(r);
        }
        return text;
    }

    // The shown top-level window titled title, with its place on the screen.
    std::optional<std::pair<xcb_window_t, QRect>> FindWindow(const std::string &title)
    {
        xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
        xcb_query_tree_reply_t *tree =
            xcb_query_tree_reply(m_c, xcb_query_tree(m_c, screen->root), nullptr);
        if (!tree)
            return std::nullopt;
        std::optional<std::pair<xcb_window_t, QRect>> found;
        const xcb_window_t *children = xcb_query_tree_children(tree);
        const xcb_atom_t netName = Atom("_NET_WM_NAME");
        for (int i = 0; i < xcb_query_tree_children_length(tree) && !found; ++i) {
            const xcb_window_t w = children[i];
            if (Text(w, netName) != title && Text(w, XCB_ATOM_WM_NAME) != title)
                continue;
            xcb_get_window_attributes_reply_t *a =
                xcb_get_window_attributes_reply(m_c, xcb_get_window_attributes(m_c, w), nullptr);
            const bool viewable = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
            std::free(a);
            xcb_get_geometry_reply_t *g =
                xcb_get_geometry_reply(m_c, xcb_get_geometry(m_c, w), nullptr);
            if (viewable && g)
                found = std::make_pair(w, QRect(g->x, g->y, g->width, g->height));
            std::free(g);
        }
        std::free(tree);
        return found;
    }

    // What a window manager sends when the user closes the window.
    void Close(xcb_window_t w)
    {
        xcb_client_message_event_t e {};
        e.response_type = XCB_CLIENT_MESSAGE;
        e.format = 32;
        e.window = w;
        e.type = Atom("WM_PROTOCOLS");
        e.data.data32[0] = Atom("WM_DELETE_WINDOW");
        e.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(m_c, 0, w, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&e));
        xcb_flush(m_c);
    }

private:
    xcb_connection_t *m_c;
};

int CountPixels(const QImage &image, const QRect &area, const std::function<bool(QRgb)> &match)
{
    int n = 0;
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (match(image.pixel(x, y)))
                ++n;
    return n;
}

TEST(RealWindow, ShowsTheMessageAndItsPathAndClosesLikeAnyWindow)
{
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "run under xvfb-run";
    t_x11 x;
    ASSERT_TRUE(x.Ok());

    QProcess viewer;
    viewer.setProcessChannelMode(QProcess::ForwardedChannels);
    viewer.start(QStringLiteral(QUILLET_BINARY_DIR "/quillet"),
        { QStringLiteral(QUILLET_TEST_DATA "/gui/window.eml") });
    ASSERT_TRUE(viewer.waitForStarted(10000));

    // Wait for the window and its first paint: the subject's colour on the
    // screen, inside the window.
    std::optional<std::pair<xcb_window_t, QRect>> window;
    QImage screen;
    const auto subjectColour = [](QRgb p) {
        return (p & 0xFFFFFF) == (qRgb(171, 24, 28) & 0xFFFFFF);
    };
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 30000 && viewer.state() == QProcess::Running) {
        window = x.FindWindow(QUILLET_VERSION_TITLE);
        if (window) {
            screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
            if (CountPixels(screen, window->second, subjectColour) > 20)
                break;
        }
        QThread::msleep(100);
    }
    ASSERT_TRUE(window.has_value()) << "no window titled " QUILLET_VERSION_TITLE;
    const QRect r = window->second;
    EXPECT_EQ(r.size(), QSize(704, 572)); // no window manager: no frame
    const QRect desk = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(
        r.topLeft(), desk.topLeft() + QPoint((desk.width() - 704) / 2, (desk.height() - 572) / 2));

    // The subject in its colour near the top, left of the middle.
    const QRect top(r.left(), r.top(), r.width() / 2, 60);
    EXPECT_GT(CountPixels(screen, top, subjectColour), 20);

    // The status bar: 19 pixels at the bottom, the path written in dark
    // text on its left.
    const QRect status(r.left(), r.bottom() - 18, r.width(), 19);
    const QRect pathArea(status.left(), status.top(), 300, status.height());
    const QRect emptyArea(status.right() - 200, status.top() + 2, 150, status.height() - 4);
    const auto dark = [](QRgb p) { return qGray(p) < 110; };
    EXPECT_GT(CountPixels(screen, pathArea, dark), 50);
    EXPECT_EQ(CountPixels(screen, emptyArea, dark), 0);
    if (const char *dir = std::getenv("QUILLET_GRAB_DIR"))
        screen.save(QString::fromLocal8Bit(dir) + QStringLiteral("/real_window.png"));

    x.Close(window->first);
    ASSERT_TRUE(viewer.waitForFinished(20000));
    EXPECT_EQ(viewer.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(viewer.exitCode(), 0);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
