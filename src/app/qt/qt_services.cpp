/*
 * Sets up Qt in a fixed order: message handler first, then the platform choice, then the
 * application object, so that Qt's own start-up already meets both. The text-only form begins with
 * a QCoreApplication and hands Shared a callback that replaces it. The message prefix and handler
 * are process-wide and stay installed after the object is gone.
 */
#include "app/qt/qt_services.h"

#include "app/qt/shared_services.h"
#include "platform/qt/font_substitutes.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <cstdio>
#include <memory>

namespace quillet {

namespace {

    // Only the pointer is kept, so the program name must stay valid as long as messages can
    // arrive.
    const char *g_program = "quillet";

    void QuietMessages(QtMsgType type, const QMessageLogContext &, const QString &message)
    {
        if (type == QtCriticalMsg || type == QtFatalMsg)
            std::fprintf(stderr, "%s: %s\n", g_program, message.toLocal8Bit().constData());
    }

} // namespace

struct t_qtservices::t_impl {
    // The painting form.
    t_impl(int &argc, char **argv)
        : App(std::make_unique<QGuiApplication>(argc, argv))
    {
    }
    // The text-only form; its desktop swaps the QCoreApplication for a
    // QGuiApplication when it needs the icon theme.
    t_impl(int &argc, char **argv, t_textonly)
        : App(std::make_unique<QCoreApplication>(argc, argv))
        , Shared([this, &argc, argv] {
            // Qt allows one application object at a time, so the old one must go before its
            // successor is constructed.
            App.reset();
            if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
                qputenv("QT_QPA_PLATFORM", "offscreen");
            App = std::make_unique<QGuiApplication>(argc, argv);
        })
    {
    }
    // Declared before Shared so that it is destroyed after it.
    std::unique_ptr<QCoreApplication> App;
    t_sharedservices Shared;
};

t_qtservices::t_qtservices(int &argc, char **argv, const char *program, bool offscreen)
{
    g_program = program;
    qInstallMessageHandler(&QuietMessages);
    if (offscreen && !qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    m_impl = std::make_unique<t_impl>(argc, argv);
    InstallFontSubstitutes();
}

t_qtservices::t_qtservices(int &argc, char **argv, const char *program, t_textonly)
{
    g_program = program;
    qInstallMessageHandler(&QuietMessages);
    m_impl = std::make_unique<t_impl>(argc, argv, t_textonly {});
}

t_qtservices::~t_qtservices() = default;

} // namespace quillet
