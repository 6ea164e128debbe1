#include "platform/qt/font_substitutes.h"

#include "platform/side_thread.h"

#include <QByteArray>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QStandardPaths>

#include <atomic>
#include <dlfcn.h>
#include <memory>
#include <utility>

namespace quillet {

namespace {

    // Widths are the average advance of a character over one Latin and one
    // Cyrillic pangram together, in 1/2048 em, measured with QFontMetricsF
    // (no kerning, no hinting). The installed candidates measure:
    //
    //   Liberation Sans 1003   Wine Tahoma 1003   Noto Sans Display 1006
    //   Open Sans 1054         Noto Sans 1064     DejaVu Sans 1152
    //   Liberation Serif 924
    //
    // The originals, from their published average widths (one weighting of
    // Latin text for every face: Segoe UI 970, Tahoma 967, Arial 975,
    // Verdana 1108, Times New Roman 890), scaled by Liberation Sans, Arial's
    // metric copy: Segoe UI 998, Verdana 1140. MS Sans Serif is a bitmap face:
    // its 8-point Cyrillic strike (13 pixels high, an em of 11) averages
    // 5.32 pixels a character on the sample, 991.
    //
    // So Segoe UI and MS Sans Serif take Liberation Sans (Noto Sans Display
    // next), Verdana DejaVu Sans (drawn on Verdana's metrics), Times New Roman
    // Liberation Serif (its metric copy); Tahoma has Wine's metric copy, and
    // when Wine's file is missing the sans list, whose first face has
    // Tahoma's width.
    const QStringList &NarrowSans()
    {
        static const QStringList faces { QStringLiteral("Liberation Sans"),
            QStringLiteral("Noto Sans Display"), QStringLiteral("Open Sans"),
            QStringLiteral("Noto Sans") };
        return faces;
    }

    constexpr QLatin1String kTahoma("Tahoma");

    // The thread of StartFontconfig, joined before the font database is used
    // and at the latest when the program ends.
    std::unique_ptr<t_sidethread> g_fontconfigStart;
    std::atomic<bool> g_fontconfigDone { false };

    void AwaitFontconfig()
    {
        if (g_fontconfigStart != nullptr)
            g_fontconfigStart->Join();
    }

    // The five faces with the family each is drawn with, set by
    // InstallFontSubstitutes (empty before).
    struct t_drawnface {
        const char *Face;
        QString Family;
    };
    t_drawnface g_drawn[] = { { "Segoe UI", {} }, { "Tahoma", {} }, { "MS Sans Serif", {} },
        { "Verdana", {} }, { "Times New Roman", {} } };

    // Wine's Tahoma (Debian's fonts-wine) lives in a folder of Wine's own,
    // which fontconfig does not read; its file is added for this process
    // only. Only the regular face is taken: the package's tahomabd.ttf
    // carries Tahoma Bold's advances over the regular outlines, so bold text
    // would come out thin and spaced out; without it Qt emboldens the
    // regular outlines, which keeps the regular advances (about 12 % narrower
    // than Tahoma Bold). Empty when the file is missing.
    QString WineTahomaFile()
    {
        return QStandardPaths::locate(
            QStandardPaths::GenericDataLocation, QStringLiteral("wine/fonts/tahoma.ttf"));
    }

    // Adds Wine's Tahoma as a Qt application font; returns the family it
    // brings, empty when there is none.
    QString AddWineTahoma()
    {
        const QString path = WineTahomaFile();
        if (path.isEmpty())
            return {};
        const int id = QFontDatabase::addApplicationFont(path);
        return id >= 0 ? QFontDatabase::applicationFontFamilies(id).value(0) : QString();
    }

    // What StartFontconfig's thread does: fontconfig's start, then Wine's
    // Tahoma added to fontconfig's own fonts of this process, so that the
    // font database lists it with the installed faces when it is first read
    // and InstallFontSubstitutes has nothing to add (a Qt application font
    // is parsed on the GUI thread, and makes Qt drop and read its whole font
    // list again when the program ends).
    void StartFontconfigThread(
        int (*init)(), int (*addFile)(void *, const unsigned char *), const QByteArray &tahoma)
    {
        init();
        if (addFile != nullptr && !tahoma.isEmpty())
            addFile(nullptr, reinterpret_cast<const unsigned char *>(tahoma.constData()));
        g_fontconfigDone.store(true, std::memory_order_release);
    }

} // namespace

void StartFontconfig()
{
    if (g_fontconfigStart != nullptr)
        return;
    // fontconfig is loaded with Qt's GUI library, which this program links;
    // its functions are looked up rather than linked, so that the program
    // needs no fontconfig headers. Once FcInit has run, Qt's own returns at
    // once.
    using t_fcinit = int (*)();
    using t_fcaddfile = int (*)(void *, const unsigned char *);
    const auto init = reinterpret_cast<t_fcinit>(::dlsym(RTLD_DEFAULT, "FcInit"));
    const auto addFile =
        reinterpret_cast<t_fcaddfile>(::dlsym(RTLD_DEFAULT, "FcConfigAppFontAddFile"));
    if (init == nullptr)
        return;
    // The file is looked for here, before any other thread runs.
    QByteArray tahoma = QFile::encodeName(WineTahomaFile());
    g_fontconfigStart = std::make_unique<t_sidethread>([init, addFile, tahoma = std::move(tahoma)] {
        StartFontconfigThread(init, addFile, tahoma);
    });
}

bool FontconfigStarting()
{
    return g_fontconfigStart != nullptr && !g_fontconfigDone.load(std::memory_order_acquire);
}

QStringList FaceStandIns(const QString &face)
{
    if (face == QLatin1String("Segoe UI") || face == QLatin1String("MS Sans Serif")
        || face == kTahoma)
        return NarrowSans();
    if (face == QLatin1String("Verdana"))
        return { QStringLiteral("DejaVu Sans") };
    if (face == QLatin1String("Times New Roman"))
        return { QStringLiteral("Liberation Serif") };
    return {};
}

void InstallFontSubstitutes()
{
    if (qGuiApp == nullptr)
        return;
    AwaitFontconfig();
    const QStringList installed = QFontDatabase::families();
    for (t_drawnface &drawn : g_drawn) {
        const QString face = QLatin1String(drawn.Face);
        drawn.Family = face;
        if (installed.contains(face, Qt::CaseInsensitive))
            continue;
        QStringList standIns = FaceStandIns(face);
        // Wine's Tahoma is an application font, which the list above
        // predates.
        QString wine;
        if (face == kTahoma) {
            wine = AddWineTahoma();
            if (wine.compare(kTahoma, Qt::CaseInsensitive) == 0)
                continue;
            if (!wine.isEmpty())
                standIns.prepend(wine);
        }
        QFont::removeSubstitutions(face);
        QFont::insertSubstitutions(face, standIns);
        for (const QString &standIn : standIns) {
            if (standIn == wine || installed.contains(standIn, Qt::CaseInsensitive)) {
                drawn.Family = standIn;
                break;
            }
        }
    }
}

QString DrawnFace(const QString &face)
{
    for (const t_drawnface &drawn : g_drawn)
        if (!drawn.Family.isEmpty()
            && face.compare(QLatin1String(drawn.Face), Qt::CaseInsensitive) == 0)
            return drawn.Family;
    return face;
}

} // namespace quillet
