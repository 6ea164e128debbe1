#pragma once

// TForm1: the main window. It shows one message: the text view TextEdit1
// above the status bar InfoX1, which holds the message file's path. Creating
// the window composes the view; the view's double-click and the window's
// popup items lead to the message commands. Resting the mouse on a link, an
// attachment line or a picture shows its hint, and on the status bar the
// whole path when it does not fit. The commands' logic is t_messagecommands';
// the window hosts it.

#include "app/loaded_file.h"
#include "app/message_view.h"

#include "platform/geometry.h"

#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QMimeData;

namespace quillet {

class TFindBar;
class TInfoX;
class TSourceForm;
class TTextEdit;
class t_messagecommands;
class t_textcontrol;
struct t_block;
struct t_menuitem;

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    // Outer size at creation, and the smallest the window can be made.
    static constexpr int kWidth = 704;
    static constexpr int kHeight = 572;
    static constexpr int kMinWidth = 300;
    static constexpr int kMinHeight = 200;
    static constexpr int kStatusHeight = 19;

    // Creates the window for MessageFileName and composes its view.
    explicit TForm1(QWidget *parent = nullptr);
    ~TForm1() override;

    TTextEdit *TextEdit1 = nullptr;
    TInfoX *InfoX1 = nullptr;
    // The find bar between the view and the status bar, made and shown by
    // Ctrl+F (a tool bar loads Qt's image plugins for its overflow button,
    // which the first screen does not need).
    [[nodiscard]] TFindBar &FindBar();
    [[nodiscard]] bool FindBarOpen() const;
    // The loaded message: the memory block and the part list over it.
    t_messageview Message;
    [[nodiscard]] const t_mimeparts *MimeParts() const { return Message.MimeParts.get(); }
    // An HTML part exists and a default web browser is known. The desktop is
    // asked when the value is first read (the popup menu, a double-click),
    // not while the window starts; assigning a value settles it.
    class t_browserknown {
    public:
        explicit t_browserknown(const TForm1 &form)
            : m_form(form)
        {
        }
        operator bool() const;
        t_browserknown &operator=(bool known)
        {
            m_known = known;
            return *this;
        }
        // Forgets the value: the next read asks again.
        void Unsettle() { m_known.reset(); }

    private:
        const TForm1 &m_form;
        mutable std::optional<bool> m_known;
    };
    t_browserknown BrowserKnown { *this };
    std::string SenderText; // Windows-1251
    std::string SubjectText; // Windows-1251

    // Reads MessageFileName and composes the view; errors become the view's
    // last line.
    void LoadMessage();

    // The view's double-click: by the clicked item's kind, opens the HTML
    // part, a web address, a mail request, or saves the part the item shows.
    void TextEdit1DblClick(t_textcontrol &sender);
    // Fills the owner's popup item i: with a known browser the slots 0...2
    // (open in the browser, reply, delete), otherwise 1...3 (reply, delete,
    // a separator).
    void TextEdit1AddMenu(t_textcontrol &sender, int i, t_menuitem &m);

    // The message commands over this window's message.
    [[nodiscard]] t_messagecommands &Commands();

    // Opens a dropped file in a new viewer process of its own, whose window
    // goes a title bar's height below and right of this one.
    std::function<void(const QString &)> OpenInNewProcess;
    // Where a viewer started by a drop puts its window (the outer top left).
    [[nodiscard]] QPoint NewViewerPlace() const;

    // Ctrl+U: the message source window, opened on first use, else raised.
    TSourceForm *ShowSource();

    // Where the window goes instead of the centre of the screen (the outer
    // top left), as a viewer started for a dropped file learns it.
    std::optional<t_point> PlaceAt;

    // The message file as loaded: its path's own bytes (the status bar shows
    // their display form), device and inode.
    t_loadedfile MessageFile;
    [[nodiscard]] const std::string &StatusPath() const { return MessageFile.Path; }

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    TFindBar *m_findBar = nullptr;

    void FormCreate();
    void FormDestroy();
    // The window's keyboard actions: printing, closing, saving all
    // attachments, the message source, and the view's zoom and find keys
    // (AddViewActions).
    void CreateActions();
    // Outer size, minimum and centring once the frame is known.
    void PlaceOnScreen();
    // The hints of the view's items and of the status bar's path.
    void InstallHints();
    // The keyboard's and assistive tools' way to the view's items, and
    // dragging attachments out.
    void InstallItemAccess();

    QPointer<TSourceForm> m_source;
    bool m_placed = false;
    bool m_frameKnown = false;
    class t_host;
    std::unique_ptr<t_host> m_host;
    std::unique_ptr<t_messagecommands> m_commands;
};

// The local files among dropped URLs, as absolute paths.
[[nodiscard]] QStringList DroppedFiles(const QMimeData &data);

} // namespace quillet
