#pragma once

// The vector paths of the Russian character-set conversions; each gives what
// its plain rule gives (charsets_plain.h). Called only where the processor
// has the instruction set. Private to src/codec.

#include <cstddef>

namespace quillet::codec_internal {

__attribute__((target("avx2"))) std::size_t ConvertKoi8rAvx2(char *buf, std::size_t n);
__attribute__((target("avx2"))) std::size_t ConvertIso88595Avx2(char *buf, std::size_t n);
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) std::size_t ConvertKoi8rAvx512(
    char *buf, std::size_t n);
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) std::size_t ConvertIso88595Avx512(
    char *buf, std::size_t n);
// UTF-8 to Windows-1251 in place; returns the length.
__attribute__((target("ssse3,popcnt"))) std::size_t ConvertUtf8Ssse3(char *buf, std::size_t n);
__attribute__((target("avx2,popcnt"))) std::size_t ConvertUtf8Avx2(char *buf, std::size_t n);
__attribute__((target("avx2,avx512f,avx512bw,avx512vl,avx512vbmi,avx512vbmi2,popcnt"))) std::size_t
ConvertUtf8Avx512(char *buf, std::size_t n);

} // namespace quillet::codec_internal
