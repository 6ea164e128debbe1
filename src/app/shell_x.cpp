/*
 * Helpers for mail addresses, mailto requests and file names, with wildcard listing, deletion and
 * unique naming on top of POSIX directory calls. The file functions share one walker,
 * ForEachMatch, which takes a folder and an fnmatch pattern and lets a callback decide what counts
 * and when to stop. UniqueFileName builds on the existence test and the deletion, escaping its
 * name first because both expect patterns.
 */
#include "app/shell_x.h"

#include "text/text_helpers.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillet {

// Splits at the last brackets: "Ann" <a@bc> has them at 6 and 11, just far enough apart, and gives
// the name Ann and the address a@bc. Text without usable brackets, including a closing one before
// the opening one, serves whole as both name and address.
t_mailaddress SplitMailAddress(std::string_view text)
{
    const std::size_t lt = text.rfind('<');
    const std::size_t gt = text.rfind('>');
    // Positions counted from 1 as in "gt - lt < 5": the brackets must hold at
    // least four characters.
    if (lt == std::string_view::npos || gt == std::string_view::npos || gt < lt + 5)
        return { std::string(text), std::string(text) };
    t_mailaddress result;
    result.Address = std::string(text.substr(lt + 1, gt - lt - 1));
    if (lt == 0) {
        result.Name = result.Address;
        return result;
    }
    result.Name = TrimCharSet(text.substr(0, lt), t_byteset::Range(1, 32) | t_byteset("\""));
    if (result.Name.empty())
        result.Name = result.Address;
    return result;
}

namespace {

    // Escapes control bytes and the characters that have a meaning in a request, so "50% off?"
    // becomes "50%25 off%3F". Blanks and non-ASCII bytes pass unchanged.
    std::string EscapeForRequest(std::string_view s)
    {
        static constexpr char kHex[] = "0123456789ABCDEF";
        std::string out;
        out.reserve(s.size());
        for (char c : s) {
            const auto b = static_cast<unsigned char>(c);
            if (b < 32 || c == '%' || c == '&' || c == '?' || c == '#') {
                out.push_back('%');
                out.push_back(kHex[b >> 4]);
                out.push_back(kHex[b & 15]);
            } else {
                out.push_back(c);
            }
        }
        return out;
    }

} // namespace

// For "Ann <a@bc>" and the subject "Hi & bye" the result is "mailto:Ann <a@bc>?subject=Hi %26
// bye". The brackets and the "?subject=" are added after escaping, so they keep their meaning.
std::string MailRequestText(std::string_view address, std::string_view subject)
{
    const t_mailaddress split = SplitMailAddress(address);
    const std::string name = RemoveCharSet(split.Name, t_byteset("?"));
    return "mailto:" + EscapeForRequest(name) + " <" + EscapeForRequest(split.Address)
        + ">?subject=" + EscapeForRequest(subject);
}

std::string SafeFileName(std::string_view text)
{
    return ReplaceCharSet(text, t_byteset("\n\r\"*/:<>?\\|"), '_');
}

// The result includes the dot: "a.tar.gz" gives ".gz". A dot before the last separator belongs to
// a folder, so "dir.d/file" gives nothing.
std::string FileExtension(std::string_view name)
{
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos)
        return {};
    const std::size_t sep = name.find_last_of("/\\:");
    if (sep != std::string_view::npos && sep > dot)
        return {};
    return std::string(name.substr(dot));
}

namespace {

    struct t_dir {
        // An empty path stands for the current folder.
        explicit t_dir(const std::string &path)
            : Handle(::opendir(path.empty() ? "." : path.c_str()))
        {
        }
        ~t_dir()
        {
            if (Handle != nullptr)
                ::closedir(Handle);
        }
        t_dir(const t_dir &) = delete;
        t_dir &operator=(const t_dir &) = delete;
        DIR *Handle;
    };

    // Calls visit(name, isFolder) for every entry of folder matching pattern;
    // stops when visit returns false.
    template <typename F>
    void ForEachMatch(const std::string &folder, const std::string &pattern, F visit)
    {
        t_dir dir(folder);
        if (dir.Handle == nullptr)
            return;
        const std::string prefix = folder.empty() ? std::string() : AddBackslash(folder);
        while (const dirent *entry = ::readdir(dir.Handle)) {
            const std::string name = entry->d_name;
            if (name == "." || name == "..")
                continue;
            // Without flags, "*" also matches names with a leading dot, so leaving those out is up
            // to the callback; a backslash in the pattern escapes the next character.
            if (::fnmatch(pattern.c_str(), name.c_str(), 0) != 0)
                continue;
            struct stat st { };
            // lstat does not follow links, so a link to a folder counts as a file, as does an
            // entry that cannot be examined.
            const bool isFolder = ::lstat((prefix + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
            if (!visit(name, isFolder))
                return;
        }
    }

    void SplitPattern(const std::string &path, std::string &folder, std::string &pattern)
    {
        const std::size_t slash = path.rfind('/');
        if (slash == std::string::npos) {
            folder.clear();
            pattern = path;
        } else {
            // The root must stay "/", since an empty folder would mean the current one.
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
    bool found = false;
    ForEachMatch(folder, pattern, [&](const std::string &name, bool isFolder) {
        // Overwritten for each match, which is correct only because the walk stops at the first
        // hit.
        found = !isFolder && name[0] != '.';
        return !found;
    });
    return found;
}

void ListFiles(
    const std::string &folder, const std::string &pattern, std::vector<std::string> &list)
{
    // Cleared first, so a folder that cannot be opened leaves an empty list rather than old
    // entries.
    list.clear();
    ForEachMatch(folder, pattern, [&](const std::string &name, bool isFolder) {
        if (!isFolder && name[0] != '.')
            list.push_back(name);
        return true;
    });
}

bool DeleteFiles(const std::string &folder, const std::string &pattern)
{
    // The walker would read an empty folder as the current one and delete there.
    if (folder.empty())
        return false;
    const std::string prefix = AddBackslash(folder);
    std::vector<std::string> names;
    // Names are collected first and unlinked after the walk, so the folder does not change while
    // it is being read.
    ForEachMatch(folder, pattern, [&](const std::string &name, bool isFolder) {
        if (!isFolder)
            names.push_back(name); // folders simply fail to delete
        return true;
    });
    for (const std::string &name : names)
        ::unlink((prefix + name).c_str());
    // Success is judged by listing again, not by the results of unlink; a file that vanished
    // meanwhile is no failure.
    std::vector<std::string> left;
    ListFiles(folder, pattern, left);
    return left.empty();
}

namespace {

    // Wildcards in a name taken as a pattern must match only themselves.
    std::string EscapePattern(const std::string &name)
    {
        std::string out;
        for (char c : name) {
            // "a[1].txt" becomes "a\[1].txt"; the closing bracket needs no escape once the opening
            // one is literal.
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
    // A slash in the name would move the point where FileExistsByMask splits folder from pattern.
    name = ReplaceChar(name, '/', '.');
    const std::string extension = FileExtension(name);
    // Taken once, before the loop, so that numbers replace each other instead of piling up:
    // "a.txt", "a[1].txt", "a[2].txt".
    const std::string base = name.substr(0, name.size() - extension.size());
    for (unsigned n = 1;; ++n) {
        const std::string pattern = EscapePattern(name);
        if (!FileExistsByMask(dir + pattern))
            break;
        // The old name is kept only if the deletion left it free; otherwise the next number is
        // tried.
        if (replaceOld && DeleteFiles(dir, pattern))
            break;
        name = base + "[" + std::to_string(n) + "]" + extension;
    }
    return dir + name;
}

} // namespace quillet
