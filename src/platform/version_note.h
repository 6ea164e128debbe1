#pragma once

// Reading the version note that version_note.cpp puts into every program
// file: an ELF note named "Quillet", type 1, whose descriptor holds four
// 32-bit numbers (major, minor, release, build).

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace quillet {

// The four numbers of the note in the program file at path. No note (or no
// readable little-endian ELF file): nullopt. A note whose descriptor is not
// four numbers: zeros.
[[nodiscard]] std::optional<std::array<std::uint32_t, 4>> ReadVersionNote(const std::string &path);

} // namespace quillet
