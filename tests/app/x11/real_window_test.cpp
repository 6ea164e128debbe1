// The real program on a real X server (the test runs under xvfb-run): quillet
// opens its window on a fixture, the screen is grabbed and looked at, the
// pointer rests on the view and the hint windows are looked at, and the window
// is closed as a window manager closes it (WM_DELETE_WINDOW).

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>

#include <xcb/xcb.h>

#include <algorithm>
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
        const xcb_atom_t netName = Atom("_NET_WM_NAME");
        for (const auto &window : ShownWindows()) {
            if (Text(window.first, netName) == title
                || Text(window.first, XCB_ATOM_WM_NAME) == title)
                return window;
        }
        return std::nullopt;
    }

    // The shown top-level windows with their places.
    std::vector<std::pair<xcb_window_t, QRect>> ShownWindows()
    {
        std::vector<std::pair<xcb_window_t, QRect>> shown;
        xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
        xcb_query_tree_reply_t *tree =
            xcb_query_tree_reply(m_c, xcb_query_tree(m_c, screen->root), nullptr);
        if (!tree)
            return shown;
        const xcb_window_t *children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
            const xcb_window_t w = children[i];
            xcb_get_window_attributes_reply_t *a =
                xcb_get_window_attributes_reply(m_c, xcb_get_window_attributes(m_c, w), nullptr);
            const bool viewable = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
            std::free(a);
            xcb_get_geometry_reply_t *g =
                xcb_get_geometry_reply(m_c, xcb_get_geometry(m_c, w), nullptr);
            if (viewable && g)
                shown.emplace_back(w, QRect(g->x, g->y, g->width, g->height));
            std::free(g);
        }
        std::free(tree);
        return shown;
    }

    // Moves the pointer to p (screen pixels), as the user's mouse does.
    void MovePointer(QPoint p)
    {
        xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
        xcb_warp_pointer(m_c, XCB_NONE, screen->root, 0, 0, 0, 0, static_cast<int16_t>(p.x()),
            static_cast<int16_t>(p.y()));
        xcb_flush(m_c);
    }

    // Gives w the keyboard focus, as a window manager does for the window the
    // user picks: Qt takes its window for the active one.
    void Focus(xcb_window_t w)
    {
        xcb_set_input_focus(m_c, XCB_INPUT_FOCUS_PARENT, w, XCB_CURRENT_TIME);
        xcb_flush(m_c);
    }

    // A press and release of the key with the X key code, sent to w as the
    // server sends the keyboard's (modifiers: the X state mask).
    void Key(xcb_window_t w, xcb_keycode_t code, uint16_t modifiers = 0)
    {
        xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
        for (const uint8_t type : { uint8_t(XCB_KEY_PRESS), uint8_t(XCB_KEY_RELEASE) }) {
            xcb_key_press_event_t e {};
            e.response_type = type;
            e.detail = code;
            e.time = XCB_CURRENT_TIME;
            e.root = screen->root;
            e.event = w;
            e.child = XCB_NONE;
            e.state = modifiers;
            e.same_screen = 1;
            xcb_send_event(m_c, 0, w,
                type == XCB_KEY_PRESS ? XCB_EVENT_MASK_KEY_PRESS : XCB_EVENT_MASK_KEY_RELEASE,
                reinterpret_cast<const char *>(&e));
        }
        xcb_flush(m_c);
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

// The pixels of one colour in area, gathered into runs along the rows: the
// first run of the topmost row that has the colour, with the pixels of the
// same colour below it, up to gap pixels apart.
QRect FirstRunOfColour(const QImage &image, const QRect &area, QRgb rgb, int gap)
{
    const QRect r = area.intersected(image.rect());
    const auto is = [&](int x, int y) {
        return (image.pixel(x, y) & 0xFFFFFF) == (rgb & 0xFFFFFF);
    };
    for (int y = r.top(); y <= r.bottom(); ++y) {
        int start = -1;
        for (int x = r.left(); x <= r.right() && start < 0; ++x)
            if (is(x, y))
                start = x;
        if (start < 0)
            continue;
        QRect run(start, y, 1, 1);
        for (int yy = y; yy <= std::min(r.bottom(), y + 24); ++yy) {
            int last = -1;
            for (int x = start; x <= r.right() && (last < 0 || x - last <= gap); ++x)
                if (is(x, yy)) {
                    last = x;
                    run = run.united(QRect(x, yy, 1, 1));
                }
        }
        return run;
    }
    return {};
}

// The viewer on a fixture, its window shown and painted.
class RealWindowHints : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "run under xvfb-run";
        ASSERT_TRUE(m_x.Ok());
        m_viewer.setProcessChannelMode(QProcess::ForwardedChannels);
        m_viewer.setProcessEnvironment(m_environment);
        m_viewer.start(QStringLiteral(QUILLET_BINARY_DIR "/quillet"), { m_file });
        ASSERT_TRUE(m_viewer.waitForStarted(10000));
        const auto subjectColour = [](QRgb p) {
            return (p & 0xFFFFFF) == (qRgb(171, 24, 28) & 0xFFFFFF);
        };
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 30000 && m_viewer.state() == QProcess::Running) {
            m_window = m_x.FindWindow(QUILLET_VERSION_TITLE);
            if (m_window && CountPixels(Screen(), m_window->second, subjectColour) > 20)
                break;
            QThread::msleep(100);
        }
        ASSERT_TRUE(m_window.has_value());
        // Hints show in the active window.
        m_x.Focus(m_window->first);
    }
    void TearDown() override
    {
        if (m_window)
            m_x.Close(m_window->first);
        if (m_viewer.state() == QProcess::Running && !m_viewer.waitForFinished(20000))
            m_viewer.kill();
        m_viewer.waitForFinished(5000);
    }

    static QImage Screen() { return QGuiApplication::primaryScreen()->grabWindow(0).toImage(); }

    // Rests the pointer at p and waits for a window other than the viewer's
    // to show below it: the hint window's place, or nothing.
    std::optional<QRect> RestPointer(QPoint p)
    {
        m_x.MovePointer(p + QPoint(-4, 0));
        QThread::msleep(50);
        m_x.MovePointer(p);
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 10000) {
            for (const auto &[w, r] : m_x.ShownWindows())
                if (w != m_window->first && r.top() > p.y() && r.top() <= p.y() + 64)
                    return r;
            QThread::msleep(50);
        }
        return std::nullopt;
    }

    // Checks the hint at r: inside the screen, with text drawn on it; the
    // screen is saved as name when QUILLET_GRAB_DIR is set.
    void ExpectHintWithText(const QRect &r, const char *name)
    {
        const QRect desk = QGuiApplication::primaryScreen()->geometry();
        EXPECT_TRUE(desk.contains(r));
        EXPECT_LT(r.height(), 100);
        // The hint is painted once it is shown.
        QImage screen;
        const auto dark = [](QRgb p) { return qGray(p) < 100; };
        QElapsedTimer clock;
        clock.start();
        do {
            screen = Screen();
        } while (CountPixels(screen, r, dark) <= 20 && clock.elapsed() < 5000);
        EXPECT_GT(CountPixels(screen, r, dark), 20);
        if (const char *dir = std::getenv("QUILLET_GRAB_DIR"))
            screen.save(QString::fromLocal8Bit(dir) + QLatin1Char('/') + QLatin1String(name));
    }

    // The message shown and the viewer's environment, as a fixture derived
    // from this one sets them before SetUp.
    QString m_file = QStringLiteral(QUILLET_TEST_DATA "/gui/window.eml");
    QProcessEnvironment m_environment = QProcessEnvironment::systemEnvironment();
    t_x11 m_x;
    QProcess m_viewer;
    std::optional<std::pair<xcb_window_t, QRect>> m_window;
};

