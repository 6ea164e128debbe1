/*
 * Turns the HTML part of a message into a file the desktop can open, and clears away the files of
 * earlier opens. WriteAndOpenTempFile drives it: it gets the private folder, removes old copies
 * there, has HtmlCopyBytes rewrite the HTML in memory, writes the result under a fresh name and
 * hands the path to the desktop. The rewriting renames meta headers first and inserts the policy
 * element afterwards. A folder made under the temporary folder is remembered for the life of the
 * process, so later copies share it.
 */
#include "app/temp_copy.h"

#include "app/desktop.h"
#include "app/error_box.h"
#include "app/file_names.h"
#include "platform/cp1251.h"
#include "platform/desktop_values.h"
#include "platform/files.h"
#include "platform/message_error.h"
#include "text/text_helpers.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace quillet {

namespace {

    // error is an errno value taken as an argument, so it is read before the strings built here
    // can change errno. The path and the system's text are converted because message errors carry
    // Windows-1251.
    [[noreturn]] void RaiseFileError(const char *what, const std::string &path, int error)
    {
        RaiseMessageError(std::string(what) + " \"" + Utf8ToCp1251(path) + "\". "
            + Utf8ToCp1251(std::strerror(error)));
    }

    // An absolute folder named by an environment variable, else empty.
    std::string FolderFromEnvironment(const char *name)
    {
        // A relative path counts as not set, since it would mean another folder whenever the
        // current directory changes.
        const char *value = std::getenv(name);
        return value != nullptr && value[0] == '/' ? std::string(value) : std::string();
    }

    // The five characters HTML counts as white space. The vertical tab is not among them, so
    // std::isspace would split tags differently from a browser.
    bool IsBlank(char c)
    {
        return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
    }

    // Only text is folded, so lowerPrefix must be given in lower case. at must not exceed
    // text.size(), or the subtraction below wraps round and the length test passes.
    bool StartsFolded(std::string_view text, std::size_t at, std::string_view lowerPrefix)
    {
        if (text.size() - at < lowerPrefix.size())
            return false;
        for (std::size_t i = 0; i < lowerPrefix.size(); ++i) {
            char c = text[at + i];
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
            if (c != lowerPrefix[i])
                return false;
        }
        return true;
    }

    // The equal length is needed: StartsFolded alone would accept "http-equivalent" for
    // "http-equiv".
    bool EqualsFolded(std::string_view text, std::string_view lowerWord)
    {
        return text.size() == lowerWord.size() && StartsFolded(text, 0, lowerWord);
    }

    // The next "<meta" from at that a tokenizer takes for a meta tag.
    std::size_t FindMetaTag(std::string_view html, std::size_t at)
    {
        for (std::size_t p = html.find('<', at); p != std::string_view::npos;
             p = html.find('<', p + 1)) {
            // The character after the name decides: "<meta " and "<META/" count, "<metadata>" does
            // not. The size test comes first so that html[p + 5] exists.
            if (StartsFolded(html, p, "<meta") && p + 5 < html.size()
                && (IsBlank(html[p + 5]) || html[p + 5] == '/' || html[p + 5] == '>'))
                return p;
        }
        return std::string_view::npos;
    }

