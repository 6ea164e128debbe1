#include "app/gui/main_form.h"

#include "app/desktop.h"
#include "app/file_types.h"
#include "app/types_x.h"
#include "mime/part_content.h"
#include "platform/cp1251.h"
#include "platform/gui/error_boxes.h"
#include "text/text_helpers.h"
#include "view/gui/text_edit.h"
#include "visual/gui/form_font.h"
#include "visual/gui/info_x.h"

#include <QAction>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QProcess>
#include <QScreen>
#include <QShowEvent>
#include <QUrl>

namespace quillet {

namespace {

    // The window's designed font, which AdaptFormFont replaces by the
    // desktop's message font.
    QFont DesignedFormFont()
    {
        QFont f(QStringLiteral("MS Sans Serif"));
        f.setPointSize(8);
        return f;
    }

} // namespace

std::string WebAddressRequest(std::string_view address)
{
    const auto startsWith = [address](std::string_view prefix) {
        if (address.size() < prefix.size())
            return false;
        for (std::size_t i = 0; i < prefix.size(); ++i)
            if (LowerChar1251(address[i]) != prefix[i])
                return false;
        return true;
    };
    for (std::string_view scheme : { "http://", "https://", "ftp://", "ftps://" })
        if (startsWith(scheme))
            return std::string(address);
    if (startsWith("www."))
        return "http://" + std::string(address);
    return {};
}

QStringList DroppedFiles(const QMimeData &data)
{
    QStringList files;
    for (const QUrl &url : data.urls()) {
        if (!url.isLocalFile())
            continue;
        // An absolute path never reads as an option of the new process.
        const QString path = QFileInfo(url.toLocalFile()).absoluteFilePath();
        if (!path.isEmpty() && path.startsWith(QLatin1Char('/')))
            files << path;
    }
    return files;
}

TForm1::TForm1(QWidget *parent)
    : QMainWindow(parent)
{
    setFont(DesignedFormFont());
    resize(kWidth, kHeight);
    setMinimumSize(kMinWidth, kMinHeight);
    setAcceptDrops(true);
    OpenInNewProcess = [](const QString &file) {
        if (!QProcess::startDetached(QCoreApplication::applicationFilePath(), { file }))
            RaiseMessageError("Cannot start a viewer for " + FromQString(file));
    };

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

    // Printing from the keyboard, as from the view's popup menu.
    auto *print = new QAction(this);
    print->setShortcut(QKeySequence::Print);
    print->setShortcutContext(Qt::WindowShortcut);
    connect(print, &QAction::triggered, this, [this] { Guarded([this] { TextEdit1->Print(); }); });
    addAction(print);

    FormCreate();
    TextEdit1->setFocus(Qt::OtherFocusReason);
}

TForm1::~TForm1()
{
    FormDestroy();
}

void TForm1::FormCreate()
{
    AdaptFormFont(*this);
    setWindowTitle(ToQString(ApplicationTitleText()));
    TextEdit1->OnAddMenu = [this](t_textcontrol &sender, int i, t_menuitem &m) {
        TextEdit1AddMenu(sender, i, m);
    };
    TextEdit1->AskPrintDialog = true;
    InfoX1->SetSimpleText(QFile::decodeName(QByteArray::fromStdString(MessageFileName)));
    LoadMessage();
}

void TForm1::FormDestroy()
{
    // The part list points into the memory block: it goes first.
    Message.MimeParts.reset();
    Message.MessageStream.reset();
}

void TForm1::LoadMessage()
{
    Message.LoadMessage(*TextEdit1, MessageFileName);
    BrowserKnown = Message.BrowserKnown;
    SenderText = Message.SenderText;
    SubjectText = Message.SubjectText;
    TextEdit1->viewport()->update();
}

std::string TForm1::StatusPath() const
{
    return QFile::encodeName(InfoX1->SimpleText()).toStdString();
}

// Commands -----------------------------------------------------------------------

void TForm1::TextEdit1DblClick(t_textcontrol &sender)
{
    const t_block *item = sender.ClickedItem();
    if (item == nullptr || item->ItemKind == ikPlain) {
        OpenHtmlInBrowser();
        return;
    }
    std::string name;
    const t_mimepart *part = nullptr;
    switch (item->ItemKind) {
    case ikUrl:
        OpenWebAddress(item->Text);
        return;
    case ikMail:
        WriteToAddress(item->Text);
        return;
    case ikAttachment:
        part = MimeParts() ? MimeParts()->Items(item->ItemIndex) : nullptr;
        if (part == nullptr)
            return;
        name = item->Text;
        if (GetContentType(*part) == "message/rfc822")
            name += ".eml";
        break;
    case ikPicture:
        part = MimeParts() ? MimeParts()->Items(item->ItemIndex) : nullptr;
        if (part == nullptr)
            return;
        name = GetPartName(*part);
        break;
    default:
        break;
    }
    if (!name.empty())
        SaveAttachment(item->ItemIndex, name);
}

void TForm1::TextEdit1AddMenu(t_textcontrol & /*sender*/, int i, t_menuitem &m)
{
    const int slot = BrowserKnown ? i : i + 1;
    switch (slot) {
    case 0:
        m.Caption = Utf8ToCp1251("Открыть в ") + GetDefaultBrowserName();
        m.OnClick = [this] { OpenHtmlInBrowser(); };
        m.Enabled = MimeParts() != nullptr;
        break;
    case 1:
        m.Caption = Utf8ToCp1251("Ответить");
        m.OnClick = [this] { ReplyToSender(); };
        m.Enabled = MimeParts() != nullptr && !SenderText.empty();
        break;
    case 2:
        m.Caption = Utf8ToCp1251("Удалить");
        m.OnClick = [this] { DeleteMessageFile(); };
        m.Enabled = QFileInfo(InfoX1->SimpleText()).isFile();
        break;
    default:
        m.Caption = "-";
        m.Enabled = true;
        break;
    }
}

void TForm1::OpenHtmlInBrowser()
{
    // The temporary copy of the HTML part comes with the message commands.
}

void TForm1::ReplyToSender()
{
    ComposeMail(SenderText, "Re: " + SubjectText);
}

void TForm1::DeleteMessageFile()
{
    // Moving the file to the trash comes with the message commands.
}

void TForm1::OpenWebAddress(const std::string &address)
{
    // Only the schemes link detection finds are handed to the desktop.
    const std::string request = WebAddressRequest(address);
    if (!request.empty() && !Desktop().OpenRequest(request))
        ShowLastOSError();
}

void TForm1::WriteToAddress(const std::string &address)
{
    ComposeMail(address, "Re: ");
}

void TForm1::SaveAttachment(int /*partIndex*/, const std::string & /*name*/)
{
    // The save dialog comes with the message commands.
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
    setMinimumSize(kMinWidth - frame.width(), kMinHeight - frame.height());
    resize(kWidth - frame.width(), kHeight - frame.height());
    if (const QScreen *s = screen()) {
        const QRect area = s->geometry();
        move(area.x() + (area.width() - kWidth) / 2, area.y() + (area.height() - kHeight) / 2);
    }
}

void TForm1::dragEnterEvent(QDragEnterEvent *event)
{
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
