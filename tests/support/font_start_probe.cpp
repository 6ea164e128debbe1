// font_start_probe: the viewer's font start as quillet runs it, in a process
// of its own (StartFontconfig first thing, then the QGuiApplication and
// InstallFontSubstitutes). Exits 0 when each of the five Windows faces, regular
// and bold, is drawn with the family DrawnFace names for it, and Tahoma with
// Wine's Tahoma where its file is installed, added by the start rather than as
// an application font; else names what differs.

#include "platform/qt/font_substitutes.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QStandardPaths>

#include <cstdio>

int main(int argc, char **argv)
{
    quillet::StartFontconfig();
    QGuiApplication app(argc, argv);
    quillet::InstallFontSubstitutes();
    int failures = 0;
    for (const char *face :
        { "Segoe UI", "Tahoma", "MS Sans Serif", "Verdana", "Times New Roman" }) {
        const QString name = QLatin1String(face);
        const QString expected = quillet::DrawnFace(name);
        for (const bool bold : { false, true }) {
            QFont f(name);
            f.setPixelSize(17);
            f.setBold(bold);
            const QString drawn = QFontInfo(f).family();
            if (drawn != expected) {
                std::printf("%s%s: drawn with %s, not %s\n", face, bold ? " bold" : "",
                    drawn.toUtf8().constData(), expected.toUtf8().constData());
                ++failures;
            }
        }
    }
    const bool wine = !QStandardPaths::locate(
        QStandardPaths::GenericDataLocation, QStringLiteral("wine/fonts/tahoma.ttf"))
                           .isEmpty();
    if (wine && quillet::DrawnFace(QStringLiteral("Tahoma")) != QLatin1String("Tahoma")) {
        std::printf("Wine's Tahoma is installed but not drawn\n");
        ++failures;
    }
    // The start added it to fontconfig itself: no application font was needed.
    if (wine && QFontDatabase::removeAllApplicationFonts()) {
        std::printf("Wine's Tahoma came as an application font\n");
        ++failures;
    }
    return failures == 0 ? 0 : 1;
}
