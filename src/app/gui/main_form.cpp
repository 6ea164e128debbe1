#include "app/gui/main_form.h"

#include "app/desktop.h"
#include "app/file_types.h"
#include "app/gui/attachment_drag.h"
#include "app/gui/source_form.h"
#include "app/message_commands.h"
#include "app/message_prefetch.h"
#include "app/startup_values.h"
#include "app/view_hints.h"
#include "app/window_layout.h"
#include "mime/part_content.h"
#include "platform/cp1251.h"
#include "platform/gui/after_first_paint.h"
#include "platform/gui/message_boxes.h"
#include "platform/message_error.h"
#include "platform/qt/font_substitutes.h"
#include "platform/qt/qt_text.h"
#include "text/text_helpers.h"
#include "view/gui/find_bar.h"
#include "view/gui/item_navigator.h"
#include "view/gui/text_edit.h"
#include "view/gui/view_accessible.h"
#include "view/gui/view_actions.h"
#include "visual/gui/form_font.h"
#include "visual/gui/hint_window.h"
#include "visual/gui/info_x.h"

#include <QAction>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <QUrl>
#include <algorithm>

namespace quillet {

namespace {

    // How long a note of a command stays in the status bar, in milliseconds.
    constexpr int kStatusNoteTime = 10000;

    // The window's designed font, which AdaptFormFont replaces by the
    // desktop's message font.
    QFont DesignedFormFont()
    {
        QFont f(DrawnFace(QStringLiteral("MS Sans Serif")));
        f.setPointSize(8);
        return f;
    }

    // The screen's available area (without panels and docks).
    t_rect AvailableArea(const QScreen &screen)
    {
        const QRect a = screen.availableGeometry();
        return { a.left(), a.top(), a.left() + a.width(), a.top() + a.height() };
    }

} // namespace

// What the message commands ask of the window: its fields and closing.
class TForm1::t_host final : public t_commandhost {
public:
    explicit t_host(TForm1 &form)
        : m_form(form)
    {
    }

    [[nodiscard]] const t_mimeparts *MimeParts() const override { return m_form.MimeParts(); }
    [[nodiscard]] bool BrowserKnown() const override { return m_form.BrowserKnown; }
    [[nodiscard]] const std::string &SenderText() const override { return m_form.SenderText; }
    [[nodiscard]] const std::string &SubjectText() const override { return m_form.SubjectText; }
    [[nodiscard]] const t_loadedfile &MessageFile() const override { return m_form.MessageFile; }
    void CloseMainWindow() override { m_form.close(); }
    void ShowStatusMessage(const std::string &text) override
    {
        m_form.InfoX1->ShowNote(Cp1251ToQString(text), kStatusNoteTime);
    }

private:
    TForm1 &m_form;
};

QStringList DroppedFiles(const QMimeData &data)
{
    QStringList files;
    for (const QUrl &url : data.urls()) {
        if (!url.isLocalFile())
            continue;
        // An absolute path (it starts with "/") never reads as an option of
        // the new process.
        const QString path = QFileInfo(url.toLocalFile()).absoluteFilePath();
        if (!path.isEmpty())
            files << path;
    }
    return files;
}

TForm1::TForm1(QWidget *parent)
    : QMainWindow(parent)
    , m_host(std::make_unique<t_host>(*this))
    , m_commands(std::make_unique<t_messagecommands>(*m_host))
{
    setFont(DesignedFormFont());
    resize(kWidth, kHeight);
    setMinimumSize(kMinWidth, kMinHeight);
    setAcceptDrops(true);
    OpenInNewProcess = [this](const QString &file) {
        const QPoint at = NewViewerPlace();
        QProcess viewer;
        viewer.setProgram(QCoreApplication::applicationFilePath());
        viewer.setArguments({ file });
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kWindowAtVariable),
            QStringLiteral("%1,%2").arg(at.x()).arg(at.y()));
        viewer.setProcessEnvironment(environment);
        if (!viewer.startDetached())
            RaiseMessageError("Cannot start a viewer for " + QStringToCp1251(file));
    };
    PlaceAt = ParseWindowAt(qEnvironmentVariable(kWindowAtVariable).toStdString());

    TextEdit1 = new TTextEdit(this);
    QFont viewFont(QStringLiteral("Segoe UI"));
    viewFont.setPointSize(13); // a character height of 17 pixels at 96 pixels per inch
    TextEdit1->setFont(viewFont);
    ConfigureMessageView(*TextEdit1);
    TextEdit1->OnDblClick = [this](t_textcontrol &sender) { TextEdit1DblClick(sender); };
    setCentralWidget(TextEdit1);

    InfoX1 = new TInfoX(this);
    InfoX1->setFixedHeight(kStatusHeight);
    setStatusBar(InfoX1);

    CreateActions();
    InstallItemAccess();
    FormCreate();
    InstallHints();
    TextEdit1->setFocus(Qt::OtherFocusReason);
}

