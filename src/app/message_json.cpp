/*
 * Turns a message already composed into a view into one JSON text. MessageJson drives the work:
 * SplitSender cuts the sender field in two, the date is taken from the first part's header,
 * ViewText reads the text back out of the view, and PartList joins each part with what ShownParts
 * found of it among the view's blocks. The message and the view must come from the same
 * composition, because the blocks refer to parts by their index in MimeParts. Message texts stay
 * Windows-1251 until they enter the object.
 */
#include "app/message_json.h"

#include "app/message_view.h"
#include "mime/part_content.h"
#include "platform/cp1251.h"
#include "platform/date_text.h"
#include "platform/message_error.h"
#include "text/mail_date.h"
#include "view/blocks.h"
#include "view/text_control.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace quillet {

namespace {

    using t_json = nlohmann::ordered_json;

    // The result is a view into text, not a copy, so the caller's buffer must outlive it. Text of
    // blanks alone gives an empty view.
    std::string_view Trimmed(std::string_view text)
    {
        const std::size_t first = text.find_first_not_of(" \t\r\n");
        if (first == std::string_view::npos)
            return {};
        const std::size_t last = text.find_last_not_of(" \t\r\n");
        return text.substr(first, last - first + 1);
    }

    // A display name without the quotation marks around it.
    std::string Unquoted(std::string_view name)
    {
        name = Trimmed(name);
        // The size check keeps a lone quotation mark, which is both front and back, from being
        // taken for a pair. The second trim below drops blanks inside the quotes.
        if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
            name = name.substr(1, name.size() - 2);
        return std::string(Trimmed(name));
    }

    // A UTF-8 string, or null for an empty one.
    t_json TextOrNull(std::string_view cp1251)
    {
        if (cp1251.empty())
            return nullptr;
        return Cp1251ToUtf8(cp1251);
    }

