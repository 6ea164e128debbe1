#pragma once

// quillet-cat --json: the composed message as one JSON object for scripts.
// The fields are those of the view (subject, sender, date, text) and the part
// list; every text is UTF-8. The README gives the schema.

#include <string>
#include <string_view>

namespace quillet {

class t_messageview;
class t_textcontrol;

// A sender field as shown, split into the display name and the address:
// "Name <addr>", "\"Name\" <addr>", "addr (Name)" or a bare "addr". Either
// may come out empty. Windows-1251 in, Windows-1251 out.
struct t_sendername {
    std::string Name;
    std::string Address;
};
[[nodiscard]] t_sendername SplitSender(std::string_view shown);

// The date-time (days since 30 December 1899, local time) with the local
// offset in minutes east of UTC, as ISO 8601: "2024-03-01T12:30:00+03:00".
[[nodiscard]] std::string IsoDateTime(double localDateTime, int offsetMinutes);

// The JSON object of the message composed into view (the whole view is
// selected for its text), ending with a line end.
[[nodiscard]] std::string MessageJson(const t_messageview &message, t_textcontrol &view);

} // namespace quillet
