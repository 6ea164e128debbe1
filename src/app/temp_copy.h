#pragma once

// The temporary copy of the message's HTML part that the desktop opens: a
// private per-user folder, a fresh name in it for every copy, and the copy
// written there behind a policy that keeps the page from running or going
// anywhere on its own.

#include <cstdint>
#include <string>
#include <string_view>

namespace quillet {

// The user's private temporary folder: "quillet" (mode 0700, made when
// missing) under $XDG_RUNTIME_DIR when that folder is the user's own with
// mode 0700; else a folder of this process made with mkdtemp,
// "quillet-UID-XXXXXX" under $TMPDIR or /tmp. A link, a non-folder or a
// folder of another user in place of "quillet" raises "Cannot create folder"
// with the path; a "quillet" of ours open to others is closed to them.
[[nodiscard]] std::string PrivateTempFolder();

// Copies older than this are removed when the next copy is made.
inline constexpr std::int64_t kCopyLifetimeSeconds = std::int64_t { 24 } * 60 * 60;

// Removes the files of folder last changed more than kCopyLifetimeSeconds
// before now (seconds since the epoch); links are removed, never followed.
void RemoveOldCopies(const std::string &folder, std::int64_t now);

// The policy the copy starts with: no scripts, plugins, frames, form
// submission or base address; images and styles load as the HTML asks.
inline constexpr std::string_view kHtmlCopyPolicy =
    "<meta http-equiv=\"Content-Security-Policy\" content=\"script-src 'none'; "
    "object-src 'none'; frame-src 'none'; form-action 'none'; base-uri 'none'\">\r\n";

// html with the "http-equiv" attribute of each of its meta elements renamed
// to "x-http-equiv" unless it plainly says "Content-Type": a refresh (which
// would navigate the copy away from its policy), a set-cookie or any other
// header a meta element can stand for has no effect. Tags are found as a
// browser's tokenizer finds them, inside comments and raw text too.
[[nodiscard]] std::string NeutraliseMetaHeaders(std::string_view html);

// The bytes of the copy of an HTML text (UTF-8): a UTF-8 byte-order mark,
// which outranks whatever charset the HTML's own meta element names, then
// the text with its meta headers neutralised and the policy element after a
// leading doctype (and the blanks and comments before it), else first.
[[nodiscard]] std::string HtmlCopyBytes(std::string_view html);

// Writes data (UTF-8 HTML) as HtmlCopyBytes to a fresh file in the private
// folder, named after name ("html_message.html" gives
// "html_message-XXXXXX.html"), removes copies older than a day, and has the
// desktop open it; nothing happens for empty data. A failed open shows that
// the HTML version could not be opened, why, and where the copy is; a failed
// write raises. Returns the copy's path, empty when nothing was written.
std::string WriteAndOpenTempFile(std::string_view data, std::string_view name);

} // namespace quillet
