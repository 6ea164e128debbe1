#include "app/qt/qt_services.h"

#include "app/desktop.h"
#include "app/qt/desktop_freedesktop.h"
#include "platform/date_text.h"
#include "platform/qt/date_text_qt.h"

#include <QGuiApplication>

#include <cstdio>
#include <memory>

namespace quillet {

namespace {

    const char *g_program = "quillet";

    void QuietMessages(QtMsgType type, const QMessageLogContext &, const QString &message)
    {
        if (type == QtCriticalMsg || type == QtFatalMsg)
            std::fprintf(stderr, "%s: %s\n", g_program, message.toLocal8Bit().constData());
    }

} // namespace

struct t_qtservices::t_impl {
    t_impl(int &argc, char **argv)
        : App(argc, argv)
    {
    }
    QGuiApplication App;
    t_freedesktop Desktop;
};

t_qtservices::t_qtservices(int &argc, char **argv, const char *program, bool offscreen)
{
    g_program = program;
    qInstallMessageHandler(&QuietMessages);
    if (offscreen && !qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    m_impl = std::make_unique<t_impl>(argc, argv);
    SetDesktop(&m_impl->Desktop);
    InstallLocaleDateTimeText();
}

void t_qtservices::LeaveOutIcons()
{
    m_impl->Desktop.LeaveOutIcons();
}

t_qtservices::~t_qtservices()
{
    SetDesktop(nullptr);
    SetDateTimeTextFunction(nullptr);
}

} // namespace quillet
