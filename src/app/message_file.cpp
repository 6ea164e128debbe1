#include "app/message_file.h"

#include "app/types_x.h"
#include "platform/cp1251.h"
#include "platform/large_block.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace quillet {

namespace {

    class t_fd {
    public:
        explicit t_fd(int fd)
            : m_fd(fd)
        {
        }
        ~t_fd()
        {
            if (m_fd >= 0)
                ::close(m_fd);
        }
        t_fd(const t_fd &) = delete;
        t_fd &operator=(const t_fd &) = delete;
        [[nodiscard]] int Get() const { return m_fd; }

    private:
        int m_fd;
    };

    // The message is Windows-1251 text; file names are UTF-8.
    [[noreturn]] void CannotOpen(const std::string &path)
    {
        RaiseMessageError("Cannot open file " + Utf8ToCp1251(path));
    }

    [[noreturn]] void TooLarge(const std::string &path)
    {
        RaiseMessageError("File too large to load: " + Utf8ToCp1251(path));
    }

} // namespace

std::string CanonicalLineEnds(std::string block)
{
    if (block.find("\r\n") != std::string::npos)
        return block;
    std::size_t lfs = 0;
    for (char c : block)
        lfs += c == '\n';
    if (lfs == 0)
        return block;
    std::string out;
    out.reserve(block.size() + lfs);
    for (char c : block) {
        if (c == '\n')
            out.push_back('\r');
        out.push_back(c);
    }
    return out;
}

namespace {

    // The block that fd gives from where it stands to its end, the line-end
    // rule applied; name is the path the errors show.
    std::string ReadWhole(int fd, const std::string &name)
    {
        struct stat st { };
        if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode))
            CannotOpen(name);
        // A regular file announces what is left of it, read straight into
        // the block; whatever else arrives (a file that grew, a pipe) is
        // appended.
        std::size_t announced = 0;
        if (S_ISREG(st.st_mode) && st.st_size > 0) {
            const off_t at = ::lseek(fd, 0, SEEK_CUR);
            if (at >= 0 && at < st.st_size)
                announced = static_cast<std::size_t>(st.st_size - at);
        }
        try {
            if (announced > kMaxMessageBytes)
                TooLarge(name);
            std::string block;
            std::size_t filled = 0;
            ReserveLargeBlock(block, announced);
            block.resize(announced);
            char chunk[1 << 14];
            for (;;) {
                const bool intoBlock = filled < block.size();
                char *to = intoBlock ? block.data() + filled : chunk;
                const std::size_t room = intoBlock ? block.size() - filled : sizeof chunk;
                const ssize_t got = ::read(fd, to, room);
                if (got < 0) {
                    if (errno == EINTR)
                        continue;
                    CannotOpen(name);
                }
                if (got == 0)
                    break;
                if (intoBlock) {
                    filled += static_cast<std::size_t>(got);
                } else {
                    if (block.size() + static_cast<std::size_t>(got) > kMaxMessageBytes)
                        TooLarge(name);
                    block.append(chunk, static_cast<std::size_t>(got));
                    filled = block.size();
                }
            }
            block.resize(filled); // the file may have shrunk meanwhile
            return CanonicalLineEnds(std::move(block));
        } catch (const std::bad_alloc &) {
            TooLarge(name);
        } catch (const std::length_error &) {
            TooLarge(name);
        }
    }

} // namespace

std::string ReadMessageFile(const std::string &path)
{
    t_fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.Get() < 0)
        CannotOpen(path);
    return ReadWhole(fd.Get(), path);
}

std::string ReadMessageInput(int fd, const std::string &name)
{
    return ReadWhole(fd, name);
}

} // namespace quillet