    // The attributes of the tag whose name ends at p, as a browser's
    // tokenizer reads them: each name with its value (quoted values without
    // their quotes) goes to take.
    template <class F> void ReadAttributes(std::string_view html, std::size_t p, F &&take)
    {
        const std::size_t n = html.size();
        for (;;) {
            while (p < n && IsBlank(html[p]))
                ++p;
            if (p >= n || html[p] == '>')
                return;
            // A slash only separates attributes here, as in "<meta/http-equiv=...>", so it does
            // not end the tag.
            if (html[p] == '/') {
                ++p;
                continue;
            }
            // A name may start with "="; it ends at a blank, "/", ">" or "=".
            const std::size_t nameBegin = p++;
            while (p < n && !IsBlank(html[p]) && html[p] != '/' && html[p] != '>' && html[p] != '=')
                ++p;
            const std::string_view name = html.substr(nameBegin, p - nameBegin);
            while (p < n && IsBlank(html[p]))
                ++p;
            // Without "=" the attribute has no value. p already stands where the next round has to
            // go on.
            if (p >= n || html[p] != '=') {
                take(nameBegin, name, std::string_view());
                continue;
            }
            ++p;
            while (p < n && IsBlank(html[p]))
                ++p;
            if (p >= n)
                return;
            // Stays empty when ">" follows the "=" directly; the next round then sees the ">" and
            // ends the tag.
            std::string_view value;
            // A quoted value may hold ">" and blanks. When the closing quote is missing, the rest
            // of the text belongs to the value and the attribute is not reported.
            if (html[p] == '"' || html[p] == '\'') {
                const std::size_t close = html.find(html[p], p + 1);
                if (close == std::string_view::npos)
                    return;
                value = html.substr(p + 1, close - p - 1);
                p = close + 1;
            } else if (html[p] != '>') {
                // A "/" belongs to an unquoted value: in "a=b/>" the value is "b/".
                const std::size_t valueBegin = p;
                while (p < n && !IsBlank(html[p]) && html[p] != '>')
                    ++p;
                value = html.substr(valueBegin, p - valueBegin);
            }
            take(nameBegin, name, value);
        }
    }

    // Where the policy element goes: after the blanks, comments and doctype
    // that begin the text, when there is a doctype; else at the start.
    std::size_t PolicyPlace(std::string_view html)
    {
        std::size_t p = 0;
        for (;;) {
            while (p < html.size() && IsBlank(html[p]))
                ++p;
            if (html.compare(p, 4, "<!--") == 0) {
                const std::size_t q = p + 4;
                // "<!-->" and "<!--->" are complete comments to a browser. The search below starts
                // at q, so it would miss their ends and run on to a later one.
                if (html.compare(q, 1, ">") == 0) {
                    p = q + 1;
                } else if (html.compare(q, 2, "->") == 0) {
                    p = q + 2;
                } else {
                    // "-->" ends a comment, and so does "--!>".
                    const std::size_t end = std::min(html.find("-->", q), html.find("--!>", q));
                    if (end == std::string_view::npos)
                        return 0;
                    // The third character tells which ending was found: "-->" is three characters
                    // long, "--!>" four.
                    p = end + (html[end + 2] == '!' ? 4 : 3);
                }
                continue;
            }
            if (StartsFolded(html, p, "<!doctype")) {
                // In "<!DOCTYPE html><p>" the ">" is at 14, so the policy goes in at 15. An
                // element ahead of the doctype would put the browser into quirks mode and change
                // the layout.
                const std::size_t end = html.find('>', p);
                return end == std::string_view::npos ? 0 : end + 1;
            }
            return 0;
        }
    }

    // The private folder made by this process under the temporary folder.
    std::string g_madeFolder;

    // lstat looks at the entry itself, so a link is refused even when it leads to a folder of
    // ours. The permission bits must be exactly 0700, and a path that cannot be examined counts as
    // not ours.
    bool OursAndClosed(const std::string &path)
    {
        struct stat st { };
        return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid()
            && (st.st_mode & 0777) == 0700;
    }

    // For user 1000 this is "quillet-1000-", 13 characters. mkdtemp adds six more, which is the
    // length RemoveOldMadeFolders looks for.
    std::string MadeFolderPrefix()
    {
        return "quillet-" + std::to_string(::geteuid()) + "-";
    }

