/*
 * Turns shown names into names fit for the file system, and finds, deletes and creates files whose
 * names may clash. Masks are matched by ListFolder. UniqueFileName tests a name with
 * FileExistsByMask, can free it with DeleteFiles and returns only a path; CreateUniqueFile creates
 * the file itself and returns it open. Both put a number before the extension of a taken name.
 */
#include "app/file_names.h"

#include "platform/cp1251.h"
#include "platform/files.h"
#include "text/text_helpers.h"

#include <cerrno>

namespace quillet {

std::string SafeFileName(std::string_view text)
{
    return ReplaceCharSet(text, t_byteset("\n\r\"*/:<>?\\|"), '_');
}

std::string FileExtension(std::string_view name)
{
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos)
        return {};
    // A dot in a folder name starts no extension: in "a.d/file" the separator at 3 lies after the
    // dot at 1, so the result is empty.
    const std::size_t sep = name.find_last_of("/\\:");
    if (sep != std::string_view::npos && sep > dot)
        return {};
    return std::string(name.substr(dot));
}

std::string AttachmentFileName(std::string_view shownName, std::string_view contentType)
{
    std::string name(shownName);
    if (contentType == "message/rfc822")
        name += ".eml";
    return name;
}

std::string PlainFileName(std::string_view cp1251Name)
{
    // Control bytes (NUL, tab, escape...) have no place in a file name either.
    std::string name =
        Cp1251ToUtf8(ReplaceCharSet(SafeFileName(cp1251Name), t_byteset::Range(0, 31), '_'));
    if (name.empty() || name == "." || name == "..")
        name = "attachment";
    // A leading '.' would hide the file, a leading '-' would read as an
    // option to the commands the user runs on it.
    if (name[0] == '.' || name[0] == '-')
        name[0] = '_';
    constexpr std::size_t kMaxName = 200; // room for "[n]" within NAME_MAX
    if (name.size() > kMaxName) {
        std::string ext = FileExtension(name);
        // An extension over 32 bytes is treated as part of the name and may be cut.
        if (ext.size() > 32)
            ext.clear();
        // With ".pdf" keep is 196. If byte 196 continues a character (bits 10xxxxxx), keep moves
        // back to that character's first byte, so the character is dropped whole.
        std::size_t keep = kMaxName - ext.size();
        while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80)
            --keep; // do not cut a UTF-8 sequence
        name = name.substr(0, keep) + ext;
    }
    return name;
}

namespace {

    void SplitPattern(const std::string &path, std::string &folder, std::string &pattern)
    {
        const std::size_t slash = path.rfind('/');
        if (slash == std::string::npos) {
            folder.clear();
            pattern = path;
        } else {
            // "/a.txt" has its slash at 0, where substr would give an empty folder instead of the
            // root.
            folder = slash == 0 ? "/" : path.substr(0, slash);
            pattern = path.substr(slash + 1);
        }
    }

} // namespace

bool FileExistsByMask(const std::string &path)
{
    std::string folder;
    std::string pattern;
    SplitPattern(path, folder, pattern);
    for (const t_folderentry &entry : ListFolder(folder, pattern)) {
        if (!entry.IsFolder && entry.Name[0] != '.')
            return true;
    }
    return false;
}

void ListFiles(
    const std::string &folder, const std::string &pattern, std::vector<std::string> &list)
{
    list.clear();
    for (t_folderentry &entry : ListFolder(folder, pattern)) {
        if (!entry.IsFolder && entry.Name[0] != '.')
            list.push_back(std::move(entry.Name));
    }
}

bool DeleteFiles(const std::string &folder, const std::string &pattern)
{
    if (folder.empty())
        return false;
    const std::string prefix = AddBackslash(folder);
    for (const t_folderentry &entry : ListFolder(folder, pattern)) {
        if (!entry.IsFolder) // folders simply fail to delete
            DeleteFile(prefix + entry.Name);
    }
    // Success is read from a new listing, not from the DeleteFile results, so a file that
    // something else removed also counts as gone.
    std::vector<std::string> left;
    ListFiles(folder, pattern, left);
    return left.empty();
}

namespace {

    // Wildcards in a name taken as a pattern must match only themselves.
    std::string EscapePattern(const std::string &name)
    {
        // A backslash goes before each special character: unescaped, "report[1].pdf" would match
        // "report1.pdf" and not itself.
        std::string out;
        for (char c : name) {
            if (c == '*' || c == '?' || c == '[' || c == '\\')
                out.push_back('\\');
            out.push_back(c);
        }
        return out;
    }

} // namespace

std::string UniqueFileName(const std::string &folder, std::string name, bool replaceOld)
{
    const std::string dir = AddBackslash(folder);
    name = ReplaceChar(name, '/', '.');
    const std::string extension = FileExtension(name);
    const std::string base = name.substr(0, name.size() - extension.size());
    for (unsigned n = 1;; ++n) {
        const std::string pattern = EscapePattern(name);
        if (!FileExistsByMask(dir + pattern))
            break;
        // If deleting fails, the next number is tried, and a file of that name may be replaced in
        // the same way.
        if (replaceOld && DeleteFiles(dir, pattern))
            break;
        // Built from base each time, so the third try is "report[2].pdf", not "report[1][2].pdf".
        name = base;
        name += "[" + std::to_string(n) + "]";
        name += extension;
    }
    return dir + name;
}

t_filedescriptor CreateUniqueFile(const t_filedescriptor &folder, std::string &name)
{
    const std::string first = name;
    const std::string ext = FileExtension(first);
    const std::string base = first.substr(0, first.size() - ext.size());
    t_filedescriptor file;
    for (unsigned n = 1; n < 100000; ++n) {
        // Testing and taking the name are one step, so no other program can take it in between.
        file = CreateFileExclusive(folder, name);
        // Only a taken name is worth another number; a different error ends the loop at once.
        if (file.Valid() || errno != EEXIST)
            break;
        name = base;
        name += "[" + std::to_string(n) + "]";
        name += ext;
    }
    return file;
}

} // namespace quillet
