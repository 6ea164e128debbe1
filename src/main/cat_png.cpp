/*
 * Runs Qt without a window and paints a message into a PNG file. A t_qtservices object has to be
 * alive around RenderPng, because its QGuiApplication provides the fonts and its desktop answers
 * are reached through a global pointer.
 */
#include "cat_png.h"

#include "app/desktop.h"
#include "app/message_view.h"
#include "app/qt/desktop_freedesktop.h"
#include "app/qt/view_image.h"
#include "platform/cp1251.h"
#include "platform/date_text.h"
#include "platform/qt/date_text_qt.h"

#include <QGuiApplication>

#include <cstdio>
#include <memory>
#include <unistd.h>

namespace quillet {

namespace {

    void QuietMessages(QtMsgType type, const QMessageLogContext &, const QString &message)
    {
        if (type == QtCriticalMsg || type == QtFatalMsg)
            std::fprintf(stderr, "quillet-cat: %s\n", message.toLocal8Bit().constData());
    }

} // namespace

// App comes first, so it is built before Desktop and destroyed after it.
struct t_qtservices::t_impl {
    t_impl(int &argc, char **argv)
        : App(argc, argv)
    {
    }
    QGuiApplication App;
    t_freedesktop Desktop;
};

t_qtservices::t_qtservices(int &argc, char **argv)
{
    // Installed before the application object, so that messages from Qt's start-up are filtered
    // too.
    qInstallMessageHandler(&QuietMessages);
    // quillet-cat never needs a display.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    m_impl = std::make_unique<t_impl>(argc, argv);
    SetDesktop(&m_impl->Desktop);
    InstallLocaleDateTimeText();
}

t_qtservices::~t_qtservices()
{
    // This body runs before m_impl is destroyed, so the global pointer never outlives the desktop
    // object.
    SetDesktop(nullptr);
    SetDateTimeTextFunction(nullptr);
}

int RenderPng(const std::string &file, const std::string &out, int width)
{
    const t_viewimage view = RenderMessageImage(
        [&](t_messageview &message, t_textcontrol &into) {
            if (file == "-")
                message.LoadMessageFromInput(into, STDIN_FILENO, file);
            else
                message.LoadMessage(into, file);
        },
        width);
    // A failed save is reported first: 3 wins over 1 when the view also has an error text.
    if (!view.Image.save(QString::fromStdString(out), "PNG")) {
        std::fprintf(stderr, "quillet-cat: cannot write %s\n", out.c_str());
        return 3;
    }
    if (!view.ErrorText.empty()) {
        std::fprintf(stderr, "quillet-cat: %s\n", Cp1251ToUtf8(view.ErrorText).c_str());
        return 1;
    }
    return 0;
}

} // namespace quillet
