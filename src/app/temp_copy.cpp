#include "app/temp_copy.h"

#include "app/desktop.h"
#include "app/error_box.h"
#include "app/file_names.h"
#include "platform/cp1251.h"
#include "platform/files.h"
#include "platform/message_error.h"
#include "text/text_helpers.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillet {

namespace {

    [[noreturn]] void RaiseFileError(const char *what, const std::string &path, int error)
    {
        RaiseMessageError(std::string(what) + " \"" + Utf8ToCp1251(path) + "\". "
            + Utf8ToCp1251(std::strerror(error)));
    }

    // An absolute folder named by an environment variable, else empty.
    std::string FolderFromEnvironment(const char *name)
    {
        const char *value = std::getenv(name);
        return value != nullptr && value[0] == '/' ? std::string(value) : std::string();
    }

} // namespace

std::string PrivateTempFolder()
{
    std::string path = FolderFromEnvironment("XDG_RUNTIME_DIR");
    if (!path.empty()) {
        path = AddBackslash(path) + "quillet";
    } else {
        path = FolderFromEnvironment("TMPDIR");
        if (path.empty())
            path = "/tmp";
        path = AddBackslash(path) + "quillet-" + std::to_string(::geteuid());
    }
    // mkdir never follows a link in the final place; lstat then sees what is
    // there, whoever made it.
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        RaiseFileError("Cannot create folder", path, errno);
    struct stat st { };
    if (::lstat(path.c_str(), &st) != 0)
        RaiseFileError("Cannot create folder", path, errno);
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        RaiseFileError("Cannot create folder", path, EEXIST);
    if ((st.st_mode & 077) != 0 && ::chmod(path.c_str(), 0700) != 0)
        RaiseFileError("Cannot create folder", path, errno);
    return path;
}

std::string TempCopyPath(const std::string &folder, std::string name)
{
    const std::string dir = AddBackslash(folder);
    name = ReplaceChar(name, '/', '.');
    const std::string extension = FileExtension(name);
    const std::string base = name.substr(0, name.size() - extension.size());
    for (unsigned n = 1;; ++n) {
        std::string path = dir + name;
        struct stat st { };
        if (::lstat(path.c_str(), &st) != 0 && errno == ENOENT)
            return path;
        // An earlier copy is replaced when it can be removed; a folder or
        // anything else that stays keeps its name taken.
        if (!S_ISDIR(st.st_mode) && ::unlink(path.c_str()) == 0)
            return path;
        name = base;
        name += "[" + std::to_string(n) + "]";
        name += extension;
    }
}

void WriteNewFile(const std::string &path, std::string_view bytes)
{
    const std::size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const t_filedescriptor folder =
        OpenFolder(slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1));
    if (!folder.Valid())
        RaiseFileError("Cannot create file", path, errno);
    t_filedescriptor file = CreateFileExclusive(folder, name);
    if (!file.Valid())
        RaiseFileError("Cannot create file", path, errno);
    int error = WriteAll(file, bytes) ? 0 : errno;
    if (const int closed = file.Close(); error == 0)
        error = closed;
    if (error != 0) {
        RemoveFileAt(folder, name);
        RaiseFileError("Cannot write file", path, error);
    }
}

std::string HtmlCopyBytes(std::string_view html)
{
    return "\xEF\xBB\xBF" + std::string(kHtmlCopyPolicy) + Cp1251ToUtf8(html);
}

std::string WriteAndOpenTempFile(std::string_view data, std::string_view name)
{
    if (data.empty())
        return {};
    std::string path = TempCopyPath(PrivateTempFolder(), Cp1251ToUtf8(name));
    WriteNewFile(path, HtmlCopyBytes(data));
    if (!Desktop().OpenRequest(Utf8ToCp1251(path)))
        ShowLastOSError();
    return path;
}

} // namespace quillet
