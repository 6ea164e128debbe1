#pragma once

// The viewer's application object and start-up: the default handler around
// every event, the desktop services, the file and print dialogs, the fonts,
// the title, the icon and the hint window.

#include <QApplication>
#include <QIcon>
#include <QLocale>
#include <QTranslator>
#include <memory>
#include <string>

namespace quillet {

class t_application : public QApplication {
    Q_OBJECT
public:
    t_application(int &argc, char **argv);
    ~t_application() override;

    // The default handler: an exception that leaves an event handler is
    // shown (or, for the silent-abort error, dropped) and the program goes
    // on; nothing reaches Qt's event loop.
    bool notify(QObject *receiver, QEvent *event) override;

private:
    struct t_services;
    std::unique_ptr<t_services> m_services;
};

// Installs Qt's own translation (qt_XX.qm of Qt's translations folder, from
// qt6-translations-l10n) for locale on app, so that the file, print and
// question dialogs speak the user's language beside our texts. The
// translator installed (app owns it), or nullptr when Qt has none for the
// locale (English needs none).
QTranslator *LoadQtTranslation(QCoreApplication &app, const QLocale &locale);

// The program's window icon: the picture of the installed quillet.svg, drawn.
[[nodiscard]] QIcon QuilletIcon();

} // namespace quillet
