/*
 * Finds the program's version in an ELF file by reading only the pieces it needs. ReadVersionNote
 * checks the identification bytes, takes the section table's place from the file header and visits
 * its entries. The contents of each note section of acceptable size go to FindNote, and the first
 * match ends the search.
 */
#include "platform/byte_order.h"
#include "platform/files.h"
#include "platform/version_note.h"

namespace quillet {

namespace {

    // size bytes of the file at offset, or nullopt.
    std::optional<std::string> BytesAt(
        const t_filedescriptor &file, std::uint64_t offset, std::size_t size)
    {
        std::string bytes(size, '\0');
        if (!ReadFileAt(file, offset, bytes.data(), size))
            return std::nullopt;
        return bytes;
    }

    // The Quillet note among the notes of one SHT_NOTE section.
    std::optional<std::array<std::uint32_t, 4>> FindNote(std::string_view notes)
    {
        std::size_t at = 0;
        // A note starts with three 32-bit numbers, so fewer than 12 bytes left cannot hold
        // another.
        while (at + 12 <= notes.size()) {
            const std::uint64_t nameSize = U32(notes, at);
            const std::uint64_t descSize = U32(notes, at + 4);
            const std::uint64_t type = U32(notes, at + 8);
            const std::size_t nameAt = at + 12;
            // Name and descriptor are each padded to a multiple of 4. For a note at 0 with sizes 8
            // and 16, the descriptor starts at 20 and the next note at 36.
            const std::size_t descAt = nameAt + ((nameSize + 3) & ~std::uint64_t(3));
            const std::size_t next = descAt + ((descSize + 3) & ~std::uint64_t(3));
            // A note reaching past the section ends the walk before its bytes are read, and next
            // must advance so that the loop ends.
            if (next > notes.size() || next <= at)
                break;
            if (type == 1 && nameSize == 8
                && notes.substr(nameAt, 8) == std::string_view("Quillet\0", 8)) {
                std::array<std::uint32_t, 4> v {};
                if (descSize == 16) {
                    for (std::size_t k = 0; k < 4; ++k)
                        v[k] = U32(notes, descAt + 4 * k);
                }
                return v;
            }
            at = next;
        }
        return std::nullopt;
    }

} // namespace

std::optional<std::array<std::uint32_t, 4>> ReadVersionNote(const std::string &path)
{
    const t_filedescriptor file = OpenForReading(path);
    if (!file.Valid())
        return std::nullopt;
    const auto ident = BytesAt(file, 0, 16);
    if (!ident
        || ident->compare(0, 4,
               "\x7f"
               "ELF")
            != 0
        || (*ident)[5] != 1 /* little endian */)
        return std::nullopt;
    // Class 2 is 64-bit; it decides the header size, field offsets and field widths below.
    const bool is64 = (*ident)[4] == 2;
    const auto header = BytesAt(file, 0, is64 ? 64 : 52);
    if (!header)
        return std::nullopt;
    const std::uint64_t shoff = is64 ? U64(*header, 0x28) : U32(*header, 0x20);
    const std::uint64_t shentsize = U16(*header, is64 ? 0x3A : 0x2E);
    const std::uint64_t shnum = U16(*header, is64 ? 0x3C : 0x30);
    // Entries may be larger than the known layout: the loop steps by shentsize but reads only the
    // 64 or 40 bytes it understands.
    if (shentsize < (is64 ? 64u : 40u) || shnum == 0 || shnum > 4096)
        return std::nullopt;
    for (std::uint64_t i = 0; i < shnum; ++i) {
        const auto sh = BytesAt(file, shoff + i * shentsize, is64 ? 64 : 40);
        if (!sh)
            return std::nullopt;
        if (U32(*sh, 4) != 7 /* SHT_NOTE */)
            continue;
        const std::uint64_t offset = is64 ? U64(*sh, 0x18) : U32(*sh, 0x10);
        const std::uint64_t size = is64 ? U64(*sh, 0x20) : U32(*sh, 0x14);
        // Bounds the memory one section can claim; a larger one is passed over and the search goes
        // on.
        if (size > 65536)
            continue;
        const auto notes = BytesAt(file, offset, static_cast<std::size_t>(size));
        if (!notes)
            continue;
        if (auto v = FindNote(*notes))
            return v;
    }
    return std::nullopt;
}

} // namespace quillet