    // The view's text as the text form writes it: UTF-8, CR LF as LF, one
    // final line end.
    std::string ViewText(t_textcontrol &view)
    {
        view.SelectAll();
        const std::string utf8 = Cp1251ToUtf8(view.GetSelectedText());
        std::string text;
        text.reserve(utf8.size() + 1);
        for (std::size_t i = 0; i < utf8.size(); ++i) {
            // Only a CR directly before an LF is dropped; a CR standing elsewhere stays in the
            // text.
            if (utf8[i] == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n')
                continue;
            text += utf8[i];
        }
        if (text.empty() || text.back() != '\n')
            text += '\n';
        return text;
    }

    // What the view shows of a part: an attachment line, a picture, its
    // text as the body (a part may have a line and a picture).
    struct t_shown {
        bool Line = false;
        bool Picture = false;
        bool Body = false;
    };

    // One entry for each part, at the part's own index. MimeParts must not be null here; PartList
    // checks that before the call.
    std::vector<t_shown> ShownParts(const t_messageview &message, t_textcontrol &view)
    {
        std::vector<t_shown> shown(static_cast<std::size_t>(message.MimeParts->Count()));
        const t_blocks &blocks = view.Blocks();
        for (std::size_t i = 0; i < blocks.Count(); ++i) {
            const t_block &item = blocks.Item(i);
            // Blocks that belong to no part are skipped, and the bound keeps the index inside the
            // vector.
            if (item.ItemIndex < 0 || static_cast<std::size_t>(item.ItemIndex) >= shown.size())
                continue;
            t_shown &part = shown[static_cast<std::size_t>(item.ItemIndex)];
            if (item.ItemKind == ikAttachment)
                part.Line = true;
            else if (item.ItemKind == ikPicture)
                part.Picture = true;
        }
        // The body the view shows: the plain text part, else the HTML one.
        const t_mimepart *plain = message.MimeParts->FindPlainTextPart();
        const t_mimepart *body = plain != nullptr ? plain : message.MimeParts->FindHtmlPart();
        for (int i = 0; i < message.MimeParts->Count(); ++i) {
            if (body != nullptr && message.MimeParts->Items(i) == body)
                shown[static_cast<std::size_t>(i)].Body = true;
        }
        return shown;
    }

    t_json PartList(const t_messageview &message, t_textcontrol &view)
    {
        t_json parts = t_json::array();
        // Without a part list the array is empty rather than null, so a script can loop over it in
        // either case.
        if (message.MimeParts == nullptr)
            return parts;
        const std::vector<t_shown> shown = ShownParts(message, view);
        for (int i = 0; i < message.MimeParts->Count(); ++i) {
            const t_mimepart &part = *message.MimeParts->Items(i);
            t_json size = nullptr;
            try {
                // The body is decoded only to be measured and is freed before the next part, so
                // one decoded body is held at a time. The size is thus that of the decoded data,
                // not of the encoded text in the file.
                std::string body;
                DecodeBody(part, body);
                size = body.size();
            } catch (const t_messageerror &) {
                // An encoding the part cannot be decoded from: no size.
            }
            const t_shown &how = shown[static_cast<std::size_t>(i)];
            parts.push_back({
                { "index", i },
                { "content_type", TextOrNull(GetContentType(part)) },
                { "charset", TextOrNull(GetHeaderParameter(part, "content-type", "charset")) },
                { "attachment_name", TextOrNull(AttachmentLineName(part)) },
                { "size", size },
                { "attachment_line", how.Line },
                { "picture", how.Picture },
                { "body", how.Body },
            });
        }
        return parts;
    }

} // namespace

// Tries the forms from the most definite to the least: angle brackets, then a comment in
// parentheses at the end, then a bare address. Text that fits none of them becomes the name, with
// the address left empty.
t_sendername SplitSender(std::string_view shown)
{
    t_sendername sender;
    const std::string_view text = Trimmed(shown);
    const std::size_t open = text.rfind('<');
    const std::size_t close = text.rfind('>');
    if (open != std::string_view::npos && close != std::string_view::npos && close > open) {
        sender.Address = Trimmed(text.substr(open + 1, close - open - 1));
        sender.Name = Unquoted(text.substr(0, open));
        return sender;
    }
    const std::size_t paren = text.find('(');
    if (paren != std::string_view::npos && text.back() == ')') {
        sender.Address = Trimmed(text.substr(0, paren));
        sender.Name = Unquoted(text.substr(paren + 1, text.size() - paren - 2));
        return sender;
    }
    if (text.find('@') != std::string_view::npos && text.find(' ') == std::string_view::npos)
        sender.Address = text;
    else
        sender.Name = Unquoted(text);
    return sender;
}

std::string IsoDateTime(double localDateTime, int offsetMinutes)
{
    const t_civiltime t = CivilTime(localDateTime);
    // The sign is printed on its own, so the hours and minutes must come from the absolute value:
    // -210 gives "-03:30", where dividing the negative number would put a minus on both fields.
    const int offset = std::abs(offsetMinutes);
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d", t.Year, t.Month,
        t.Day, t.Hour, t.Minute, t.Second, offsetMinutes < 0 ? '-' : '+', offset / 60, offset % 60);
    return text;
}

std::string MessageJson(const t_messageview &message, t_textcontrol &view)
{
    const t_sendername sender = SplitSender(message.SenderText);
    t_json date = { { "shown", nullptr }, { "iso8601", nullptr } };
    const t_mimepart *head = message.MimeParts ? message.MimeParts->Items(0) : nullptr;
    const double utc = head != nullptr ? ParseMailDate(GetHeaderValue(*head, "Date")) : 0;
    // ParseMailDate's 0 stands for no usable date; both date fields then stay null.
    if (utc != 0) {
        // The moment the view shows, in local time with the local offset.
        const double bias = LocalTimeBias();
        date["shown"] = Cp1251ToUtf8(DateTimeText(utc + bias));
        // The bias is a fraction of a day and 1440 is the minutes in one, so 0.125 gives 180.
        // Rounding matters because most such fractions are not exact in binary, and cutting them
        // off could lose a minute.
        date["iso8601"] = IsoDateTime(utc + bias, static_cast<int>(std::lround(bias * 1440)));
    }
    const t_json object = {
        { "subject", Cp1251ToUtf8(message.SubjectText) },
        { "sender",
            { { "shown", Cp1251ToUtf8(message.SenderText) }, { "name", Cp1251ToUtf8(sender.Name) },
                { "address", Cp1251ToUtf8(sender.Address) } } },
        { "date", date },
        { "text", ViewText(view) },
        { "parts", PartList(message, view) },
        { "error", TextOrNull(message.ErrorText) },
    };
    // Indents by 2 and leaves characters outside ASCII unescaped. With the replace handler, bytes
    // that are not valid UTF-8 become U+FFFD instead of making dump throw.
    return object.dump(2, ' ', false, t_json::error_handler_t::replace) + "\n";
}

} // namespace quillet
