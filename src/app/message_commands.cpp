/*
 * Carries out what the user asks of a shown message: opening links and the HTML part, replying,
 * deleting the file and saving attachments. Double clicks and menu items end in the same small set
 * of methods, which read the message's parts, sender, subject and file from the host at the moment
 * they run. The parts pointer may be null, so each path that uses it checks it first. Free helpers
 * turn link texts into requests and prepare the save dialog.
 */
#include "app/message_commands.h"

#include "app/desktop.h"
#include "app/error_box.h"
#include "app/file_names.h"
#include "app/file_types.h"
#include "app/save_attachments.h"
#include "app/temp_copy.h"
#include "dialogs/dialogs_ex.h"
#include "dialogs/folder_dialog.h"
#include "mime/mime_parts.h"
#include "mime/part_content.h"
#include "platform/cp1251.h"
#include "platform/desktop_values.h"
#include "text/text_helpers.h"
#include "view/text_control.h"

#include <array>

namespace quillet {

namespace {

    // The prefixes of web addresses that link detection finds; a "www." link
    // has no scheme and opens as http.
    constexpr std::array<std::string_view, 4> kWebSchemes = { "http://", "https://", "ftp://",
        "ftps://" };

    // Only text is folded, so prefix must already be in lower case or it can never match.
    bool StartsWithFolded(std::string_view text, std::string_view prefix)
    {
        if (text.size() < prefix.size())
            return false;
        for (std::size_t i = 0; i < prefix.size(); ++i) {
            if (LowerChar1251(text[i]) != prefix[i])
                return false;
        }
        return true;
    }

} // namespace

std::string WebAddressRequest(std::string_view address)
{
    for (std::string_view scheme : kWebSchemes) {
        if (StartsWithFolded(address, scheme))
            return std::string(address);
    }
    if (StartsWithFolded(address, "www."))
        return "http://" + std::string(address);
    return {};
}

void OpenLink(std::string_view text)
{
    const std::string request = WebAddressRequest(text);
    if (!request.empty() && !Desktop().OpenRequest(request))
        ShowLastOSError();
}

// The result holds description and pattern pairs split by "|": ".txt" gives its description,
// "*.txt", then "*.*" twice. An empty extension makes the first pattern a plain "*".
std::string FilterForExtension(std::string_view extension)
{
    const std::string pattern = "*" + std::string(extension);
    return FileTypeDescription(pattern) + "|" + pattern + "|*.*|*.*";
}

void SetupSaveDialog(TSaveInfoDialog &dialog, std::string_view name)
{
    const std::string proposed = PlainFileName(name);
    // A name that is all extension (".bash_profile") is proposed without its
    // leading dot, and then gets no extension added to it either.
    dialog.DefaultExt = FileExtension(proposed).empty() ? std::string() : FileExtension(name);
    dialog.SetFileName(proposed);
    dialog.Options = { TOpenOption::ofOverwritePrompt, TOpenOption::ofPathMustExist };
    // Reads DefaultExt, so it has to come after the extension is chosen above.
    dialog.Filter = FilterForExtension(dialog.DefaultExt);
    dialog.SetFilterIndex(1);
}

t_messagecommands::t_messagecommands(t_commandhost &host)
    : m_host(host)
{
}

// Finds the part behind an attachment or picture item and puts its file name in name. On null,
// name is empty; a part that is found can still have an empty name, so callers test both.
const t_mimepart *ItemPart(const t_mimeparts *parts, const t_block &item, std::string &name)
{
    name.clear();
    if (parts == nullptr || (item.ItemKind != ikAttachment && item.ItemKind != ikPicture))
        return nullptr;
    const t_mimepart *part = parts->Items(item.ItemIndex);
    if (part == nullptr)
        return nullptr;
    name = item.ItemKind == ikAttachment ? AttachmentFileName(item.Text, GetContentType(*part))
                                         : GetPartName(*part);
    return part;
}

void t_messagecommands::DblClick(const t_block *item)
{
    if (item == nullptr || item->ItemKind == ikPlain) {
        OpenHtmlInBrowser();
        return;
    }
    switch (item->ItemKind) {
    case ikUrl:
        OpenWebAddress(item->Text);
        return;
    case ikMail:
        WriteToAddress(item->Text);
        return;
    default:
        break;
    }
    std::string name;
    if (ItemPart(m_host.MimeParts(), *item, name) != nullptr && !name.empty())
        SaveAttachment(item->ItemIndex, name);
}

// Fills the menu item at position i. Without a known browser the first entry drops out and the
// rest move up: i = 0 then gives slot 1, the reply, and i = 2 the separator. Positions past the
// separator leave m as it was. The click handlers capture this, so the object must outlive the
// menu.
void t_messagecommands::AddMenu(int i, t_menuitem &m)
{
    const int slot = m_host.BrowserKnown() ? i : i + 1;
    switch (slot) {
    case 0:
        m.Caption = std::string(kOpenInCaption) + GetDefaultBrowserName();
        m.OnClick = [this] { OpenHtmlInBrowser(); };
        m.Enabled = m_host.MimeParts() != nullptr;
        break;
    case 1:
        m.Caption = kReplyCaption;
        m.OnClick = [this] { ReplyToSender(); };
        m.Enabled = m_host.MimeParts() != nullptr && !m_host.SenderText().empty();
        break;
    case 2:
        m.Caption = kDeleteCaption;
        m.OnClick = [this] { DeleteMessageFile(); };
        // Tells only whether something exists at the path while the menu is filled;
        // DeleteLoadedFile checks at the click that it is still the loaded file.
        m.Enabled = FileExists(m_host.MessageFile().Path);
        break;
    case 3:
        m.Caption = "-";
        m.Enabled = true;
        break;
    default:
        break;
    }
}

void t_messagecommands::OpenHtmlInBrowser()
{
    const t_mimeparts *parts = m_host.MimeParts();
    const t_mimepart *html = parts != nullptr ? parts->FindHtmlPart() : nullptr;
    if (html != nullptr)
        WriteAndOpenTempFile(GetBodyUtf8(*html), kHtmlCopyName);
}

void t_messagecommands::ReplyToSender()
{
    ComposeMail(m_host.SenderText(), std::string(kReplyPrefix) + m_host.SubjectText());
}

void t_messagecommands::DeleteMessageFile()
{
    // The window stays open on false, which also covers a file that was already gone and a
    // declined question.
    if (DeleteLoadedFile(m_host.MessageFile()))
        m_host.CloseMainWindow();
}

void t_messagecommands::OpenWebAddress(std::string_view address)
{
    OpenLink(address);
}

void t_messagecommands::WriteToAddress(std::string_view address)
{
    ComposeMail(address, kReplyPrefix);
}

void t_messagecommands::SaveAttachment(int partIndex, std::string_view name)
{
    // The part is looked up again by its index, and a null result ends the command before any
    // dialog appears.
    const t_mimeparts *parts = m_host.MimeParts();
    const t_mimepart *part = parts != nullptr ? parts->Items(partIndex) : nullptr;
    if (part == nullptr)
        return;
    TSaveInfoDialog dialog;
    SetupSaveDialog(dialog, name);
    if (dialog.Execute())
        SaveBody(*part, dialog.FileName());
}

} // namespace quillet

