/*
 * Each set of keys becomes a QAction owned by the window, whose trigger runs a small closure
 * through Guarded. The closures ask for the find bar and its open state at each press, not when
 * the keys are set up. They hold plain pointers to the window and the view, so the view must
 * outlive the actions.
 */
#include "view/gui/view_actions.h"

#include "platform/gui/message_boxes.h"
#include "view/gui/find_bar.h"
#include "view/gui/text_edit.h"

#include <QAction>
#include <QWidget>
#include <functional>
#include <initializer_list>

namespace quillet {

namespace {

    void AddAction(
        QWidget &window, std::initializer_list<QKeySequence> keys, std::function<void()> run)
    {
        auto *action = new QAction(&window);
        action->setShortcuts(QList<QKeySequence>(keys));
        action->setShortcutContext(Qt::WindowShortcut);
        // The connection owns run by move, since the parameter is gone when a key is pressed.
        QObject::connect(action, &QAction::triggered, &window,
            [run = std::move(run)] { Guarded([&run] { run(); }); });
        window.addAction(action);
    }

} // namespace

void AddViewActions(QWidget &window, TTextEdit &view, const std::function<TFindBar &()> &bar,
    const std::function<bool()> &isOpen)
{
    TTextEdit *v = &view;
    AddAction(window,
        { QKeySequence(Qt::CTRL | Qt::Key_Equal), QKeySequence(Qt::CTRL | Qt::Key_Plus) }, [v] {
            if (!v->ZoomLocked)
                v->ZoomIn();
        });
    AddAction(window, { QKeySequence(Qt::CTRL | Qt::Key_Minus) }, [v] {
        if (!v->ZoomLocked)
            v->ZoomOut();
    });
    AddAction(window, { QKeySequence(Qt::CTRL | Qt::Key_0) }, [v] {
        if (!v->ZoomLocked)
            v->SetZoom(100);
    });
    // bar is copied into the closure because the caller's function object may not last until the
    // key comes.
    AddAction(window, { QKeySequence(Qt::CTRL | Qt::Key_F) }, [bar] { bar().Open(); });
    AddAction(window, { QKeySequence(Qt::Key_F3) }, [bar, isOpen] {
        if (isOpen())
            bar().FindNext();
        else
            bar().Open();
    });
    AddAction(window, { QKeySequence(Qt::SHIFT | Qt::Key_F3) }, [bar, isOpen] {
        if (isOpen())
            bar().FindPrevious();
        else
            bar().Open();
    });
    QWidget *w = &window;
    // isOpen is asked first, so Escape does not make a find bar merely to close it.
    AddAction(window, { QKeySequence(Qt::Key_Escape) }, [w, bar, isOpen] {
        if (isOpen())
            bar().Close();
        else
            w->close();
    });
}

} // namespace quillet
