#pragma once

// TInfoX: the main window's status bar. It shows one simple text, draws the
// themed status-bar background and is repainted whole on every resize.

#include <QStatusBar>
#include <QString>

namespace quillet {

class TInfoX : public QStatusBar {
    Q_OBJECT
public:
    explicit TInfoX(QWidget *parent = nullptr);

    // The simple text (the window puts the message file's path here).
    void SetSimpleText(const QString &text);
    [[nodiscard]] const QString &SimpleText() const { return m_simpleText; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QString m_simpleText;
};

} // namespace quillet