    // Copies older than a day in the folders earlier processes made under
    // base; the emptied folders go too.
    void RemoveOldMadeFolders(const std::string &base, std::int64_t now)
    {
        DIR *dir = ::opendir(base.c_str());
        if (dir == nullptr)
            return;
        const std::string prefix = MadeFolderPrefix();
        std::vector<std::string> folders;
        while (const dirent *entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name.compare(0, prefix.size(), prefix) == 0 && name.size() == prefix.size() + 6)
                folders.push_back(AddBackslash(base) + name);
        }
        ::closedir(dir);
        // A matching name proves nothing in a shared folder, so ownership and mode are tested too.
        // rmdir fails on a folder that still holds newer copies, which therefore stays.
        for (const std::string &folder : folders) {
            if (folder == g_madeFolder || !OursAndClosed(folder))
                continue;
            RemoveOldCopies(folder, now);
            (void)::rmdir(folder.c_str());
        }
    }

} // namespace

std::string PrivateTempFolder()
{
    // The runtime folder only when it is ours and closed to others.
    const std::string runtime = FolderFromEnvironment("XDG_RUNTIME_DIR");
    if (!runtime.empty() && OursAndClosed(runtime)) {
        std::string path = AddBackslash(runtime) + "quillet";
        // mkdir never follows a link in the final place; lstat then sees what
        // is there, whoever made it.
        if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
            RaiseFileError("Cannot create folder", path, errno);
        struct stat st { };
        if (::lstat(path.c_str(), &st) != 0)
            RaiseFileError("Cannot create folder", path, errno);
        // lstat succeeded and left no error to report, so EEXIST is given as the reason: something
        // else has the name.
        if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
            RaiseFileError("Cannot create folder", path, EEXIST);
        // chmod follows links, so it has to come after the test that rules a link out.
        if ((st.st_mode & 077) != 0 && ::chmod(path.c_str(), 0700) != 0)
            RaiseFileError("Cannot create folder", path, errno);
        return path;
    }
    // Else a fresh folder no one else can have made first.
    if (!g_madeFolder.empty() && OursAndClosed(g_madeFolder))
        return g_madeFolder;
    std::string base = FolderFromEnvironment("TMPDIR");
    if (base.empty())
        base = "/tmp";
    std::string pattern = AddBackslash(base) + MadeFolderPrefix() + "XXXXXX";
    // mkdtemp replaces the six X in place, so pattern holds the real path afterwards.
    if (::mkdtemp(pattern.data()) == nullptr)
        RaiseFileError("Cannot create folder", pattern, errno);
    // Must be set before the clean-up, which spares this folder by its path; still empty, it would
    // otherwise be removed by rmdir.
    g_madeFolder = pattern;
    RemoveOldMadeFolders(base, static_cast<std::int64_t>(std::time(nullptr)));
    return g_madeFolder;
}

