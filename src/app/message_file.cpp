#include "app/message_file.h"

#include "platform/cp1251.h"
#include "platform/files.h"
#include "platform/message_error.h"

#include <new>
#include <stdexcept>

namespace quillet {

namespace {

    // The message is Windows-1251 text; file names are UTF-8.
    [[noreturn]] void CannotOpen(const std::string &path)
    {
        RaiseMessageError("Cannot open file " + Utf8ToCp1251(path));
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

std::string ReadMessageFile(const std::string &path)
{
    std::string block;
    try {
        if (ReadWholeFile(path, block) != 0)
            CannotOpen(path);
        return CanonicalLineEnds(std::move(block));
    } catch (const std::bad_alloc &) {
        RaiseMessageError("File too large to load: " + Utf8ToCp1251(path));
    } catch (const std::length_error &) {
        RaiseMessageError("File too large to load: " + Utf8ToCp1251(path));
    }
}

} // namespace quillet
