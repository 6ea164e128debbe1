#pragma once

// Little-endian numbers in byte strings, as picture, icon and program files
// store them.
// Readers expect the caller to have checked that the bytes are there.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quillet {

[[nodiscard]] inline std::uint16_t U16(std::string_view d, std::size_t at)
{
    return static_cast<std::uint16_t>(
        static_cast<unsigned char>(d[at]) | static_cast<unsigned char>(d[at + 1]) << 8);
}

[[nodiscard]] inline std::uint32_t U32(std::string_view d, std::size_t at)
{
    return static_cast<std::uint32_t>(U16(d, at))
        | static_cast<std::uint32_t>(U16(d, at + 2)) << 16;
}

[[nodiscard]] inline std::uint64_t U64(std::string_view d, std::size_t at)
{
    return static_cast<std::uint64_t>(U32(d, at))
        | static_cast<std::uint64_t>(U32(d, at + 4)) << 32;
}

inline void PutU16(std::string &out, unsigned v)
{
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
}

inline void PutU32(std::string &out, std::uint32_t v)
{
    PutU16(out, v & 0xFFFF);
    PutU16(out, v >> 16);
}

} // namespace quillet