TEST_F(RealWindowHints, RestingOnALinkAndOnTheAttachmentLineShowsTheirHints)
{
    const QRect r = m_window->second;
    const QImage screen = Screen();
    // The first link of the body, "www.example.com", in the link colour.
    const QRect link = FirstRunOfColour(screen, r.adjusted(0, 0, 0, -19), qRgb(0, 0, 128), 12);
    ASSERT_FALSE(link.isEmpty());
    const std::optional<QRect> linkHint = RestPointer(link.center());
    ASSERT_TRUE(linkHint.has_value()) << "no hint window below the pointer";
    ExpectHintWithText(*linkHint, "real_link_hint.png");

    // The attachment line is the first line of black text below the sender
    // (blue) and the date (grey).
    const auto black = [](QRgb p) { return qGray(p) < 80 && std::abs(qRed(p) - qBlue(p)) < 30; };
    const QRect sender = FirstRunOfColour(screen, r, qRgb(5, 57, 143), 40);
    ASSERT_FALSE(sender.isEmpty());
    const QRect below(
        r.left(), sender.bottom() + 4, r.width() / 2, link.top() - sender.bottom() - 4);
    int top = -1;
    int bottom = -1;
    int right = -1;
    for (int y = below.top(); y <= below.bottom(); ++y) {
        int rowRight = -1;
        for (int x = below.left(); x <= below.right(); ++x)
            if (black(screen.pixel(x, y)))
                rowRight = x;
        if (rowRight >= 0 && top < 0)
            top = y;
        if (rowRight >= 0) {
            bottom = y;
            right = std::max(right, rowRight);
        } else if (top >= 0) {
            break;
        }
    }
    ASSERT_GE(top, 0) << "no attachment line";
    // Left of the name's end, on its middle: on the name, not on its icon.
    const std::optional<QRect> lineHint = RestPointer(QPoint(right - 8, (top + bottom) / 2));
    ASSERT_TRUE(lineHint.has_value()) << "no hint window below the pointer";
    // The attachment's hint has four lines: name, type, size and action.
    EXPECT_GT(lineHint->height(), 2 * linkHint->height());
    ExpectHintWithText(*lineHint, "real_attachment_hint.png");
}

