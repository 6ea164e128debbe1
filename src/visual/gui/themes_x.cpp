/*
 * Tracks whether the application's Qt style counts as themed and draws three kinds of background
 * through that style. One shared object, built on first use, filters the events of a hidden
 * widget; a StyleChange seen there refreshes ThemeInUse and then runs OnThemeChange. Drawing does
 * nothing while ThemeInUse is false, so a plain style gets no background from here. A Qt post
 * routine frees the object when the application shuts down.
 */
#include "visual/gui/themes_x.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QWidget>

namespace quillet {

namespace {

    std::unique_ptr<TThemeServices> g_services;

    void FreeSharedThemeServices()
    {
        g_services.reset();
    }

} // namespace

TThemeServices::TThemeServices()
    : m_listener(std::make_unique<QWidget>())
{
    // Only polished widgets are told of a new application style.
    m_listener->ensurePolished();
    m_listener->installEventFilter(this);
    ThemeLibraryLoaded = qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr;
    Update();
}

TThemeServices::~TThemeServices() = default;

bool TThemeServices::StyleIsThemed(const QStyle *style)
{
    // A null style counts as unthemed. The whole name is compared, so "Windows" is unthemed in any
    // case while "windowsvista" is themed.
    return style != nullptr
        && style->name().compare(QLatin1String("windows"), Qt::CaseInsensitive) != 0;
}

void TThemeServices::Update()
{
    ThemeInUse = ThemeLibraryLoaded && StyleIsThemed(QApplication::style());
}

bool TThemeServices::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_listener.get() && event->type() == QEvent::StyleChange) {
        // ThemeInUse is refreshed first, so a callback that asks VisualStylesOn gets the answer
        // for the new style.
        Update();
        if (OnThemeChange)
            OnThemeChange();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

// Only Edit looks at state, and part has no effect. The painter leaves with the settings it came
// with.
void TThemeServices::DrawThemedPart(QPainter &painter, const QWidget *widget,
    t_themeelement element, int /*part*/, int state, const QRect &r, const QRect *clip) const
{
    if (!ThemeInUse)
        return;
    QStyle *style = widget ? widget->style() : QApplication::style();
    painter.save();
    // IntersectClip narrows a clip the caller has already set instead of replacing it.
    if (clip)
        painter.setClipRect(*clip, Qt::IntersectClip);
    switch (element) {
    case t_themeelement::Edit: {
        QStyleOptionFrame option;
        if (widget)
            option.initFrom(widget);
        // Rectangle and state are set after initFrom, which fills in the widget's own.
        option.rect = r;
        option.state = QStyle::State_Enabled | QStyle::State_Sunken;
        // State 1 is the enabled look; other values draw a disabled frame.
        if (state != 1)
            option.state &= ~QStyle::State_Enabled;
        option.lineWidth = style->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, widget);
        option.midLineWidth = 0;
        option.frameShape = QFrame::StyledPanel;
        style->drawPrimitive(QStyle::PE_FrameLineEdit, &option, &painter, widget);
        break;
    }
    case t_themeelement::Status: {
        QStyleOption option;
        if (widget)
            option.initFrom(widget);
        option.rect = r;
        // The status bar's panel starts from the window colour; some styles
        // only draw a line over it.
        painter.fillRect(r, option.palette.window());
        style->drawPrimitive(QStyle::PE_PanelStatusBar, &option, &painter, widget);
        break;
    }
    case t_themeelement::Tooltip: {
        QStyleOptionFrame option;
        if (widget)
            option.initFrom(widget);
        option.rect = r;
        option.palette.setCurrentColorGroup(QPalette::Inactive);
        style->drawPrimitive(QStyle::PE_PanelTipLabel, &option, &painter, widget);
        break;
    }
    }
    painter.restore();
}

TThemeServices &SharedThemeServices()
{
    if (!g_services) {
        g_services = std::make_unique<TThemeServices>();
        // Its hidden window must go while the application still exists.
        qAddPostRoutine(&FreeSharedThemeServices);
    }
    return *g_services;
}

bool VisualStylesOn(const TThemeServices &services)
{
    return services.ThemeLibraryLoaded && services.ThemeInUse && services.ComCtl6;
}

} // namespace quillet