void RemoveOldCopies(const std::string &folder, std::int64_t now)
{
    const t_filedescriptor dirFd = OpenFolder(folder);
    if (!dirFd.Valid())
        return;
    // closedir closes the descriptor it was given, so it gets a duplicate; dirFd is still needed
    // for unlinkat below.
    DIR *dir = ::fdopendir(::dup(dirFd.Get()));
    if (dir == nullptr)
        return;
    // Names are gathered first and deleted later, so the folder does not change while it is being
    // read.
    std::vector<std::string> old;
    while (const dirent *entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat st { };
        // The age must exceed the limit: a file 86400 seconds old stays, one of 86401 goes. An
        // entry that cannot be examined is left alone.
        if (::fstatat(dirFd.Get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0
            && !S_ISDIR(st.st_mode)
            && now - static_cast<std::int64_t>(st.st_mtime) > kCopyLifetimeSeconds)
            old.push_back(name);
    }
    ::closedir(dir);
    for (const std::string &name : old)
        (void)::unlinkat(dirFd.Get(), name.c_str(), 0);
}

std::string NeutraliseMetaHeaders(std::string_view html)
{
    std::vector<std::size_t> renamed;
    // The search resumes right after "<meta", not after the whole tag, so a meta tag inside an
    // attribute value is found as well.
    for (std::size_t at = FindMetaTag(html, 0); at != std::string_view::npos;
         at = FindMetaTag(html, at + 5)) {
        ReadAttributes(html, at + 5,
            [&renamed](std::size_t nameAt, std::string_view name, std::string_view value) {
                // The value must be exactly "content-type" apart from case. One with a blank in
                // front, or no value at all, gets the attribute renamed.
                if (EqualsFolded(name, "http-equiv") && !EqualsFolded(value, "content-type"))
                    renamed.push_back(nameAt);
            });
    }
    // Tags found inside other tags' values may add places out of order.
    std::sort(renamed.begin(), renamed.end());
    // The copying below needs rising, distinct places; a repeated one would get "x-" twice.
    renamed.erase(std::unique(renamed.begin(), renamed.end()), renamed.end());
    std::string out;
    out.reserve(html.size() + 2 * renamed.size());
    std::size_t copied = 0;
    // In '<meta http-equiv="refresh">' the place is 6: six characters are copied, then "x-", and
    // the rest from 6 on follows.
    for (std::size_t at : renamed) {
        out.append(html.substr(copied, at - copied));
        out += "x-";
        copied = at;
    }
    out.append(html.substr(copied));
    return out;
}

std::string HtmlCopyBytes(std::string_view html)
{
    // A mark left in front would hide the doctype from PolicyPlace, and the output would carry
    // two.
    if (html.compare(0, 3, "\xEF\xBB\xBF") == 0)
        html.remove_prefix(3);
    const std::string text = NeutraliseMetaHeaders(html);
    // The policy is inserted after the renaming, which would otherwise disable the policy's own
    // http-equiv. The place is measured in the renamed text because renaming shifts what follows.
    const std::size_t place = PolicyPlace(text);
    std::string bytes = "\xEF\xBB\xBF";
    bytes.reserve(3 + kHtmlCopyPolicy.size() + text.size());
    bytes.append(text, 0, place);
    bytes += kHtmlCopyPolicy;
    bytes.append(text, place);
    return bytes;
}

std::string WriteAndOpenTempFile(std::string_view data, std::string_view name)
{
    if (data.empty())
        return {};
    const std::string folder = PrivateTempFolder();
    // PrivateTempFolder cleans up only when it makes a new folder, so the folder in use is cleaned
    // here at every copy.
    RemoveOldCopies(folder, static_cast<std::int64_t>(std::time(nullptr)));
    // A fresh name for every copy: a copy another program is still reading
    // is never replaced, and two opens at once never meet.
    const std::string plain = ReplaceChar(Cp1251ToUtf8(name), '/', '.');
    // The extension is kept behind the six random characters, so the desktop can still tell the
    // file type by it.
    const std::string extension = FileExtension(plain);
    std::string path = AddBackslash(folder) + plain.substr(0, plain.size() - extension.size())
        + "-XXXXXX" + extension;
    // mkstemps creates the file exclusively (never through a link), mode 0600.
    t_filedescriptor file(::mkstemps(path.data(), static_cast<int>(extension.size())));
    if (!file.Valid())
        RaiseFileError("Cannot create file", path, errno);
    int error = WriteAll(file, HtmlCopyBytes(data)) ? 0 : errno;
    // Close runs whether or not the write succeeded, and its error counts only when there was no
    // earlier one. The file must be closed before the desktop opens it.
    if (const int closed = file.Close(); error == 0)
        error = closed;
    if (error != 0) {
        ::unlink(path.c_str());
        RaiseFileError("Cannot write file", path, error);
    }
    // A failed open is only shown, not raised: the file stays and its path is still returned.
    if (!Desktop().OpenFile(path))
        ShowError(Utf8ToCp1251(RussianUI ? "Не удалось открыть HTML-версию письма: "
                                         : "The HTML version could not be opened: ")
            + LastOSErrorText() + Utf8ToCp1251(RussianUI ? ". Копия лежит в " : ". The copy is at ")
            + Utf8ToCp1251(path));
    return path;
}

} // namespace quillet
