/*
 * Composes a message into a text control. The four Load methods differ only in the function they
 * give to Compose, which resets the object, runs that function to get the message block, splits
 * the block into parts unless they came with it, and then adds headers, attachment lines, body and
 * pictures in that order. The part list refers to the bytes of MessageStream, so the block must
 * stay in place and outlive the list. A failed load ends as an error line in the view and in
 * ErrorText, not as an exception to the caller.
 */
#include "app/message_view.h"

#include "app/file_names.h"
#include "app/file_types.h"
#include "app/message_file.h"
#include "app/message_prefetch.h"
#include "app/startup_values.h"
#include "codec/header_words.h"
#include "mime/part_content.h"
#include "platform/cp1251.h"
#include "platform/date_text.h"
#include "platform/desktop_values.h"
#include "platform/files.h"
#include "platform/icon_handle.h"
#include "platform/message_error.h"
#include "platform/picture.h"
#include "text/html_to_text.h"
#include "text/mail_date.h"
#include "text/text_helpers.h"
#include "view/text_control.h"
#include "visual/icon_ex.h"
#include "visual/part_picture.h"

#include <algorithm>
#include <exception>
#include <map>
#include <new>

namespace quillet {

namespace {

    // Header texts: trimmed of blanks and control characters, the charset of
    // the message applied, then encoded words decoded.
    std::string DecodedHeader(const t_mimepart &message, std::string_view field)
    {
        const std::string raw =
            TrimCharSet(GetHeaderValue(message, field), t_byteset::Range(0, 32));
        return DecodeHeaderWords(DecodeText(message, raw, false));
    }

} // namespace

void ConfigureMessageView(t_textcontrol &view)
{
    view.BottomMargin = 20;
    view.RightMargin = 10;
    view.Color = clWhite;
    view.Font.Name = "Segoe UI";
    view.Font.Size = 13; // 17 pixels at 96 pixels per inch
    // The budget also steers AddBody, which limits the body's source by it.
    view.MemoryBudget = kViewMemoryBudget;
}

bool ComposesAfterShowing(const std::string &fileName)
{
    return RegularFileSize(fileName) > kComposeAfterShowingBytes;
}

std::string_view OpeningStatusPrefix()
{
    // "Открывается "
    return RussianUI ? "\xCE\xF2\xEA\xF0\xFB\xE2\xE0\xE5\xF2\xF1\xFF " : "Opening ";
}

t_messageview::~t_messageview()
{
    // The part list goes first because it refers to the block.
    MimeParts.reset();
    MessageStream.reset();
}

// Decides whether a part gets an attachment line and under which name; an empty result means no
// line. A part without an attachment name is named by the subject of the message embedded in it,
// if there is one. The extension serves to choose the icon.
std::string AttachmentLineName(const t_mimepart &part, std::string *extension)
{
    std::string name = GetAttachmentName(part);
    std::string ext;
    if (!name.empty()) {
        // The content type wins over the name: an attached message called "notes.txt" still gets
        // ".eml".
        ext = GetContentType(part) == "message/rfc822" ? std::string(".eml") : FileExtension(name);
    } else {
        name = GetEmbeddedSubject(part);
        if (!name.empty())
            ext = ".eml";
    }
    if (extension != nullptr)
        *extension = ext;
    return name;
}

void t_messageview::LoadMessage(t_textcontrol &view, const std::string &fileName)
{
    // The function runs inside Compose's try block, so an error in reading the file shows up in
    // the view.
    Compose(view, fileName, [&] { *MessageStream = ReadMessageFile(fileName); });
}

void t_messageview::LoadMessageFromBytes(t_textcontrol &view, std::string bytes)
{
    Compose(view, std::string(), [&] { *MessageStream = CanonicalLineEnds(std::move(bytes)); });
}

void t_messageview::LoadMessageFromInput(t_textcontrol &view, int fd, const std::string &name)
{
    Compose(view, name, [&] { *MessageStream = ReadMessageInput(fd, name); });
}

void t_messageview::LoadPrefetchedMessage(
    t_textcontrol &view, const std::string &fileName, t_prefetchedmessage message)
{
    Compose(view, fileName, [&] {
        // Rethrown within Compose, an error from the side thread is shown just as one from a
        // direct read. It must come before the moves, since Block and Parts are not usable then.
        if (message.Error)
            std::rethrow_exception(message.Error);
        // Moving the pointer leaves the string object where it is, so the part list built over its
        // bytes stays valid. Moving the string itself could relocate a short one.
        MessageStream = std::move(message.Block);
        MimeParts = std::move(message.Parts);
    });
}

// Clears all results of an earlier message first, so one object can load several in turn. After an
// error the view keeps what was added before it, with the error line at the end.
void t_messageview::Compose(
    t_textcontrol &view, const std::string &name, const std::function<void()> &load)
{
    MimeParts.reset();
    MessageStream.reset();
    view.Clear();
    // The block must exist before load runs, because most of the loads assign through this
    // pointer.
    MessageStream = std::make_unique<std::string>();
    SenderText.clear();
    SubjectText.clear();
    PrintTitle.clear();
    ErrorText.clear();
    RasterBytesDecoded = 0;
    BrowserKnown = false;
    HtmlPartFound = false;
    try {
        load();
        // Parts are already there when a prefetched message was loaded; the block is then not
        // split a second time.
        if (MimeParts == nullptr)
            MimeParts = std::make_unique<t_mimeparts>(MessageStream->data(), MessageStream->size());
        const t_mimepart *message = MimeParts->Items(0);
        // Raised into the handler below, so a file without parts shows as an error line too.
        if (message == nullptr)
            RaiseMessageError("Not found mime parts in file " + Utf8ToCp1251(name));

        SenderText = DecodedHeader(*message, "from");
        SubjectText = DecodedHeader(*message, "subject");
        PrintTitle = SafeFileName(SubjectText);
        view.PrintTitle = PrintTitle;

        view.Font.Size = 14;
        view.Font.Name = "Tahoma";
        view.SetTextStyle(kSubjectColor, fsBold);
        view.AddText(0, 0, SubjectText);
        view.SetTextStyle(kSenderColor, fsBold);
        view.AddText(0, 0, SenderText);
        view.SetTextStyle(kDateColor, 0);
        double date = ParseMailDate(GetHeaderValue(*message, "Date"));
        // A date of 0 means none could be read, and the line is left out. Otherwise the local
        // offset, in days, turns the UTC moment into local time.
        if (date != 0) {
            date += LocalTimeBias();
            view.AddLine(-20, "(" + DateTimeText(date) + ")");
        }

        view.Font.Size = MessageFont.Size;
        view.Font.Name = MessageFont.Name;
        view.SetTextStyle(clBlack, 0);
        // The three steps from here on add their items with the font set just before them, so each
        // font change must stay ahead of its step.
        AddAttachmentLines(view);

        view.Font.Size = 12;
        view.Font.Name = "Times New Roman";
        AddBody(view);
        AddPictures(view);
    } catch (const t_messageerror &e) {
        ErrorText = e.what();
        view.AddText(0, 0, "<error> " + ErrorText);
    } catch (const std::bad_alloc &) {
        // A message too large for memory ends the view like any other error.
        ErrorText = "Out of memory";
        view.AddText(0, 0, "<error> " + ErrorText);
    }
}

void t_messageview::AddAttachmentLines(t_textcontrol &view)
{
    TIconEx icon;
    // The desktop is asked once for each extension: a message of thousands
    // of attachments has only a few kinds.
    std::map<std::string, std::unique_ptr<t_iconhandle>, std::less<>> icons;
    for (int i = 0; i < MimeParts->Count(); ++i) {
        std::string extension;
        const std::string name = AttachmentLineName(*MimeParts->Items(i), &extension);
        if (name.empty())
            continue;
        auto known = icons.find(extension);
        // A null icon is stored as well, so an extension the desktop has no icon for is not asked
        // about again.
        if (known == icons.end())
            known = icons.emplace(extension, FileTypeIcon(extension)).first;
        // The icon object takes ownership of the handle it is given, so it gets a copy and the
        // cached one remains for the next part.
        icon.SetIconHandle(
            known->second ? std::make_unique<t_iconhandle>(*known->second) : nullptr);
        view.AddPicture(0, 10, icon, kSmallIconHeight);
        view.AddLine(-5, name);
        // The last item is the line with the name, not the icon before it. Its kind and part index
        // are what later lead from the item back to the part.
        t_block *item = view.LastItem();
        item->ItemKind = ikAttachment;
        item->ItemIndex = i;
    }
}

void t_messageview::AddBody(t_textcontrol &view)
{
    const t_mimepart *plain = MimeParts->FindPlainTextPart();
    const t_mimepart *html = MimeParts->FindHtmlPart();
    HtmlPartFound = html != nullptr;
    // The tests run from cheap to dear: the default browser is looked up only when that is wanted
    // and there is an HTML part to open.
    BrowserKnown = LookUpBrowser && HtmlPartFound && !GetDefaultBrowserName().empty();
    view.OwnerMenuCount = 3;

    const t_mimepart *body = plain;
    // With both parts present the plain text is shown and the notice mentions the other; the HTML
    // part becomes the body only when it stands alone.
    if (plain != nullptr && html != nullptr) {
        view.SetTextStyle(kNoticeColor, view.Font.Style);
        view.AddText(0, 20, kNoticeBothParts);
        view.LastItem()->ItemBackground = kNoticeBackground;
    } else if (html != nullptr) {
        view.SetTextStyle(kNoticeColor, view.Font.Style);
        view.AddText(0, 20, kNoticeHtmlOnly);
        view.LastItem()->ItemBackground = kNoticeBackground;
        body = html;
    }

    view.Font.Color = clWindowText;
    // A message without a text part ends here, with no body and no notice.
    if (body == nullptr)
        return;
    // The source is cut at a quarter of the budget before its decoded and
    // wrapped copies are made.
    std::string_view source = body->Body();
    // With a budget of 64 MiB, for example, at most 16 MiB of the source is decoded. The flag is
    // kept so that the notice below appears even if all the remaining lines fit.
    const bool cut = source.size() > view.MemoryBudget / 4;
    if (cut)
        source = source.substr(0, view.MemoryBudget / 4);
    std::string text = DecodeText(*body, source, true);
    if (body == html)
        text = HtmlToText(text);
    // The view keeps the wrapped text, and its runs are cut from it without
    // copies. The unwrapped text goes back to the heap before the lines are
    // added, whose items then fill its pages instead of fresh ones.
    const std::string_view wrapped = view.Blocks().AdoptText(WrapText(text, kWrapColumns));
    // Swapping with an empty string releases the memory at once, while clear() would normally keep
    // the capacity.
    std::string().swap(text);
    // The notice covers both ways of coming up short: AddLines returning false, or the source cut
    // above.
    if (!view.AddLines(0, 20, wrapped, 0, true) || cut) {
        view.SetTextStyle(kNoticeColor, view.Font.Style);
        view.AddText(0, 20, RussianUI ? kNoticeTooLongRu : kNoticeTooLongEn);
        view.LastItem()->ItemBackground = kNoticeBackground;
        view.Font.Color = clWindowText;
    }
}

void t_messageview::AddPictures(t_textcontrol &view)
{
    // All pictures of the message decode their rasters from one budget.
    t_rasterbudget budget(kMessageRasterBudget);
    for (int i = 0; i < MimeParts->Count(); ++i) {
        // Whatever fails while the picture is made, measured or copied into the
        // view (where it is decoded and drawn for the first time) is no picture
        // for this part; the composition goes on with the next one.
        try {
            const std::unique_ptr<t_picture> picture =
                CreatePicture(*MimeParts->Items(i), kMaxPictureHeight);
            if (picture == nullptr)
                continue;
            // Limits tall pictures but does not enlarge small ones.
            const int height = std::min(picture->Height(), kMaxPictureHeight);
            const std::size_t count = view.Blocks().Count();
            view.AddPicture(0, 20, *picture, height);
            // AddPicture may add nothing. The last item would then belong to something else, and
            // marking it would tie that item to the wrong part.
            if (view.Blocks().Count() == count)
                continue;
            t_block *item = view.LastItem();
            item->ItemKind = ikPicture;
            item->ItemIndex = i;
        } catch (const std::exception &) {
            // This also catches std::bad_alloc, so a picture too large for memory costs only
            // itself and does not reach the handler in Compose.
            continue;
        }
    }
    // Read after the loop, so it covers the pictures of all parts, including those that failed
    // partway.
    RasterBytesDecoded = budget.Used();
}

} // namespace quillet
