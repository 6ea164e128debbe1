#pragma once

// TFindBar: the find bar of a window showing a text view, a tool bar for the
// bottom edge of the window: "Find:", the text field, the previous and next
// buttons, what the last search found, and the close button. Typing finds
// incrementally; Enter goes to the next match, Shift+Enter to the previous;
// Ctrl+C in the field with nothing selected in it copies the view's
// selection (the current match). Closing takes the marks away and gives the
// focus back to the view. The finding itself is t_textfind's.

#include "view/text_find.h"

#include <QToolBar>

class QLabel;
class QLineEdit;

namespace quillet {

class TTextEdit;

class TFindBar : public QToolBar {
    Q_OBJECT
public:
    explicit TFindBar(TTextEdit &view, QWidget *parent = nullptr);

    // Shows the bar with the focus in its field, the field's text selected.
    void Open();
    // Hides the bar and gives the focus to the view.
    void Close();
    void FindNext();
    void FindPrevious();

    [[nodiscard]] QLineEdit &Field();
    // What the last search found, as the bar shows it.
    [[nodiscard]] QString StatusText() const;
    [[nodiscard]] t_textfind &Finder() { return m_find; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void setVisible(bool visible) override;

private:
    void Show(t_findresult result);
    // The bar's contents, made the first time it shows or its field is asked
    // for: their fonts and the icon theme's icons cost milliseconds, which a
    // window that never finds does not pay at its start.
    void Build();

    TTextEdit &m_view;
    t_textfind m_find;
    QLineEdit *m_field = nullptr;
    QLabel *m_status = nullptr;
};

} // namespace quillet
