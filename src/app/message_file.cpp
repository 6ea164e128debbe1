#include "app/message_file.h"

#include "platform/cp1251.h"
#include "platform/files.h"
#include "platform/message_error.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>
#include <stdexcept>

namespace quillet {

namespace {

    // The message is Windows-1251 text; file names are UTF-8, and so is
    // strerror's text in the C library's locale. EINVAL is what the reading
    // gives for anything but a regular file.
    [[noreturn]] void CannotOpen(const std::string &path, int error)
    {
        const std::string reason = error == EINVAL ? "Not a regular file" : std::strerror(error);
        RaiseMessageError("Cannot open file " + Utf8ToCp1251(path) + ": " + Utf8ToCp1251(reason));
    }

    [[noreturn]] void TooLarge(const std::string &path)
    {
        RaiseMessageError("File too large to load: " + Utf8ToCp1251(path));
    }

} // namespace

bool ApplyLineEndRule(std::string &block, std::size_t limit)
{
    if (block.find("\r\n") != std::string::npos)
        return block.size() <= limit;
    const std::size_t n = block.size();
    const auto lfs = static_cast<std::size_t>(std::count(block.begin(), block.end(), '\n'));
    if (n + lfs > limit)
        return false;
    if (lfs == 0)
        return true;
    // One block of the converted size, inside the room the reader left
    // where it could: no second copy of the message. From the back each
    // byte moves on by the LFs before it, so writing never overtakes
    // reading.
    block.resize(n + lfs);
    char *const p = block.data();
    std::size_t to = n + lfs;
    for (std::size_t from = n; from-- > 0;) {
        const char c = p[from];
        p[--to] = c;
        if (c == '\n')
            p[--to] = '\r';
    }
    return true;
}

std::string CanonicalLineEnds(std::string block)
{
    (void)ApplyLineEndRule(block, SIZE_MAX);
    return block;
}

namespace {

    // A block read by read (0 or an error number) with the line-end rule
    // applied; name is the path the errors show.
    template <class F> std::string ReadMessage(const std::string &name, F &&read)
    {
        std::string block;
        try {
            const int error = read(block);
            if (error == EFBIG)
                TooLarge(name);
            if (error != 0)
                CannotOpen(name, error);
            if (!ApplyLineEndRule(block, kMaxMessageBytes))
                TooLarge(name);
            return block;
        } catch (const std::bad_alloc &) {
            TooLarge(name);
        } catch (const std::length_error &) {
            TooLarge(name);
        }
    }

} // namespace

std::string ReadMessageFile(const std::string &path)
{
    // Only a regular file is a message file: a pipe or a device of that name
    // is turned down at once, never waited on or read without end. The block
    // is read with room for the line-end conversion.
    return ReadMessage(path, [&](std::string &block) {
        return ReadRegularFile(path, kMaxMessageBytes, block, kMaxMessageBytes);
    });
}

std::string ReadMessageInput(int fd, const std::string &name)
{
    return ReadMessage(name, [&](std::string &block) {
        return ReadToEnd(fd, block, kMaxMessageBytes, kMaxMessageBytes);
    });
}

} // namespace quillet
