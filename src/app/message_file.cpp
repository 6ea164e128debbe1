#include "app/message_file.h"

#include "platform/cp1251.h"
#include "platform/files.h"
#include "platform/message_error.h"

#include <cerrno>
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
    // Only a regular file is a message file: a pipe or a device of that name
    // is turned down at once, never waited on or read without end.
    return ReadMessage(
        path, [&](std::string &block) { return ReadRegularFile(path, kMaxMessageBytes, block); });
}

std::string ReadMessageInput(int fd, const std::string &name)
{
    return ReadMessage(
        name, [&](std::string &block) { return ReadToEnd(fd, block, kMaxMessageBytes); });
}

} // namespace quillet