// The viewer on the sample message with a desktop of its own: a recording
// script is the default program for web addresses (GIO reads the temporary
// XDG folders).
class RealWindowKeys : public RealWindowHints {
protected:
    RealWindowKeys()
    {
        m_file = QStringLiteral(QUILLET_SOURCE_DIR "/samples/welcome.eml");
        const QString root = m_root.path();
        for (const char *dir : { "data/applications", "config", "run", "home", "cache" })
            QDir(root).mkpath(QString::fromLatin1(dir));
        const auto owner = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
        QFile::setPermissions(root + QStringLiteral("/run"), owner);
        const QString script = root + QStringLiteral("/record.sh");
        WriteText(script,
            "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + root.toStdString() + "/record.txt'\n");
        QFile::setPermissions(script, owner);
        WriteText(root + QStringLiteral("/data/applications/recorder.desktop"),
            "[Desktop Entry]\nType=Application\nName=Recorder\nExec=" + script.toStdString()
                + " %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\n");
        WriteText(root + QStringLiteral("/config/mimeapps.list"),
            "[Default Applications]\nx-scheme-handler/http=recorder.desktop\n"
            "x-scheme-handler/https=recorder.desktop\n");
        m_environment.insert(QStringLiteral("HOME"), root + QStringLiteral("/home"));
        m_environment.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/data"));
        m_environment.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/config"));
        m_environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), root + QStringLiteral("/run"));
        m_environment.insert(QStringLiteral("XDG_CACHE_HOME"), root + QStringLiteral("/cache"));
        m_environment.insert(QStringLiteral("XDG_DATA_DIRS"), QStringLiteral("/usr/share"));
        m_environment.insert(QStringLiteral("GIO_USE_VFS"), QStringLiteral("local"));
        m_environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    }

    static void WriteText(const QString &path, const std::string &text)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.data(), static_cast<qint64>(text.size()));
    }

    // What the script recorded, once there is something (GIO does not wait).
    [[nodiscard]] QString Recorded() const
    {
        QFile file(m_root.path() + QStringLiteral("/record.txt"));
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 10000) {
            if (file.open(QIODevice::ReadOnly))
                return QString::fromUtf8(file.readAll()).trimmed();
            QThread::msleep(50);
        }
        return {};
    }

    QTemporaryDir m_root;
};

TEST_F(RealWindowKeys, ThreeTabsAndEnterOpenTheFirstLink)
{
    // X key codes of the evdev keymap the server has.
    constexpr xcb_keycode_t kTab = 23;
    constexpr xcb_keycode_t kReturn = 36;
    const QImage before = Screen();
    for (int i = 0; i < 3; ++i) {
        m_x.Key(m_window->first, kTab);
        QThread::msleep(100);
    }
    // The focus frame is drawn round the link, in the highlight colour: the
    // screen changed there.
    QImage after;
    QElapsedTimer clock;
    clock.start();
    do {
        QThread::msleep(50);
        after = Screen();
    } while (after == before && clock.elapsed() < 5000);
    EXPECT_NE(after, before);
    if (const char *dir = std::getenv("QUILLET_GRAB_DIR"))
        after.save(QString::fromLocal8Bit(dir) + QStringLiteral("/real_focus_frame.png"));
    m_x.Key(m_window->first, kReturn);
    const QString recorded = Recorded();
    EXPECT_TRUE(recorded.startsWith(QStringLiteral("https://quillet.example/")))
        << recorded.toStdString();
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
