#pragma once

// The program's version as text, read from the note every program file
// carries (platform/version_note.h).

#include <string>

namespace quillet {

// The version of the program file at path, count components from 1 to 4;
// empty when the file has no version note, "0.0..." when it cannot be read.
[[nodiscard]] std::string GetFileVersionText(const std::string &path, int count);
// "Quillet " followed by the running program's version as major.minor.
[[nodiscard]] std::string ApplicationTitle();

} // namespace quillet
