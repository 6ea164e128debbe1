#include "app/view_hints.h"

#include "app/file_names.h"
#include "app/file_types.h"
#include "app/message_commands.h"
#include "app/message_view.h"
#include "mime/mime_parts.h"
#include "mime/part_content.h"
#include "platform/desktop_values.h"
#include "text/text_helpers.h"
#include "view/blocks.h"
#include "view/text_control.h"
#include "visual/hints_x.h"

#include <exception>
#include <vector>

namespace quillet {

namespace {

    // "Двойной щелчок — сохранить"
    constexpr std::string_view kSaveActionRu =
        "\xC4\xE2\xEE\xE9\xED\xEE\xE9 \xF9\xE5\xEB\xF7\xEE\xEA \x97 "
        "\xF1\xEE\xF5\xF0\xE0\xED\xE8\xF2\xFC";
    constexpr std::string_view kSaveActionEn = "Double-click to save";
    // "байт", "байта"
    constexpr std::string_view kBytesRu = "\xE1\xE0\xE9\xF2";
    constexpr std::string_view kBytesRuFew = "\xE1\xE0\xE9\xF2\xE0";

    // The action line is grey, below the facts.
    constexpr std::string_view kActionColor = "<c=clGray>";

    std::string Grouped(std::uint64_t n, char separator)
    {
        std::string digits = std::to_string(n);
        std::string out;
        for (std::size_t i = 0; i < digits.size(); ++i) {
            if (i != 0 && (digits.size() - i) % 3 == 0)
                out.push_back(separator);
            out.push_back(digits[i]);
        }
        return out;
    }

} // namespace

std::string LinkTarget(std::string_view text, t_itemkind itemKind)
{
    if (itemKind == ikMail)
        return "mailto:" + std::string(text);
    // What a double-click opens; a text the desktop is not asked to open is
    // shown as it is.
    std::string request = WebAddressRequest(text);
    return request.empty() ? std::string(text) : request;
}

std::string ByteCountText(std::uint64_t count)
{
    if (!RussianUI)
        return Grouped(count, ',') + (count == 1 ? " byte" : " bytes");
    // 1 байт, 2-4 байта, 5-20 байт; by the last two digits.
    const std::uint64_t tens = count % 100;
    const std::uint64_t ones = count % 10;
    const bool few = ones >= 2 && ones <= 4 && !(tens >= 12 && tens <= 14);
    return Grouped(count, '\xA0') + " " + std::string(few ? kBytesRuFew : kBytesRu);
}

std::string PartHint(const t_mimepart &part, t_itemkind itemKind)
{
    std::string extension;
    std::string name;
    if (itemKind == ikPicture) {
        name = GetPartName(part);
        extension = FileExtension(name);
    } else {
        name = AttachmentLineName(part, &extension);
    }
    std::vector<std::string> lines;
    if (!name.empty())
        lines.push_back("<b>" + MarkupLiteral(name) + "</b>");
    if (!extension.empty()) {
        const std::string description = FileTypeDescription("*" + extension);
        if (!description.empty())
            lines.push_back(MarkupLiteral(description));
    }
    try {
        lines.push_back(ByteCountText(DecodedBodySize(part)));
    } catch (const std::exception &) {
        // An undecodable body has no size to tell.
    }
    // A double-click saves the part under its name; a part without one is
    // not saved, and no action is offered.
    if (!name.empty()) {
        lines.push_back(
            std::string(kActionColor) + std::string(RussianUI ? kSaveActionRu : kSaveActionEn));
    }
    std::string hint;
    for (const std::string &line : lines)
        hint += (hint.empty() ? "" : "\r\n") + line;
    return hint;
}

std::string ItemHint(const t_block &item, const t_mimeparts *parts)
{
    switch (item.ItemKind) {
    case ikUrl:
    case ikMail:
        return MarkupLiteral(LinkTarget(item.Text, item.ItemKind));
    case ikAttachment:
    case ikPicture: {
        const t_mimepart *part = parts != nullptr ? parts->Items(item.ItemIndex) : nullptr;
        return part != nullptr ? PartHint(*part, item.ItemKind) : std::string();
    }
    default:
        return {};
    }
}

std::string ViewHintAt(t_textcontrol &view, const t_mimeparts *parts, int x, int y, t_rect *area)
{
    // The item a click at (x, y) would take.
    const t_block *item = view.Blocks().ItemAt(view.ToLogical(x, y));
    if (item == nullptr)
        return {};
    std::string hint = ItemHint(*item, parts);
    if (area != nullptr && !hint.empty()) {
        t_rect r = view.ViewCanvas().LogicalToDevice(item->ItemRect);
        r.Left -= view.ScrollX();
        r.Right -= view.ScrollX();
        r.Top -= view.ScrollY();
        r.Bottom -= view.ScrollY();
        *area = r;
    }
    return hint;
}

std::string StatusPathHint(std::string_view path, int textWidth, int room, int hintWidth,
    const std::function<int(std::string_view)> &measure)
{
    if (textWidth <= room)
        return {};
    if (hintWidth <= 0 || !measure)
        return MarkupLiteral(path);
    // Lines end after a "/": each takes as many pieces as fit.
    std::string hint;
    std::size_t lineStart = 0;
    std::size_t lastBreak = 0; // where the current line may end, 0: nowhere yet
    for (std::size_t p = path.find('/');; p = path.find('/', p + 1)) {
        const std::size_t end = p == std::string_view::npos ? path.size() : p + 1;
        if (lastBreak > lineStart && measure(path.substr(lineStart, end - lineStart)) > hintWidth) {
            hint += MarkupLiteral(path.substr(lineStart, lastBreak - lineStart)) + "\r\n";
            lineStart = lastBreak;
        }
        lastBreak = end;
        if (p == std::string_view::npos)
            break;
    }
    return hint + MarkupLiteral(path.substr(lineStart));
}

} // namespace quillet