namespace quillet {

std::string SaveAllCaption()
{
    return Utf8ToCp1251(RussianUI ? kSaveAllCaptionRussian : kSaveAllCaption);
}

std::string SavedCountText(int count)
{
    return RussianUI ? Utf8ToCp1251("Сохранено вложений: " + std::to_string(count))
                     : "Attachments saved: " + std::to_string(count);
}

void t_messagecommands::SaveAllAttachments()
{
    const t_mimeparts *parts = m_host.MimeParts();
    if (parts == nullptr)
        return;
    std::string folder;
    if (!FolderDialogService().ChooseFolder(SaveAllCaption(), folder))
        return;
    std::string errors;
    t_saveevents events;
    events.Problem = [&errors](t_saveproblem problem, int /*part*/, const std::string &path,
                         const std::string &reason) {
        // Each case sets this or returns. A new case must do the same, because building a
        // std::string from a null pointer is undefined.
        const char *what = nullptr;
        switch (problem) {
        case t_saveproblem::OpenFolder:
            what = "Cannot open folder";
            break;
        case t_saveproblem::Decode:
            what = "Cannot decode";
            break;
        case t_saveproblem::Empty:
            return; // nothing to save, as with the save dialog
        case t_saveproblem::Create:
            what = "Cannot create file";
            break;
        case t_saveproblem::Write:
            what = "Cannot write file";
            break;
        }
        if (!errors.empty())
            errors += "\r\n";
        errors += std::string(what) + " \"" + Utf8ToCp1251(path) + "\". " + Utf8ToCp1251(reason);
    };
    // The qualifier is needed: inside this method the bare name would find the member, which takes
    // no arguments. Problems are gathered in errors during the call and shown together afterwards,
    // one per line, while the count is reported even if some parts failed.
    const int saved = quillet::SaveAllAttachments(*parts, folder, events);
    m_host.ShowStatusMessage(SavedCountText(saved));
    if (!errors.empty())
        ShowError(errors);
}

} // namespace quillet