TForm1::~TForm1()
{
    FormDestroy();
}

TFindBar &TForm1::FindBar()
{
    if (m_findBar == nullptr) {
        m_findBar = new TFindBar(*TextEdit1, this);
        addToolBar(Qt::BottomToolBarArea, m_findBar);
    }
    return *m_findBar;
}

bool TForm1::FindBarOpen() const
{
    return m_findBar != nullptr && !m_findBar->isHidden();
}

void TForm1::CreateActions()
{
    // Printing from the keyboard, as from the view's popup menu.
    auto *print = new QAction(this);
    print->setShortcut(QKeySequence::Print);
    print->setShortcutContext(Qt::WindowShortcut);
    connect(print, &QAction::triggered, this, [this] { Guarded([this] { TextEdit1->Print(); }); });
    addAction(print);

    // Closing from the keyboard, as Linux viewers do: Ctrl+W (and the platform's
    // Close) and Ctrl+Q; one window shows one message, so both end the viewer.
    auto *closeWindow = new QAction(this);
    QList<QKeySequence> closeKeys = QKeySequence::keyBindings(QKeySequence::Close);
    for (const QKeySequence &key :
        { QKeySequence(Qt::CTRL | Qt::Key_W), QKeySequence(Qt::CTRL | Qt::Key_Q) })
        if (!closeKeys.contains(key))
            closeKeys += key;
    closeWindow->setShortcuts(closeKeys);
    closeWindow->setShortcutContext(Qt::WindowShortcut);
    connect(closeWindow, &QAction::triggered, this, &QWidget::close);
    addAction(closeWindow);

    // Every attachment into a folder at once.
    auto *saveAll = new QAction(Cp1251ToQString(SaveAllCaption()), this);
    saveAll->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    saveAll->setShortcutContext(Qt::WindowShortcut);
    connect(saveAll, &QAction::triggered, this,
        [this] { Guarded([this] { m_commands->SaveAllAttachments(); }); });
    addAction(saveAll);

    auto *source = new QAction(this);
    source->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_U));
    source->setShortcutContext(Qt::WindowShortcut);
    connect(source, &QAction::triggered, this, [this] { Guarded([this] { ShowSource(); }); });
    addAction(source);

    AddViewActions(
        *this, *TextEdit1, [this]() -> TFindBar & { return FindBar(); },
        [this] { return FindBarOpen(); });
}

QPoint TForm1::NewViewerPlace() const
{
    // Offset by the title bar's height, so that the new window does not hide
    // this one exactly.
    int step = geometry().top() - frameGeometry().top();
    if (step <= 0)
        step = style()->pixelMetric(QStyle::PM_TitleBarHeight);
    return frameGeometry().topLeft() + QPoint(step, step);
}

