#pragma once

// The temporary copy of the message's HTML part that the desktop opens: a
// private per-user folder, a free name in it, and the copy written there.

#include <string>
#include <string_view>

namespace quillet {

// The user's private temporary folder (mode 0700, created when missing):
// "quillet" under $XDG_RUNTIME_DIR, else "quillet-UID" under $TMPDIR or /tmp.
// A link, a non-folder or a folder of another user in its place raises
// "Cannot create folder" with the path; a folder of ours open to others is
// closed to them.
[[nodiscard]] std::string PrivateTempFolder();

// A path in folder for a new file called name: the name itself when nothing
// is there or what is there is a file that can be deleted (it is deleted),
// else 'name[1].ext', 'name[2].ext'... counted from the first name. '/' in
// the name becomes '.'.
[[nodiscard]] std::string TempCopyPath(const std::string &folder, std::string name);

// Creates the file at path (it must not exist; a link there is not followed)
// and writes bytes. Raises "Cannot create file" or "Cannot
// write file" with the path and the system's reason; a file that could not be
// written whole is removed.
void WriteNewFile(const std::string &path, std::string_view bytes);

// The policy the copy starts with: no scripts, plugins, frames or form
// submission; images and styles load as the HTML asks.
inline constexpr std::string_view kHtmlCopyPolicy =
    "<meta http-equiv=\"Content-Security-Policy\" content=\"script-src 'none'; "
    "object-src 'none'; frame-src 'none'; form-action 'none'\">\r\n";

// The bytes of the copy of an HTML text (Windows-1251): a UTF-8 byte-order
// mark, which outranks whatever charset the HTML's own meta element names,
// the policy element, then the text as UTF-8.
[[nodiscard]] std::string HtmlCopyBytes(std::string_view html);

// Writes data (Windows-1251 HTML) as HtmlCopyBytes to a fresh file called
// name in the private folder and has the desktop open it; nothing happens for
// empty data. A failed open shows the desktop's reason; a failed write
// raises. Returns the copy's path, empty when nothing was written.
std::string WriteAndOpenTempFile(std::string_view data, std::string_view name);

} // namespace quillet
