#pragma once

// Reading a message file into the one memory block that the part list and the
// view work on.

#include <cstddef>
#include <string>
#include <string_view>

namespace quillet {

// The whole regular file at path as one block. The file is read, never
// mapped, so a program that rewrites it meanwhile cannot change what is
// shown. A file that holds no CR LF at all has every LF turned into CR LF
// (files stored on Linux often use LF alone); a file with any CR LF is taken
// byte for byte. The conversion is done in the one block, which was read
// with room for it. Raises t_messageerror "Cannot open file " + path + ": " +
// the system's reason when the file cannot be opened or read ("Not a regular
// file" for a pipe or a device, which is neither waited on nor read), and
// "File too large to load: " + path when it holds more than kMaxMessageBytes,
// after the conversion, or more than memory can hold.
[[nodiscard]] std::string ReadMessageFile(const std::string &path);

// The same for what an open descriptor (standard input: a pipe, a terminal or
// a redirected file) gives until its end, read from where it stands. name is
// the path that error texts show ("-" for standard input).
[[nodiscard]] std::string ReadMessageInput(int fd, const std::string &name);

// The largest message that is read: 2 GiB, line ends converted.
inline constexpr std::size_t kMaxMessageBytes = std::size_t(1) << 31;

// The line-end rule alone, for blocks that come from elsewhere.
[[nodiscard]] std::string CanonicalLineEnds(std::string block);
// The rule applied to block in place, within its capacity where it has room
// (the readers leave it); false, with the block unchanged, when the result
// would hold more than limit bytes.
[[nodiscard]] bool ApplyLineEndRule(std::string &block, std::size_t limit);

} // namespace quillet
