#pragma once

// Requests on the user's behalf that need no desktop: mail addresses and mail
// requests, safe file names, extensions, and finding, naming and deleting
// files. Texts are Windows-1251 unless said otherwise; paths are the file
// system's own bytes (UTF-8).

#include <string>
#include <string_view>
#include <vector>

namespace quillet {

struct t_mailaddress {
    std::string Name;
    std::string Address;
    friend bool operator==(const t_mailaddress &, const t_mailaddress &) = default;
};

// 'Sales Desk <desk_box>' gives 'Sales Desk' and 'desk_box'. Without a pair of
// angle brackets holding at least four characters both are the whole text.
[[nodiscard]] t_mailaddress SplitMailAddress(std::string_view text);

// The "mailto:" request for an address text and a subject. Bytes below 32 and
// "%", "&", "?" and "#" are escaped as %XX, so a subject cannot add fields to
// the request; "?" is removed from the display name.
[[nodiscard]] std::string MailRequestText(std::string_view address, std::string_view subject);

// Line breaks, '"', '*', '/', ':', '<', '>', '?', '\' and '|' become '_'.
[[nodiscard]] std::string SafeFileName(std::string_view text);

// From the last '.' to the end, when that dot follows the last '/', '\' and
// ':'; otherwise empty. 'archive.tar.gz' gives '.gz'.
[[nodiscard]] std::string FileExtension(std::string_view name);

// True when a file (not a folder, not starting with '.') matches the path,
// whose last component may hold the wildcards '*' and '?'.
[[nodiscard]] bool FileExistsByMask(const std::string &pattern);

// The names of the ordinary files (not hidden, not folders) in folder that
// match pattern, in the order the file system gives them.
void ListFiles(
    const std::string &folder, const std::string &pattern, std::vector<std::string> &list);

// Deletes what matches pattern in folder; true when nothing matching is left.
// False at once for an empty folder name.
bool DeleteFiles(const std::string &folder, const std::string &pattern);

// A free path for name in folder: 'report.pdf', then 'report[1].pdf',
// 'report[2].pdf'... With replaceOld an existing file that can be deleted is
// deleted and its name used. '/' in the name becomes '.'.
[[nodiscard]] std::string UniqueFileName(
    const std::string &folder, std::string name, bool replaceOld);

} // namespace quillet
