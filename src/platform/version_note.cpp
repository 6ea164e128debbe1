// The program's file version as an ELF note, so that GetFileVersionText can read
// it from any program file without running it. Layout of an ELF note: name
// size, descriptor size, type, the name padded to 4 bytes, the descriptor.
// The descriptor holds four 32-bit numbers: major, minor, release, build.

#include <cstdint>

namespace {

struct t_versionnote {
    std::uint32_t nameSize;
    std::uint32_t descSize;
    std::uint32_t type;
    char name[8];
    std::uint32_t desc[4];
};

[[gnu::used, gnu::section(".note.quillet.version"),
    gnu::aligned(4)]] const t_versionnote kVersionNote = { 8, 16, 1, "Quillet",
    { QUILLET_VERSION_MAJOR, QUILLET_VERSION_MINOR, QUILLET_VERSION_PATCH,
        QUILLET_VERSION_TWEAK } };

} // namespace
