#pragma once

// The hints of the message view and the status bar: what the hint window
// shows when the mouse rests on a link, an attachment line or a picture, or
// on a status-bar path that does not fit. Texts are mark-up in Windows-1251;
// whatever comes from the message goes through MarkupLiteral.

#include "platform/geometry.h"
#include "view/blocks.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace quillet {

class t_mimepart;
class t_mimeparts;
class t_textcontrol;

// The address a link item opens: a web address as WebAddressRequest makes it
// ("www." ones as http), a mail address as a "mailto:" address.
[[nodiscard]] std::string LinkTarget(std::string_view text, t_itemkind itemKind);

// A byte count with thousands grouped and the unit: "1 234 567 байт" (a
// no-break space between the groups) or "1,234,567 bytes", by RussianUI.
[[nodiscard]] std::string ByteCountText(std::uint64_t count);

// The hint of a part shown as an attachment line (ikAttachment) or a picture
// (ikPicture): the name in bold, the file-type description, the decoded size
// and the double-click action (saving, offered for a part with a name). Lines
// without a value are left out.
[[nodiscard]] std::string PartHint(const t_mimepart &part, t_itemkind itemKind);

// The hint of an item of the view; empty for items without one. parts is the
// part list the item indexes (nullptr: none).
[[nodiscard]] std::string ItemHint(const t_block &item, const t_mimeparts *parts);

// The hint for the client point (x, y) of the view: that of the item under
// it, found by the view's hit testing (nothing is repainted). area, when
// given, receives the item's client rectangle, where the hint stays valid.
[[nodiscard]] std::string ViewHintAt(
    t_textcontrol &view, const t_mimeparts *parts, int x, int y, t_rect *area = nullptr);

// The hint of a status-bar path: the whole path when its width exceeds the
// room it has, else empty. Where a width of the hint and a way to measure a
// text (Windows-1251, in pixels) are given, the path is broken into lines
// after a "/" so that each fits that width; a part without "/" that does not
// fit stays whole.
[[nodiscard]] std::string StatusPathHint(std::string_view path, int textWidth, int room,
    int hintWidth = 0, const std::function<int(std::string_view)> &measure = {});

} // namespace quillet
