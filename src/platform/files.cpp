#include "platform/files.h"

#include <algorithm>

#include "platform/cp1251.h"
#include "platform/large_block.h"
#include "platform/message_error.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace quillet {

t_filedescriptor &t_filedescriptor::operator=(t_filedescriptor &&other) noexcept
{
    if (this != &other) {
        Close();
        m_fd = other.m_fd;
        other.m_fd = -1;
    }
    return *this;
}

int t_filedescriptor::Close()
{
    if (m_fd < 0)
        return 0;
    const int result = ::close(m_fd);
    m_fd = -1;
    return result == 0 ? 0 : errno;
}

t_filedescriptor OpenForReading(const std::string &path)
{
    return t_filedescriptor(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
}

t_filedescriptor OpenFolder(const std::string &path)
{
    return t_filedescriptor(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

int ReadWholeFile(const std::string &path, std::string &out, std::size_t limit, std::size_t room)
{
    out.clear();
    const t_filedescriptor fd = OpenForReading(path);
    if (!fd.Valid())
        return errno;
    return ReadToEnd(fd.Get(), out, limit, room);
}

int ReadToEnd(int fd, std::string &out, std::size_t limit, std::size_t room)
{
    out.clear();
    struct stat st { };
    if (::fstat(fd, &st) != 0)
        return errno;
    if (S_ISDIR(st.st_mode))
        return EISDIR;

    // A regular file announces what is left of it: the block is sized for it
    // at once. The bytes come through a piece that stays in the cache and are
    // appended, which writes the block once; reading straight into the block
    // would first have it filled with zeros by resize, a second pass over
    // memory (and over every fresh page) for each byte of the file.
    std::size_t announced = 0;
    if (S_ISREG(st.st_mode) && st.st_size > 0) {
        const off_t at = ::lseek(fd, 0, SEEK_CUR);
        if (at >= 0 && at < st.st_size)
            announced = static_cast<std::size_t>(st.st_size - at);
    }
    if (announced > limit)
        return EFBIG;
    ReserveLargeBlock(out, std::max(announced, std::min(room, announced * 2)));
    constexpr std::size_t kPiece = std::size_t(128) << 10;
    const std::unique_ptr<char[]> piece(new char[kPiece]);
    for (;;) {
        const ssize_t got = ::read(fd, piece.get(), kPiece);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (got == 0)
            break;
        if (out.size() + static_cast<std::size_t>(got) > limit)
            return EFBIG;
        out.append(piece.get(), static_cast<std::size_t>(got));
    }
    return 0;
}

int ReadRegularFile(const std::string &path, std::size_t limit, std::string &out, std::size_t room)
{
    out.clear();
    // Without blocking, so that a pipe of that name is turned down rather
    // than waited on; regular files read the same either way.
    const t_filedescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd.Valid())
        return errno;
    struct stat st { };
    if (::fstat(fd.Get(), &st) != 0)
        return errno;
    if (S_ISDIR(st.st_mode))
        return EISDIR;
    if (!S_ISREG(st.st_mode))
        return EINVAL;
    const int result = ReadToEnd(fd.Get(), out, limit, room); // EFBIG also for a file that grew
    if (result != 0)
        out.clear();
    return result;
}

std::int64_t RegularFileSize(const std::string &path)
{
    struct stat st { };
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    return static_cast<std::int64_t>(st.st_size);
}

std::string ProgramFolder()
{
    char buffer[4096];
    const ssize_t size = ::readlink("/proc/self/exe", buffer, sizeof buffer);
    if (size <= 0 || static_cast<std::size_t>(size) >= sizeof buffer)
        return {};
    const std::string_view self(buffer, static_cast<std::size_t>(size));
    const std::size_t slash = self.rfind('/');
    if (slash == std::string_view::npos)
        return {};
    return std::string(self.substr(0, slash == 0 ? 1 : slash));
}

bool ReadFileAt(const t_filedescriptor &file, std::uint64_t offset, void *to, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = ::pread(file.Get(), static_cast<char *>(to) + done, size - done,
            static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        done += static_cast<std::size_t>(got);
    }
    return true;
}

bool WriteAll(const t_filedescriptor &file, std::string_view bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(file.Get(), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

namespace {

    [[noreturn]] void RaiseFileError(const char *what, const std::string &path, int error)
    {
        // strerror speaks the C library's locale, in UTF-8.
        RaiseMessageError(std::string(what) + " \"" + Utf8ToCp1251(path) + "\". "
            + Utf8ToCp1251(std::strerror(error)));
    }

    // Closes and removes the temporary file unless it was renamed into place.
    class t_tempfile {
    public:
        t_tempfile(int fd, std::string path)
            : m_fd(fd)
            , m_path(std::move(path))
        {
        }
        ~t_tempfile()
        {
            m_fd.Close();
            if (!m_kept)
                ::unlink(m_path.c_str());
        }
        t_tempfile(const t_tempfile &) = delete;
        t_tempfile &operator=(const t_tempfile &) = delete;

        [[nodiscard]] const t_filedescriptor &File() const { return m_fd; }
        [[nodiscard]] const std::string &Path() const { return m_path; }
        // Closes the file; the error number of a failed close, else 0.
        int Close() { return m_fd.Close(); }
        void Keep() { m_kept = true; }

    private:
        t_filedescriptor m_fd;
        std::string m_path;
        bool m_kept = false;
    };

} // namespace

void WriteFileAtomically(const std::string &path, std::string_view bytes)
{
    // The temporary file lives beside the target so that the rename stays
    // inside one file system and is atomic.
    const std::size_t slash = path.rfind('/');
    const std::string folder =
        slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    // The temporary name must fit the file system's name limit (255 bytes)
    // where the target's name does.
    const std::string base =
        (slash == std::string::npos ? path : path.substr(slash + 1)).substr(0, 200);
    std::string pattern = folder + "." + base + ".XXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        RaiseFileError("Cannot create file", path, errno);
    t_tempfile temp(fd, pattern);

    // mkstemp makes the file 0600. A replaced file keeps its permissions;
    // a new one gets 0666 less the umask, as an ordinary new file would.
    struct stat earlier { };
    if (::stat(path.c_str(), &earlier) == 0 && S_ISREG(earlier.st_mode)) {
        ::fchmod(temp.File().Get(), earlier.st_mode & 07777);
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(temp.File().Get(), 0666 & ~mask);
    }

    if (!WriteAll(temp.File(), bytes))
        RaiseFileError("Cannot write file", path, errno);
    if (::fsync(temp.File().Get()) != 0)
        RaiseFileError("Cannot write file", path, errno);
    if (const int error = temp.Close(); error != 0)
        RaiseFileError("Cannot write file", path, error);
    if (::rename(temp.Path().c_str(), path.c_str()) != 0)
        RaiseFileError("Cannot create file", path, errno);
    temp.Keep();
}

t_filedescriptor CreateFileExclusive(const t_filedescriptor &folder, const std::string &name)
{
    return t_filedescriptor(::openat(
        folder.Get(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
}

void RemoveFileAt(const t_filedescriptor &folder, const std::string &name)
{
    ::unlinkat(folder.Get(), name.c_str(), 0);
}

namespace {

    struct t_dir {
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

} // namespace

std::vector<t_folderentry> ListFolder(const std::string &folder, const std::string &mask)
{
    std::vector<t_folderentry> entries;
    t_dir dir(folder);
    if (dir.Handle == nullptr)
        return entries;
    std::string prefix = folder;
    if (!prefix.empty() && prefix.back() != '/')
        prefix.push_back('/');
    while (const dirent *entry = ::readdir(dir.Handle)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        if (::fnmatch(mask.c_str(), name.c_str(), 0) != 0)
            continue;
        struct stat st { };
        const bool isFolder = ::lstat((prefix + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        entries.push_back({ std::move(name), isFolder });
    }
    return entries;
}

bool DeleteFile(const std::string &path)
{
    return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

bool FileIdentity(const std::string &path, t_fileidentity &identity)
{
    struct stat st { };
    if (::lstat(path.c_str(), &st) != 0)
        return false;
    identity.Device = static_cast<std::uint64_t>(st.st_dev);
    identity.Inode = static_cast<std::uint64_t>(st.st_ino);
    identity.Modified = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000
        + static_cast<std::int64_t>(st.st_mtim.tv_nsec);
    return true;
}

} // namespace quillet
