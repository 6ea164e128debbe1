// The real program on a real X server (the test runs under xvfb-run): quillet
// opens its window on a fixture, the screen is grabbed and looked at, the
// pointer rests on the view and the hint windows are looked at, the window is
// closed as a window manager closes it (WM_DELETE_WINDOW), "Удалить" is
// chosen from the popup in a new user's home, and the keys typed on the
// keyboard (through the XTEST extension) find a word and copy it, and open
// the message source window, whose text is copied.

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>

#include <QClipboard>
#include <QFile>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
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

    // A press and release of button at p (window pixels) of w, as the X
    // server sends them.
    void Click(xcb_window_t w, QPoint p, int button)
    {
        for (const uint8_t type : { uint8_t(XCB_BUTTON_PRESS), uint8_t(XCB_BUTTON_RELEASE) }) {
            xcb_button_press_event_t e {};
            e.response_type = type;
            e.detail = static_cast<xcb_button_t>(button);
            e.root = Root();
            e.event = w;
            e.event_x = static_cast<int16_t>(p.x());
            e.event_y = static_cast<int16_t>(p.y());
            e.root_x = e.event_x;
            e.root_y = e.event_y;
            e.state = type == XCB_BUTTON_RELEASE ? uint16_t(XCB_BUTTON_MASK_1 << (button - 1)) : 0;
            e.same_screen = 1;
            xcb_send_event(m_c, 0, w,
                type == XCB_BUTTON_PRESS ? XCB_EVENT_MASK_BUTTON_PRESS
                                         : XCB_EVENT_MASK_BUTTON_RELEASE,
                reinterpret_cast<const char *>(&e));
            xcb_flush(m_c);
            QThread::msleep(50);
        }
    }

    // A press and release of the key of keysym, sent to w.
    void Key(xcb_window_t w, uint32_t keysym)
    {
        const xcb_keycode_t code = KeyCode(keysym);
        for (const uint8_t type : { uint8_t(XCB_KEY_PRESS), uint8_t(XCB_KEY_RELEASE) }) {
            xcb_key_press_event_t e {};
            e.response_type = type;
            e.detail = code;
            e.root = Root();
            e.event = w;
            e.same_screen = 1;
            xcb_send_event(m_c, 0, w,
                type == XCB_KEY_PRESS ? XCB_EVENT_MASK_KEY_PRESS : XCB_EVENT_MASK_KEY_RELEASE,
                reinterpret_cast<const char *>(&e));
            xcb_flush(m_c);
            QThread::msleep(50);
        }
    }

    // Presses and releases the keys in order, releasing them backwards, as a
    // user types a combination such as Ctrl+F.
    void Keys(std::initializer_list<xcb_keysym_t> keysyms)
    {
        std::vector<xcb_keycode_t> codes;
        for (const xcb_keysym_t k : keysyms)
            codes.push_back(KeyCode(k));
        for (const xcb_keycode_t c : codes)
            xcb_test_fake_input(m_c, XCB_KEY_PRESS, c, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        for (auto c = codes.rbegin(); c != codes.rend(); ++c)
            xcb_test_fake_input(m_c, XCB_KEY_RELEASE, *c, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(m_c);
        QThread::msleep(60);
    }

    // Types small Latin letters.
    void Type(const char *letters)
    {
        for (const char *p = letters; *p != '\0'; ++p)
            Keys({ static_cast<xcb_keysym_t>(*p) });
    }

    // A click of the left button at p, as the user's mouse makes it.
    void Click(QPoint p)
    {
        MovePointer(p);
        xcb_test_fake_input(m_c, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(m_c, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(m_c);
        QThread::msleep(100);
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

    // The key code that types keysym (in any column of the mapping), or 0.
    xcb_keycode_t KeyCode(xcb_keysym_t keysym)
    {
        const xcb_setup_t *setup = xcb_get_setup(m_c);
        const int count = setup->max_keycode - setup->min_keycode + 1;
        xcb_get_keyboard_mapping_reply_t *r = xcb_get_keyboard_mapping_reply(m_c,
            xcb_get_keyboard_mapping(m_c, setup->min_keycode, static_cast<uint8_t>(count)),
            nullptr);
        xcb_keycode_t code = 0;
        if (r) {
            const xcb_keysym_t *syms = xcb_get_keyboard_mapping_keysyms(r);
            for (int i = 0; i < count * r->keysyms_per_keycode && code == 0; ++i)
                if (syms[i] == keysym)
                    code =
                        static_cast<xcb_keycode_t>(setup->min_keycode + i / r->keysyms_per_keycode);
            std::free(r);
        }
        return code;
    }

private:
    xcb_window_t Root() { return xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root; }

    xcb_connection_t *m_c;
};

// The fixture's window: its subject, an em dash and the caption.
const std::string kWindowTitle = std::string("Проверка окна — ") + QUILLET_VERSION_TITLE;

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

// Waits (up to 30 s, while the viewer runs) for its window and the first paint:
// more than 20 pixels of colour inside the window; screen is the last grab.
std::optional<std::pair<xcb_window_t, QRect>> PaintedWindow(
    t_x11 &x, const QProcess &viewer, const std::string &title, QRgb colour, QImage &screen)
{
    const auto painted = [colour](QRgb p) { return (p & 0xFFFFFF) == (colour & 0xFFFFFF); };
    std::optional<std::pair<xcb_window_t, QRect>> window;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 30000 && viewer.state() == QProcess::Running) {
        window = x.FindWindow(title);
        if (window) {
            screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
            if (CountPixels(screen, window->second, painted) > 20)
                break;
        }
        QThread::msleep(100);
    }
    return window;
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
    QImage screen;
    const std::optional<std::pair<xcb_window_t, QRect>> window =
        PaintedWindow(x, viewer, kWindowTitle, qRgb(171, 24, 28), screen);
    const auto subjectColour = [](QRgb p) {
        return (p & 0xFFFFFF) == (qRgb(171, 24, 28) & 0xFFFFFF);
    };
    ASSERT_TRUE(window.has_value()) << "no window titled " << kWindowTitle;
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

// The welcome message in the window of the default size: the sender line with
// its date, to the closing bracket, ends inside the window, and the view has
// nothing to scroll sideways, so there is no horizontal scroll bar above the
// status bar. The desktop is one whose fontconfig falls back to DejaVu Sans for
// faces it lacks: the narrower sans faces other than Liberation Sans are
// rejected.
TEST(RealWindow, TheWelcomeSendersLineWithItsDateFitsTheDefaultWindow)
{
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "run under xvfb-run";
    t_x11 x;
    ASSERT_TRUE(x.Ok());
    QTemporaryDir config;
    ASSERT_TRUE(config.isValid());
    QFile conf(config.filePath(QStringLiteral("fonts.conf")));
    ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
    // The include is found on fontconfig's own path: the system's settings.
    conf.write(
        "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
        "<fontconfig><include>fonts.conf</include><selectfont><rejectfont>");
    for (const char *family : { "Noto Sans", "Noto Sans Display", "Open Sans" })
        conf.write(QByteArray("<pattern><patelt name=\"family\"><string>") + family
            + "</string></patelt></pattern>");
    conf.write("</rejectfont></selectfont></fontconfig>\n");
    conf.close();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("FONTCONFIG_FILE"), conf.fileName());
    QProcess viewer;
    viewer.setProcessEnvironment(env);
    viewer.setProcessChannelMode(QProcess::ForwardedChannels);
    viewer.start(QStringLiteral(QUILLET_BINARY_DIR "/quillet"),
        { QStringLiteral(QUILLET_SOURCE_DIR "/samples/welcome.eml") });
    ASSERT_TRUE(viewer.waitForStarted(10000));
    const auto senderColour = [](QRgb p) {
        return (p & 0xFFFFFF) == (qRgb(5, 57, 143) & 0xFFFFFF);
    };
    QImage screen;
    const std::optional<std::pair<xcb_window_t, QRect>> window = PaintedWindow(x, viewer,
        std::string("Добро пожаловать в Quillet — ") + QUILLET_VERSION_TITLE, qRgb(5, 57, 143),
        screen);
    ASSERT_TRUE(window.has_value());
    const QRect r = window->second;
    if (const char *dir = std::getenv("QUILLET_GRAB_DIR"))
        screen.save(QString::fromLocal8Bit(dir) + QStringLiteral("/real_welcome.png"));

    // The sender's rows, and the grey date right of the sender's name.
    int top = -1;
    int bottom = -1;
    int senderRight = -1;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int xx = r.left(); xx <= r.right(); ++xx) {
            if (senderColour(screen.pixel(xx, y))) {
                if (top < 0)
                    top = y;
                bottom = y;
                senderRight = std::max(senderRight, xx);
            }
        }
        if (top >= 0 && bottom < y - 4)
            break;
    }
    ASSERT_GE(top, 0);
    const auto dateGrey = [](QRgb p) {
        return qRed(p) == qGreen(p) && qGreen(p) == qBlue(p) && qRed(p) < 200;
    };
    int dateLeft = -1;
    int dateRight = -1;
    for (int y = top; y <= bottom; ++y)
        for (int xx = senderRight + 1; xx <= r.right() - 4; ++xx) // inside the frame
            if (dateGrey(screen.pixel(xx, y))) {
                dateLeft = dateLeft < 0 ? xx : std::min(dateLeft, xx);
                dateRight = std::max(dateRight, xx);
            }
    ASSERT_GE(dateLeft, 0) << "no date after the sender";
    // "(2026-12-21 07:15:00)" at the sender's size is far wider than this.
    EXPECT_GT(dateRight - dateLeft, 120);
    EXPECT_LT(dateRight, r.right() - 10); // the view's right margin

    // Above the 19-pixel status bar, the view's white: no scroll bar.
    const QRect band(r.left() + 4, r.bottom() - 19 - 16, r.width() - 8, 16);
    EXPECT_EQ(CountPixels(screen, band, [](QRgb p) { return (p & 0xFFFFFF) != 0xFFFFFF; }), 0);

    x.Close(window->first);
    ASSERT_TRUE(viewer.waitForFinished(20000));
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
// The viewer started on a file, its window found by its title and painted
// (the subject's colour on the screen); closed at the end.
class RealViewer : public ::testing::Test {
protected:
    void Start(const QString &file, const std::string &title)
    {
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "run under xvfb-run";
        ASSERT_TRUE(m_x.Ok());
        m_viewer.setProcessChannelMode(QProcess::ForwardedChannels);
        m_viewer.setProcessEnvironment(m_environment);
        m_viewer.start(QStringLiteral(QUILLET_BINARY_DIR "/quillet"), { file });
        ASSERT_TRUE(m_viewer.waitForStarted(10000));
        QImage screen;
        m_window = PaintedWindow(m_x, m_viewer, title, qRgb(171, 24, 28), screen);
        ASSERT_TRUE(m_window.has_value()) << "no window titled " << title;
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

    // The viewer's environment, as a fixture derived from this one sets it
    // before Start.
    QProcessEnvironment m_environment = QProcessEnvironment::systemEnvironment();
    t_x11 m_x;
    QProcess m_viewer;
    std::optional<std::pair<xcb_window_t, QRect>> m_window;
};

// The viewer on a fixture, its window shown and painted.
class RealWindowHints : public RealViewer {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(
            Start(QStringLiteral(QUILLET_TEST_DATA "/gui/window.eml"), kWindowTitle));
        // Hints show in the active window.
        m_x.Focus(m_window->first);
    }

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

// The viewer started on path (its own bytes, which need not be UTF-8) in the
// working folder cwd with the environment env.
class t_rawviewer {
public:
    t_rawviewer(const std::string &path, const std::string &cwd, std::vector<std::string> env)
        : m_env(std::move(env))
    {
        const std::string program = QUILLET_BINARY_DIR "/quillet";
        std::vector<char *> argv { const_cast<char *>(program.c_str()),
            const_cast<char *>(path.c_str()), nullptr };
        std::vector<char *> envp;
        for (std::string &v : m_env)
            envp.push_back(v.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
        if (posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~t_rawviewer()
    {
        if (Running()) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    [[nodiscard]] bool Started() const { return m_pid > 0; }
    [[nodiscard]] bool Running()
    {
        if (m_pid <= 0 || m_done)
            return false;
        int status = 0;
        if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_done = true;
            m_status = status;
        }
        return !m_done;
    }
    // Waits up to ms for the end; the exit status, or -1.
    int WaitForExit(int ms)
    {
        QElapsedTimer clock;
        clock.start();
        while (Running() && clock.elapsed() < ms)
            QThread::msleep(50);
        return m_done && WIFEXITED(m_status) ? WEXITSTATUS(m_status) : -1;
    }

private:
    std::vector<std::string> m_env;
    pid_t m_pid = -1;
    bool m_done = false;
    int m_status = 0;
};

TEST(RealWindowDelete, TheMessageGoesToANewUsersTrashAndNowhereElse)
{
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "run under xvfb-run";
    t_x11 x;
    ASSERT_TRUE(x.Ok());
    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / "x11-delete.XXXXXX").string();
    const std::string root = ::mkdtemp(pattern.data());
    for (const char *dir : { "home", "cwd", "mail", "empty", "run" })
        fs::create_directory(root + "/" + dir);
    fs::permissions(root + "/run", fs::perms::owner_all);
    // A fresh home: no ~/.local/share, no default programs (so the popup
    // starts with "Ответить", "Удалить").
    std::vector<std::string> env;
    for (char **e = environ; *e != nullptr; ++e) {
        const std::string v = *e;
        if (v.rfind("HOME=", 0) != 0 && v.rfind("XDG_", 0) != 0)
            env.push_back(v);
    }
    env.push_back("HOME=" + root + "/home");
    env.push_back("XDG_RUNTIME_DIR=" + root + "/run");
    env.push_back("XDG_DATA_DIRS=" + root + "/empty");
    env.push_back("XDG_CONFIG_DIRS=" + root + "/empty");
    for (const std::string name : { "plain.eml", "m\xFF\xFE.eml" }) {
        SCOPED_TRACE(name);
        const std::string path = root + "/mail/" + name;
        fs::copy_file(QUILLET_TEST_DATA "/commands/commands.eml", path);
        t_rawviewer viewer(path, root + "/cwd", env);
        ASSERT_TRUE(viewer.Started());
        std::optional<std::pair<xcb_window_t, QRect>> window;
        QElapsedTimer clock;
        clock.start();
        const auto subjectColour = [](QRgb p) {
            return (p & 0xFFFFFF) == (qRgb(171, 24, 28) & 0xFFFFFF);
        };
        while (clock.elapsed() < 30000 && viewer.Running()) {
            window = x.FindWindow(std::string("Отчёт & план — ") + QUILLET_VERSION_TITLE);
            if (window
                && CountPixels(QGuiApplication::primaryScreen()->grabWindow(0).toImage(),
                       window->second, subjectColour)
                    > 20)
                break;
            window.reset();
            QThread::msleep(100);
        }
        ASSERT_TRUE(window.has_value()) << "no window";
        x.Focus(window->first);
        // A click on the view first, then the popup at the same place: the
        // first two items are "Ответить" and "Удалить".
        const QPoint inView(window->second.width() / 2, window->second.height() / 2);
        x.Click(window->first, inView, 1);
        x.Click(window->first, inView, 3);
        QThread::msleep(300);
        if (const char *dir = std::getenv("QUILLET_GRAB_DIR"))
            QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromLocal8Bit(dir)
                + (name == "plain.eml" ? QStringLiteral("/real_popup.png")
                                       : QStringLiteral("/real_popup_raw.png")));
        x.Key(window->first, 0xff54); // Down
        x.Key(window->first, 0xff54);
        x.Key(window->first, 0xff0d); // Return
        EXPECT_EQ(viewer.WaitForExit(20000), 0) << "the window stays";
        EXPECT_FALSE(fs::exists(path));
        const std::string trashed = root + "/home/.local/share/Trash/files/" + name;
        EXPECT_TRUE(fs::exists(trashed)) << "not in the trash";
        EXPECT_TRUE(fs::exists(root + "/home/.local/share/Trash/info/" + name + ".trashinfo"));
    }
    EXPECT_TRUE(fs::is_empty(root + "/cwd")) << "the working folder was written";
    EXPECT_TRUE(fs::is_empty(root + "/mail"));
    fs::remove_all(root);
}

// The keys of samples/welcome.eml's window, typed on the keyboard.
class RealWindowKeys : public RealViewer {
protected:
    static constexpr xcb_keysym_t kCtrl = 0xffe3;
    static constexpr xcb_keysym_t kReturn = 0xff0d;
    static constexpr xcb_keysym_t kEscape = 0xff1b;

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(Start(QString::fromUtf8(kWelcome),
            std::string("Добро пожаловать в Quillet — ") + QUILLET_VERSION_TITLE));
        // No window manager: a click gives the window the pointer's focus.
        m_x.Click(m_window->second.center());
        m_x.Focus(m_window->first);
        QThread::msleep(200);
    }

    std::optional<std::pair<xcb_window_t, QRect>> WaitForWindow(const std::string &title)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 30000 && m_viewer.state() == QProcess::Running) {
            auto window = m_x.FindWindow(title);
            if (window) {
                QThread::msleep(300); // its first paint
                return window;
            }
            QThread::msleep(100);
        }
        return std::nullopt;
    }

    // The clipboard's text once it holds what want accepts, else the last
    // text seen.
    static QString WaitForClipboard(const std::function<bool(const QString &)> &want)
    {
        QString text;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 10000) {
            QCoreApplication::processEvents();
            text = QGuiApplication::clipboard()->text();
            if (want(text))
                break;
            QThread::msleep(100);
        }
        return text;
    }

    static void Grab(const char *name)
    {
        if (const char *dir = std::getenv("QUILLET_GRAB_DIR"))
            QGuiApplication::primaryScreen()->grabWindow(0).save(
                QString::fromLocal8Bit(dir) + QLatin1Char('/') + QLatin1String(name));
    }

    static constexpr const char *kWelcome = QUILLET_SOURCE_DIR "/samples/welcome.eml";
};

