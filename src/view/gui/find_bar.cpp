/*
 * Runs a search bar over a text view. Its widgets are built on first use, and typed text, buttons
 * and keys all end in calls on the search object m_find, whose result goes through Show to the
 * status label. Patterns pass to the search as Windows-1251 bytes, and status text comes back the
 * same way. Closing stops the search but keeps the widgets and the typed text, so reopening can
 * search for it again.
 */
#include "view/gui/find_bar.h"

#include "platform/desktop_values.h"
#include "platform/gui/message_boxes.h"
#include "platform/qt/qt_text.h"
#include "view/gui/text_edit.h"

#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>

namespace quillet {

namespace {

    QString Text(const char *english, const char *russian)
    {
        return QString::fromUtf8(RussianUI ? russian : english);
    }

} // namespace

TFindBar::TFindBar(TTextEdit &view, QWidget *parent)
    : QToolBar(parent)
    , m_view(view)
    , m_find(view)
{
    setObjectName(QStringLiteral("FindBar"));
    setMovable(false);
    setFloatable(false);
    setContextMenuPolicy(Qt::PreventContextMenu);
    // Keeps the bar out of the toolbar list a main window offers, so it is opened and closed
    // through its own methods.
    toggleViewAction()->setVisible(false);
    // Reaches setVisible with false, which builds nothing.
    hide();
}

void TFindBar::Build()
{
    // A set m_field marks the bar as built, so repeated calls add no second set of widgets.
    if (m_field != nullptr)
        return;
    addWidget(new QLabel(Text("Find:", "Найти:"), this));
    m_field = new QLineEdit(this);
    m_field->setClearButtonEnabled(true);
    m_field->setMinimumWidth(fontMetrics().averageCharWidth() * 28);
    m_field->installEventFilter(this);
    addWidget(m_field);

    QAction *previous = addAction(
        QIcon::fromTheme(QStringLiteral("go-up"), style()->standardIcon(QStyle::SP_ArrowUp)),
        Text("Previous (Shift+F3)", "Предыдущее (Shift+F3)"));
    previous->setObjectName(QStringLiteral("FindPrevious"));
    connect(previous, &QAction::triggered, this, &TFindBar::FindPrevious);
    QAction *next = addAction(
        QIcon::fromTheme(QStringLiteral("go-down"), style()->standardIcon(QStyle::SP_ArrowDown)),
        Text("Next (F3)", "Следующее (F3)"));
    next->setObjectName(QStringLiteral("FindNext"));
    connect(next, &QAction::triggered, this, &TFindBar::FindNext);

    m_status = new QLabel(this);
    m_status->setContentsMargins(8, 0, 8, 0);
    addWidget(m_status);

    auto *spacer = new QWidget(this);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    addWidget(spacer);
    QAction *close = addAction(QIcon::fromTheme(QStringLiteral("window-close"),
                                   style()->standardIcon(QStyle::SP_TitleBarCloseButton)),
        Text("Close (Escape)", "Закрыть (Escape)"));
    close->setObjectName(QStringLiteral("FindClose"));
    connect(close, &QAction::triggered, this, &TFindBar::Close);

    // Connected after m_status exists, because every change of the text ends in Show, which writes
    // to that label.
    connect(m_field, &QLineEdit::textChanged, this, [this](const QString &text) {
        Guarded([&] { Show(m_find.SetPattern(QStringToCp1251(text))); });
    });
}

// show() and hide() both arrive here, so the widgets exist before the bar first appears.
void TFindBar::setVisible(bool visible)
{
    if (visible)
        Build();
    QToolBar::setVisible(visible);
}

QLineEdit &TFindBar::Field()
{
    Build();
    return *m_field;
}

void TFindBar::Open()
{
    // Read before show(), which would make it false every time.
    const bool wasHidden = isHidden();
    show();
    m_field->setFocus(Qt::ShortcutFocusReason);
    m_field->selectAll();
    // Opened again over the same text: its matches are marked again.
    if (wasHidden && !m_field->text().isEmpty())
        Guarded([this] { Show(m_find.SetPattern(QStringToCp1251(m_field->text()))); });
}

void TFindBar::Close()
{
    Guarded([this] { m_find.Stop(); });
    hide();
    m_view.setFocus(Qt::OtherFocusReason);
}

void TFindBar::FindNext()
{
    Guarded([this] { Show(m_find.Next()); });
}

void TFindBar::FindPrevious()
{
    Guarded([this] { Show(m_find.Previous()); });
}

// Empty until the bar has been built.
QString TFindBar::StatusText() const
{
    return m_status != nullptr ? m_status->text() : QString();
}

void TFindBar::Show(t_findresult result)
{
    m_status->setText(
        Cp1251ToQString(FindStatusText(result, m_find.CurrentNumber(), m_find.MatchCount())));
}

// Sees the field's key presses before the field does; returning true keeps a handled key from it.
bool TFindBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_field || event->type() != QEvent::KeyPress)
        return QToolBar::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        if (key->modifiers().testFlag(Qt::ShiftModifier))
            FindPrevious();
        else
            FindNext();
        return true;
    }
    if (key->key() == Qt::Key_Escape) {
        Close();
        return true;
    }
    // With nothing selected in the field, Copy takes the view's selection, though the focus is
    // here; otherwise the field copies its own.
    if (key->matches(QKeySequence::Copy) && !m_field->hasSelectedText()) {
        Guarded([this] { m_view.CopyToClipboard(); });
        return true;
    }
    return QToolBar::eventFilter(watched, event);
}

} // namespace quillet
