#pragma once

// Every access to files and folders: an owned descriptor, reading a whole
// file, reading at an offset, writing a file atomically, creating a file
// exclusively inside an opened folder, and listing a folder by mask. Paths
// are the file system's own bytes (UTF-8).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quillet {

// A file descriptor closed with its owner; -1 when there is none.
class t_filedescriptor {
public:
    t_filedescriptor() = default;
    explicit t_filedescriptor(int fd)
        : m_fd(fd)
    {
    }
    ~t_filedescriptor() { Close(); }
    t_filedescriptor(t_filedescriptor &&other) noexcept
        : m_fd(other.m_fd)
    {
        other.m_fd = -1;
    }
    t_filedescriptor &operator=(t_filedescriptor &&other) noexcept;
    t_filedescriptor(const t_filedescriptor &) = delete;
    t_filedescriptor &operator=(const t_filedescriptor &) = delete;

    [[nodiscard]] int Get() const { return m_fd; }
    [[nodiscard]] bool Valid() const { return m_fd >= 0; }
    // Closes now; 0, or the error number of a failed close.
    int Close();

private:
    int m_fd = -1;
};

// Opens path for reading; invalid (errno set) when it cannot be opened.
[[nodiscard]] t_filedescriptor OpenForReading(const std::string &path);
// Opens a folder for the *At calls below; invalid (errno set) on failure.
[[nodiscard]] t_filedescriptor OpenFolder(const std::string &path);

// The whole file at path, read (never mapped) into out: regular files by
// their announced size, anything else until its end. 0, or the error number
// (EISDIR for a folder, EFBIG when it holds more than limit bytes, found
// before anything is read when the file announces its size). A file too
// large to hold throws std::bad_alloc or std::length_error.
// With room, a file that announces its size gets a block with space for up
// to twice that size, at most room bytes: what is not read stays untouched
// (it takes no memory), and the caller can enlarge the block in place.
[[nodiscard]] int ReadWholeFile(
    const std::string &path, std::string &out, std::size_t limit = SIZE_MAX, std::size_t room = 0);

// The same for what the open descriptor fd (standard input, for one: a pipe,
// a terminal or a redirected file) gives from where it stands to its end; a
// regular file announces what is left of it. fd stays open.
[[nodiscard]] int ReadToEnd(
    int fd, std::string &out, std::size_t limit = SIZE_MAX, std::size_t room = 0);

// A regular file of at most limit bytes into out: 0, or the error number
// (EISDIR for a folder, EINVAL for anything else, a pipe too, which is never
// waited on, EFBIG for a larger file); out is empty unless it was read.
// room as for ReadWholeFile: what the block may be grown to in place later.
[[nodiscard]] int ReadRegularFile(
    const std::string &path, std::size_t limit, std::string &out, std::size_t room = 0);

// The size of the regular file at path; -1 for anything else or when it
// cannot be told.
[[nodiscard]] std::int64_t RegularFileSize(const std::string &path);

// The folder of the running program file; empty when it cannot be told.
[[nodiscard]] std::string ProgramFolder();

// size bytes at offset; false when they are not all there.
[[nodiscard]] bool ReadFileAt(
    const t_filedescriptor &file, std::uint64_t offset, void *to, std::size_t size);

// Writes all of bytes; false (errno set) on failure.
[[nodiscard]] bool WriteAll(const t_filedescriptor &file, std::string_view bytes);

// Replaces the file at path by bytes atomically: a temporary file beside it
// is written, synced and renamed into place. A replaced file keeps its
// permissions; a new one gets 0666 less the umask. Raises t_messageerror
// 'Cannot create file "path". reason' or 'Cannot write file "path". reason'
// (Windows-1251).
void WriteFileAtomically(const std::string &path, std::string_view bytes);

// Creates name inside the opened folder for writing, mode 0644, never
// following a link and never opening an existing file; invalid (errno set,
// EEXIST for a taken name) on failure.
[[nodiscard]] t_filedescriptor CreateFileExclusive(
    const t_filedescriptor &folder, const std::string &name);
// Removes name inside the opened folder.
void RemoveFileAt(const t_filedescriptor &folder, const std::string &name);

struct t_folderentry {
    std::string Name;
    bool IsFolder = false;
};

// The entries of folder (empty: the current folder) whose names match mask
// (wildcards '*', '?', '[...]', '\' escaping), without "." and "..", in the
// order the file system gives them; empty when the folder cannot be read. A
// link counts as what it is, not as what it points to.
[[nodiscard]] std::vector<t_folderentry> ListFolder(
    const std::string &folder, const std::string &mask);

// Deletes the file at path; false when it is still there.
bool DeleteFile(const std::string &path);

// What a path names: the device and inode of the entry itself (a link is
// not followed), and when its content last changed, which tells a file
// rewritten in place (or a freed inode given to a new file) apart.
struct t_fileidentity {
    std::uint64_t Device = 0;
    std::uint64_t Inode = 0;
    std::int64_t Modified = 0; // nanoseconds since the epoch
    friend bool operator==(const t_fileidentity &, const t_fileidentity &) = default;
};
// The identity of what path names; false (errno set) when nothing can be
// found there.
[[nodiscard]] bool FileIdentity(const std::string &path, t_fileidentity &identity);

} // namespace quillet