TSourceForm *TForm1::ShowSource()
{
    if (!m_source) {
        if (!Message.MessageStream)
            return nullptr;
        std::string subject = SubjectText;
        if (subject.empty())
            subject = QStringToCp1251(QFileInfo(InfoX1->SimpleText()).fileName());
        m_source = new TSourceForm(*Message.MessageStream, subject, this);
        // A title bar's height below and right of this window, inside the
        // screen's available area.
        if (const QScreen *s = screen()) {
            const QPoint at = NewViewerPlace();
            const t_rect placed = PlaceWindow(AvailableArea(*s),
                { TSourceForm::kWidth, TSourceForm::kHeight }, t_point { at.x(), at.y() });
            // Outer sizes: the frame is taken to be this window's.
            const QSize frame = frameGeometry().size() - geometry().size();
            m_source->resize(placed.Width() - frame.width(), placed.Height() - frame.height());
            m_source->move(placed.Left, placed.Top);
        }
    }
    m_source->show();
    m_source->raise();
    m_source->activateWindow();
    return m_source;
}

void TForm1::InstallItemAccess()
{
    // The navigator and the drag belong to the view, their QObject parent.
    // NOLINTBEGIN(clang-analyzer-cplusplus.NewDeleteLeaks)
    // The keyboard's way to the links, attachment lines and pictures, with
    // their hints and names.
    auto *navigator = new t_itemnavigator(*TextEdit1);
    navigator->HintText = [this](const t_block &item) { return ItemHint(item, MimeParts()); };
    navigator->ItemName = [this](const t_block &item) {
        std::string name;
        (void)ItemPart(MimeParts(), item, name);
        return name;
    };
    // Screen readers read the view and reach the same items.
    MakeAccessible(*TextEdit1);
    // Attachment lines and pictures can be dragged out as files.
    new t_attachmentdrag(*TextEdit1, [this] { return MimeParts(); });
    // NOLINTEND(clang-analyzer-cplusplus.NewDeleteLeaks)
}

void TForm1::FormCreate()
{
    AdaptFormFont(*this);
    setWindowTitle(Cp1251ToQString(ApplicationTitleText()));
    TextEdit1->OnAddMenu = [this](t_textcontrol &sender, int i, t_menuitem &m) {
        TextEdit1AddMenu(sender, i, m);
    };
    TextEdit1->AskPrintDialog = true;
    const QString path = QFile::decodeName(QByteArray::fromStdString(MessageFileName));
    InfoX1->SetSimpleText(path);
    if (!ComposesAfterShowing(MessageFileName)) {
        LoadMessage();
        return;
    }
    // A large message: the window shows first, saying it is opening the file;
    // the view is composed once the status bar has been painted.
    InfoX1->SetSimpleText(
        Cp1251ToQString(OpeningStatusPrefix()) + path + Cp1251ToQString(kOpeningStatusSuffix));
    AfterFirstPaint(InfoX1, [this, path] {
        LoadMessage();
        InfoX1->SetSimpleText(path);
    });
}

void TForm1::FormDestroy()
{
    // The part list points into the memory block: it goes first.
    Message.MimeParts.reset();
    Message.MessageStream.reset();
}

TForm1::t_browserknown::operator bool() const
{
    if (!m_known)
        m_known = m_form.Message.HtmlPartFound && !GetDefaultBrowserName().empty();
    return *m_known;
}

void TForm1::LoadMessage()
{
    // The default browser only shapes the popup menu: it is looked up when
    // the menu first needs it, after the first paint.
    Message.LookUpBrowser = false;
    if (std::unique_ptr<t_messageprefetch> prefetch = TakeMessagePrefetch(MessageFileName)) {
        t_prefetchedmessage read = prefetch->Take();
        MessageFile = read.File;
        Message.LoadPrefetchedMessage(*TextEdit1, MessageFileName, std::move(read));
    } else {
        MessageFile = KeepLoadedFile(MessageFileName);
        Message.LoadMessage(*TextEdit1, MessageFileName);
    }
    BrowserKnown.Unsettle();
    SenderText = Message.SenderText;
    SubjectText = Message.SubjectText;
    setWindowTitle(Cp1251ToQString(WindowTitleText(SubjectText, ApplicationTitleText())));
    TextEdit1->setAccessibleName(Cp1251ToQString(SubjectText));
    AnnounceTextChanged(*TextEdit1);
    TextEdit1->viewport()->update();
}

