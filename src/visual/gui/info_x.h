#pragma once

// TInfoX: the main window's status bar. It shows one simple text, draws the
// themed status-bar background and is repainted whole on every resize.

#include <QRect>
#include <QStatusBar>
#include <QString>

class QTimer;

namespace quillet {

class TInfoX : public QStatusBar {
    Q_OBJECT
public:
    explicit TInfoX(QWidget *parent = nullptr);

    // The simple text (the window puts the message file's path here); it is
    // also the bar's accessible name.
    void SetSimpleText(const QString &text);
    // Shows note instead of the simple text for ms milliseconds.
    void ShowNote(const QString &note, int ms);
    [[nodiscard]] const QString &Note() const { return m_note; }
    [[nodiscard]] const QString &SimpleText() const { return m_simpleText; }
    // Where the simple text is drawn (3 pixels in from either side), and the
    // width the whole text needs in the bar's font; a wider text is cut off.
    [[nodiscard]] QRect TextRect() const { return rect().adjusted(3, 0, -3, 0); }
    [[nodiscard]] int SimpleTextWidth() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QString m_simpleText;
    QString m_note;
    QTimer *m_noteTimer = nullptr;
};

} // namespace quillet
