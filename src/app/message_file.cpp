#include "app/message_file.h"

#include "platform/cp1251.h"
#include "platform/files.h"
#include "platform/message_error.h"

#include <cerrno>
#include <new>
#include <stdexcept>

namespace quillet {

namespace {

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
                CannotOpen(name);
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
    return ReadMessage(
        path, [&](std::string &block) { return ReadWholeFile(path, block, kMaxMessageBytes); });
}

std::string ReadMessageInput(int fd, const std::string &name)
{
    return ReadMessage(
        name, [&](std::string &block) { return ReadToEnd(fd, block, kMaxMessageBytes); });
}

} // namespace quillet