void TForm1::InstallHints()
{
    // The view's links, attachment lines and pictures, found by the view's
    // hit testing; a hint holds while the mouse stays on its item.
    SetHintProvider(TextEdit1->viewport(), [this](QPoint pos, QRect &area) {
        t_rect r;
        std::string hint = ViewHintAt(*TextEdit1, MimeParts(), pos.x(), pos.y(), &r);
        if (!hint.empty())
            area = QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
        return hint;
    });
    // The status bar: the whole path when the bar cuts it off.
    SetHintProvider(InfoX1, [this](QPoint /*pos*/, QRect & /*area*/) {
        // A path wider than the screen breaks into lines after its "/".
        const QScreen *shown = screen();
        const int width = shown != nullptr ? shown->availableGeometry().width() * 9 / 10 : 0;
        return StatusPathHint(QStringToCp1251(InfoX1->SimpleText()), InfoX1->SimpleTextWidth(),
            InfoX1->TextRect().width(), width, [this](std::string_view text) {
                return InfoX1->fontMetrics().horizontalAdvance(Cp1251ToQString(text));
            });
    });
}

// Commands -----------------------------------------------------------------------

void TForm1::TextEdit1DblClick(t_textcontrol &sender)
{
    m_commands->DblClick(sender.ClickedItem());
}

void TForm1::TextEdit1AddMenu(t_textcontrol & /*sender*/, int i, t_menuitem &m)
{
    m_commands->AddMenu(i, m);
}

t_messagecommands &TForm1::Commands()
{
    return *m_commands;
}

// Window -----------------------------------------------------------------------

bool TForm1::event(QEvent *event)
{
    // Status tips of menu items would replace the path in the status bar.
    if (event->type() == QEvent::StatusTip)
        return true;
    const bool handled = QMainWindow::event(event);
    // A window manager adds its frame after the window is shown: the outer
    // size and the centring are made again once the frame is known.
    if (m_placed && !m_frameKnown
        && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
        const QSize frame = frameGeometry().size() - geometry().size();
        if (frame.width() > 0 || frame.height() > 0) {
            m_frameKnown = true;
            PlaceOnScreen();
        }
    }
    return handled;
}

void TForm1::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!m_placed) {
        m_placed = true;
        const QSize frame = frameGeometry().size() - geometry().size();
        m_frameKnown = frame.width() > 0 || frame.height() > 0;
        PlaceOnScreen();
    }
}

void TForm1::PlaceOnScreen()
{
    // Sizes are outer sizes: the frame the window system adds is taken off.
    const QSize frame = frameGeometry().size() - geometry().size();
    const QScreen *s = screen();
    if (s == nullptr) {
        setMinimumSize(kMinWidth - frame.width(), kMinHeight - frame.height());
        resize(kWidth - frame.width(), kHeight - frame.height());
        return;
    }
    // Inside the screen's available area, smaller when the area is.
    const t_rect placed = PlaceWindow(AvailableArea(*s), { kWidth, kHeight }, PlaceAt);
    setMinimumSize(std::min(kMinWidth, placed.Width()) - frame.width(),
        std::min(kMinHeight, placed.Height()) - frame.height());
    resize(placed.Width() - frame.width(), placed.Height() - frame.height());
    move(placed.Left, placed.Top);
}

void TForm1::dragEnterEvent(QDragEnterEvent *event)
{
    // An attachment dragged out of this program is not a message to open.
    if (event->source() != nullptr)
        return;
    if (event->mimeData() && !DroppedFiles(*event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent *event)
{
    // One window shows one message: each dropped file opens in a viewer of
    // its own.
    if (event->mimeData() == nullptr)
        return;
    const QStringList files = DroppedFiles(*event->mimeData());
    Guarded([&] {
        for (const QString &file : files)
            if (OpenInNewProcess)
                OpenInNewProcess(file);
    });
    event->acceptProposedAction();
}

} // namespace quillet
