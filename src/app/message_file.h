#pragma once

// Reading a message file into the one memory block that the part list and the
// view work on.

#include <string>
#include <string_view>

namespace quillet {

// The whole file at path as one block. The file is read, never mapped, so a
// program that rewrites it meanwhile cannot change what is shown. A file that
// holds no CR LF at all has every LF turned into CR LF (files stored on Linux
// often use LF alone); a file with any CR LF is taken byte for byte.
// Raises t_messageerror "Cannot open file " + path when the file cannot be
// opened or read, and a message naming the path when it is too large to hold.
[[nodiscard]] std::string ReadMessageFile(const std::string &path);

// The line-end rule alone, for blocks that come from elsewhere.
[[nodiscard]] std::string CanonicalLineEnds(std::string block);

} // namespace quillet
