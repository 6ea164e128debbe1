#pragma once

// The visual-style services over QStyle: whether the application's style
// draws its own themed backgrounds, and drawing the three the viewer uses
// (the status bar's, the hint window's and the edit frame of the text view).

#include <QObject>
#include <QRect>
#include <functional>
#include <memory>

class QPainter;
class QStyle;
class QWidget;

namespace quillet {

// The theme classes the viewer draws.
enum class t_themeelement { Edit, Status, Tooltip };

class TThemeServices : public QObject {
    Q_OBJECT
public:
    TThemeServices();
    ~TThemeServices() override;

    // The widgets library is the one with styled controls (always, with Qt 6).
    bool ComCtl6 = true;
    // A QApplication with a style exists.
    bool ThemeLibraryLoaded = false;
    // The style in use draws themed backgrounds (every style but the classic
    // "Windows" one).
    bool ThemeInUse = false;
    // Called after a style change has been read.
    std::function<void()> OnThemeChange;

    // Reads the style in use again.
    void Update();

    // The themed background of the element's part and state in r, clipped to
    // clip when one is given. widget gives the palette and the style options.
    void DrawThemedPart(QPainter &painter, const QWidget *widget, t_themeelement element, int part,
        int state, const QRect &r, const QRect *clip = nullptr) const;

    // Whether a style counts as themed.
    [[nodiscard]] static bool StyleIsThemed(const QStyle *style);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // A hidden window that receives the style-change notices.
    std::unique_ptr<QWidget> m_listener;
};

// The one TThemeServices of the process, made on the first call (a
// QApplication must exist), freed when the application ends.
[[nodiscard]] TThemeServices &SharedThemeServices();

// ThemeLibraryLoaded, ThemeInUse and ComCtl6 all true.
[[nodiscard]] bool VisualStylesOn(const TThemeServices &services);
[[nodiscard]] inline bool VisualStylesOn()
{
    return VisualStylesOn(SharedThemeServices());
}

} // namespace quillet
