#pragma once

// File names: safe names, extensions, the name an attachment is saved under,
// and finding, naming and deleting files by mask. Names shown to the user
// are Windows-1251; paths are the file system's own bytes (UTF-8).

#include "platform/files.h"

#include <string>
#include <string_view>
#include <vector>

namespace quillet {

// Line breaks, '"', '*', '/', ':', '<', '>', '?', '\' and '|' become '_'.
[[nodiscard]] std::string SafeFileName(std::string_view text);

// From the last '.' to the end, when that dot follows the last '/', '\' and
// ':'; otherwise empty. 'archive.tar.gz' gives '.gz'.
[[nodiscard]] std::string FileExtension(std::string_view name);

// The name an attachment is saved under, before it is made plain: its shown
// name, with ".eml" added for an embedded message (content type
// "message/rfc822").
[[nodiscard]] std::string AttachmentFileName(
    std::string_view shownName, std::string_view contentType);

// A plain file name (UTF-8) for a Windows-1251 name: SafeFileName with
// control bytes as '_' too, never empty, "." or ".." ("attachment" instead),
// a leading '.' or '-' as '_' (never hidden, never read as an option), and
// cut to 200 bytes (room for "[n]" within the file system's limit), keeping
// an extension of up to 32 bytes and whole UTF-8 sequences.
[[nodiscard]] std::string PlainFileName(std::string_view cp1251Name);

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

// Creates a file for name inside the opened folder, never over an existing
// file (or link): a taken name gets "[1]", "[2]"... before its extension. The
// name used is left in name; invalid (errno set) when none could be made.
[[nodiscard]] t_filedescriptor CreateUniqueFile(const t_filedescriptor &folder, std::string &name);

} // namespace quillet