TEST_F(RealWindowKeys, CtrlFAWordEnterAndCtrlCCopyTheWord)
{
    m_x.Keys({ kCtrl, 'f' });
    m_x.Type("message");
    m_x.Keys({ kReturn });
    QThread::msleep(200);
    Grab("real_find_bar.png");
    m_x.Keys({ kCtrl, 'c' });
    const QString copied =
        WaitForClipboard([](const QString &t) { return t == QStringLiteral("message"); });
    EXPECT_EQ(copied, QStringLiteral("message"));
    // Escape closes the bar...
    m_x.Keys({ kEscape });
    QThread::msleep(200);
    // ...and with the bar closed, the window.
    m_x.Keys({ kEscape });
    ASSERT_TRUE(m_viewer.waitForFinished(20000));
    EXPECT_EQ(m_viewer.exitCode(), 0);
    m_window.reset();
}

TEST_F(RealWindowKeys, CtrlUOpensTheSourceWhoseTextHoldsTheContentTypeLines)
{
    m_x.Keys({ kCtrl, 'u' });
    const auto source = WaitForWindow(std::string("Source: Добро пожаловать в Quillet"));
    ASSERT_TRUE(source.has_value()) << "no source window";
    m_x.Click(source->second.center());
    m_x.Focus(source->first);
    QThread::msleep(200);
    m_x.Keys({ kCtrl, 'f' });
    m_x.Type("content");
    QThread::msleep(300);
    Grab("real_source_window.png");
    m_x.Keys({ kEscape });
    m_x.Keys({ kCtrl, 'a' });
    m_x.Keys({ kCtrl, 'c' });
    const QString copied = WaitForClipboard(
        [](const QString &t) { return t.contains(QStringLiteral("Content-Type:")); });
    QFile file(QString::fromUtf8(kWelcome));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    int lines = 0;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (!line.startsWith("Content-Type:"))
            continue;
        ++lines;
        EXPECT_TRUE(copied.contains(QString::fromLatin1(line.trimmed()))) << line.toStdString();
    }
    EXPECT_GE(lines, 5);
    m_x.Close(source->first);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// The viewer on the sample message with a desktop of its own: a recording
// script is the default program for web addresses (GIO reads the temporary
// XDG folders).
class RealWindowTabs : public RealViewer {
protected:
    void SetUp() override
    {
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
        ASSERT_NO_FATAL_FAILURE(Start(QStringLiteral(QUILLET_SOURCE_DIR "/samples/welcome.eml"),
            std::string("Добро пожаловать в Quillet — ") + QUILLET_VERSION_TITLE));
        // Keys go to the active window.
        m_x.Focus(m_window->first);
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

TEST_F(RealWindowTabs, ThreeTabsAndEnterOpenTheFirstLink)
{
    constexpr uint32_t kTab = 0xff09;
    constexpr uint32_t kReturn = 0xff0d;
    const QImage before = Screen();
    for (int i = 0; i < 3; ++i)
        m_x.Key(m_window->first, kTab);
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
