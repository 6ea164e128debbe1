#include "app/gui/application.h"

#include "app/desktop.h"
#include "app/file_types.h"
#include "app/qt/shared_services.h"
#include "dialogs/file_dialog_service.h"
#include "dialogs/folder_dialog.h"
#include "dialogs/gui/file_dialog_qt.h"
#include "dialogs/gui/folder_dialog_qt.h"
#include "dialogs/gui/qt_print_dialog.h"
#include "dialogs/print_dialog.h"
#include "platform/error_sink.h"
#include "platform/gui/message_boxes.h"
#include "platform/qt/font_substitutes.h"
#include "platform/service_slot.h"
#include "view/gui/qt_printing.h"
#include "view/gui/view_accessible.h"
#include "visual/gui/form_font.h"
#include "visual/gui/hint_window.h"

#include <QFile>
#include <QIconEngine>
#include <QLibraryInfo>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace quillet {

// The services, installed while they live; the scopes end first and put the
// defaults back before the services go.
struct t_application::t_services {
    t_sharedservices Shared;
    t_messageboxsink Sink;
    t_qtfiledialogservice Dialogs;
    t_qtprintdialogservice PrintDialogs;
    t_qtfolderdialogservice Folders;
    t_servicescope<t_filedialogservice> DialogsScope { FileDialogSlot, Dialogs };
    t_servicescope<t_folderdialogservice> FoldersScope { FolderDialogSlot, Folders };
    t_servicescope<t_printdialogservice> PrintDialogsScope { PrintDialogSlot, PrintDialogs };
    t_servicescope<t_errorsink> SinkScope { ErrorSinkSlot, Sink };
};

t_application::t_application(int &argc, char **argv)
    : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("quillet"));
    setDesktopFileName(QStringLiteral("quillet"));
    LoadQtTranslation(*this, QLocale::system());
    m_services = std::make_unique<t_services>();
    InitPrintSupport();
    // fontconfig is most often still reading its configuration here; the
    // wait goes to the type and icon tables that attachment lines read.
    if (FontconfigStarting())
        Desktop().Prepare();
    InstallFontSubstitutes();
    LoadDesktopFonts();
    SetApplicationTitleText(ApplicationTitle());
    setWindowIcon(QuilletIcon());
    // Every hint of the program, setToolTip's too, shows in a t_hint2 with
    // the status-bar font just loaded.
    InstallHintWindow();
    // Screen readers see the view's text from its first query on.
    InstallViewAccessibility();
}

t_application::~t_application() = default;

bool t_application::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        HandleEventException();
        return false;
    }
}

QTranslator *LoadQtTranslation(QCoreApplication &app, const QLocale &locale)
{
    auto translator = std::make_unique<QTranslator>(&app);
    if (!translator->load(locale, QStringLiteral("qt"), QStringLiteral("_"),
            QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return nullptr;
    app.installTranslator(translator.get());
    return translator.release();
}

namespace {

    // The icon's picture, drawn on a square of side s: a white envelope with
    // a blue flap on a rounded blue tile, a red quill across it. The same
    // shapes as data/quillet.svg (viewBox 0 0 64 64).
    QPixmap DrawIcon(int s)
    {
        QPixmap pixmap(s, s);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(s / 64.0, s / 64.0);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x2b, 0x5c, 0x9e));
        p.drawRoundedRect(QRectF(2, 2, 60, 60), 12, 12);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(10, 18, 44, 30));
        QPainterPath flap;
        flap.moveTo(10, 18);
        flap.lineTo(32, 36);
        flap.lineTo(54, 18);
        p.setPen(QPen(QColor(0x2b, 0x5c, 0x9e), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(flap);
        QPainterPath quill;
        quill.moveTo(58, 6);
        quill.cubicTo(44, 10, 34, 24, 30, 44);
        quill.cubicTo(40, 34, 50, 24, 58, 6);
        p.setPen(QPen(QColor(0xab, 0x18, 0x1c), 1.5));
        p.setBrush(QColor(0xd8, 0x3a, 0x2e));
        p.drawPath(quill);
        p.setPen(QPen(QColor(0xab, 0x18, 0x1c), 2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(30, 44), QPointF(26, 54));
        return pixmap;
    }

} // namespace

namespace {

    // The icon at all its sizes.
    QIcon DrawnIcon()
    {
        QIcon icon;
        for (int s : { 16, 24, 32, 48, 64, 128, 256 })
            icon.addPixmap(DrawIcon(s));
        return icon;
    }

    // The drawn icon, drawn when something first asks for a picture of it:
    // set at the start, it costs nothing before the first paint where
    // nothing shows it (offscreen, or a window manager that asks later).
    class t_lazyiconengine : public QIconEngine {
    public:
        void paint(
            QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
        {
            Icon().paint(painter, rect, Qt::AlignCenter, mode, state);
        }
        QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
        {
            return Icon().actualSize(size, mode, state);
        }
        QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
        {
            return Icon().pixmap(size, mode, state);
        }
        QPixmap scaledPixmap(
            const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override
        {
            return Icon().pixmap(size, scale, mode, state);
        }
        QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
        {
            return Icon().availableSizes(mode, state);
        }
        bool isNull() override { return false; }
        [[nodiscard]] QString key() const override { return QStringLiteral("quillet-drawn"); }
        [[nodiscard]] QIconEngine *clone() const override { return new t_lazyiconengine(*this); }

    private:
        const QIcon &Icon()
        {
            if (!m_drawn) {
                m_icon = DrawnIcon();
                m_drawn = true;
            }
            return m_icon;
        }

        QIcon m_icon;
        bool m_drawn = false;
    };

} // namespace

QIcon QuilletIcon()
{
    // Drawn rather than looked up: a theme lookup scans the icon folders at
    // every start, and the installed SVG needs a renderer Qt may not have.
    // Desktops take the installed icon from the desktop entry.
    return QIcon(new t_lazyiconengine);
}

} // namespace quillet
