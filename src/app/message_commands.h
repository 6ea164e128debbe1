#pragma once

// What the user does with the shown message: the double-click on an item of
// the view, and the main window's commands in the view's popup menu (open the
// HTML part in the browser, reply to the sender, delete the message file).
// This is the one place a command's logic lives: the main window owns one
// t_messagecommands and only hosts it (its fields, closing); the desktop and
// the dialogs are the installed services.

#include "app/loaded_file.h"

#include <string>
#include <string_view>

namespace quillet {

class t_mimeparts;
class TSaveInfoDialog;
class TOpenInfoDialog;
struct t_block;
struct t_menuitem;
class t_mimepart;

// What the commands ask of the main window: the fields of the shown message
// and the window itself.
class t_commandhost {
public:
    virtual ~t_commandhost() = default;
    [[nodiscard]] virtual const t_mimeparts *MimeParts() const = 0;
    // An HTML part exists and a default web browser is known.
    [[nodiscard]] virtual bool BrowserKnown() const = 0;
    [[nodiscard]] virtual const std::string &SenderText() const = 0; // Windows-1251
    [[nodiscard]] virtual const std::string &SubjectText() const = 0; // Windows-1251
    // The message file as it was loaded: its path bytes, device and inode.
    [[nodiscard]] virtual const t_loadedfile &MessageFile() const = 0;
    // Closes the main window, which ends the program.
    virtual void CloseMainWindow() = 0;
    // Tells text (Windows-1251) in the status bar for a while.
    virtual void ShowStatusMessage(const std::string & /*text*/) { }
};

// The popup captions, Windows-1251; Russian whatever the user's language.
inline constexpr std::string_view kOpenInCaption =
    "\xCE\xF2\xEA\xF0\xFB\xF2\xFC \xE2 "; // "Открыть в "
inline constexpr std::string_view kReplyCaption = "\xCE\xF2\xE2\xE5\xF2\xE8\xF2\xFC"; // "Ответить"
inline constexpr std::string_view kDeleteCaption = "\xD3\xE4\xE0\xEB\xE8\xF2\xFC"; // "Удалить"
inline constexpr std::string_view kReplyPrefix = "Re: ";
inline constexpr std::string_view kHtmlCopyName = "html_message.html";
// The window's command that saves every attachment into a folder, UTF-8.
inline constexpr std::string_view kSaveAllCaption = "Save all attachments";
inline constexpr std::string_view kSaveAllCaptionRussian = "Сохранить все вложения";

// "Save all attachments" in the user's language, Windows-1251.
[[nodiscard]] std::string SaveAllCaption();
// The status-bar text after count attachments were saved, Windows-1251.
[[nodiscard]] std::string SavedCountText(int count);

// The double-click and the popup decide which command runs.
class t_messagecommands {
public:
    explicit t_messagecommands(t_commandhost &host);
    t_messagecommands(const t_messagecommands &) = delete;
    t_messagecommands &operator=(const t_messagecommands &) = delete;

    // The double-click on item (nullptr: none): the HTML part for plain text
    // and nothing, the link for a web address, a reply for a mail address,
    // the save dialog for an attachment line or a picture.
    void DblClick(const t_block *item);
    // Fills m for popup index i: slot i when a browser is known, else i + 1.
    void AddMenu(int i, t_menuitem &m);

    // The HTML part's temporary copy, opened by the desktop.
    void OpenHtmlInBrowser();
    // "Re: " and the subject to the sender.
    void ReplyToSender();
    // Moves the message file to the trash and closes the window
    // (DeleteLoadedFile); where the file stays, so does the window.
    void DeleteMessageFile();
    // A web address found by link detection (Windows-1251).
    void OpenWebAddress(std::string_view address);
    // A mail request with the subject "Re: " to an address found in the text.
    void WriteToAddress(std::string_view address);
    // The save dialog for part partIndex offered under name (Windows-1251);
    // the confirmed path gets the decoded body.
    void SaveAttachment(int partIndex, std::string_view name);
    // Asks for a folder and saves every attachment into it as quillet-cat
    // --save-attachments does, then tells in the status bar how many were
    // saved; what could not be saved is named in one error box.
    void SaveAllAttachments();

private:
    t_commandhost &m_host;
};

// The part an attachment line or a picture shows, with in name the name it
// is saved under (Windows-1251, before it is made plain); nullptr (and an
// empty name) for other items or a part that is not there.
[[nodiscard]] const t_mimepart *ItemPart(
    const t_mimeparts *parts, const t_block &item, std::string &name);

// The request that opens a web address of the text: the address itself when
// it starts with a scheme link detection knows (http, https, ftp, ftps, in
// any case), "http://" before a "www." address, else empty (nothing opens).
[[nodiscard]] std::string WebAddressRequest(std::string_view address);
// Has the desktop open WebAddressRequest of text, when there is one; a
// failure shows the desktop's reason.
void OpenLink(std::string_view text);

// Sets up the save dialog for an attachment called name (Windows-1251): the
// name's extension as the default one, the name made plain, overwrite prompt
// and existing path, the type's filter first and "*.*" second.
void SetupSaveDialog(TSaveInfoDialog &dialog, std::string_view name);

// The "description|*.ext|*.*|*.*" filter of the dialogs for an extension.
[[nodiscard]] std::string FilterForExtension(std::string_view extension);

} // namespace quillet
