#pragma once

// Default programs and file types, asked of the installed desktop.

#include <memory>
#include <string>
#include <string_view>

namespace quillet {

struct t_iconhandle;

// The display name of the default client of a kind, or empty: the user's
// setting, else the system's; its display name when the client is known, else
// its key.
[[nodiscard]] std::string GetDefaultClientName(std::string_view kind);
[[nodiscard]] std::string GetDefaultBrowserName();

// The small icon of files with the extension: the generic document icon when
// the extension is unknown; the ".txt" icon when the type's icon cannot be
// loaded; nullptr when even that fails. A second icon-source field that is not
// a number raises the integer-conversion error.
[[nodiscard]] std::unique_ptr<t_iconhandle> FileTypeIcon(std::string_view extension);
// The small icon at index of the source (blanks and quotes trimmed), or
// nullptr; errors of the desktop count as no icon.
[[nodiscard]] std::unique_ptr<t_iconhandle> ExtractSmallIcon(std::string_view source, int index);
// The type description for a name such as "*.pdf", at most 80 characters.
[[nodiscard]] std::string FileTypeDescription(std::string_view name);

// Hands the "mailto:" URI (MailtoUri) for the address and subject to the desktop;
// on failure shows the desktop's reason and returns false.
bool ComposeMail(std::string_view address, std::string_view subject);

} // namespace quillet
