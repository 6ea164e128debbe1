#pragma once

// The vector paths of the transfer decodings; each gives what its plain rule
// gives (transfer_encoding_plain.h). Called only where the processor has the
// instruction set. Private to src/codec.

#include <cstddef>

namespace quillet::codec_internal {

// Moves every byte of [src, src + n) that is neither CR nor LF to dst on
// (dst <= src, the same buffer); returns the count.
__attribute__((target("ssse3,popcnt"))) std::size_t RemoveLineBreaksSsse3(
    char *dst, const char *src, std::size_t n);
__attribute__((target("avx2,popcnt"))) std::size_t RemoveLineBreaksAvx2(
    char *dst, const char *src, std::size_t n);
// Decodes whole base64 groups, 4 characters from src to 3 bytes at dst (dst
// <= src, the same buffer), as many as the vectors take: returns how many
// were done, the rest of the groups are left to the plain step. Each store
// lands within what has been read, 32 bytes (16 with SSSE3) past dst at most.
__attribute__((target("ssse3"))) std::size_t Base64DecodeGroupsSsse3(
    char *dst, const char *src, std::size_t groups);
__attribute__((target("avx2"))) std::size_t Base64DecodeGroupsAvx2(
    char *dst, const char *src, std::size_t groups);
// The width of the first line of buf[0, n) when lines of that width are
// decoded straight from the buffer by Base64DecodeLinesAvx2 (a multiple of
// 4 from 32 to 96), else 0.
std::size_t RegularLineWidth(const char *buf, std::size_t n);
// Removes the line breaks of buf[0, n) and decodes the whole groups of what
// is left, a small piece at a time: returns the decoded length, and puts the rest of the
// characters (fewer than 4) right after it, their count in rest.
__attribute__((target("avx2,popcnt"))) std::size_t Base64DecodeLinesAvx2(
    char *buf, std::size_t n, std::size_t &rest);
// Decodes "=XX" and "%XX" escapes in place (with softBreaks "=" CR LF goes too).
__attribute__((target("ssse3,popcnt"))) std::size_t HexEscapeDecodeSsse3(
    char *buf, std::size_t n, bool softBreaks);
__attribute__((target("avx2,popcnt"))) std::size_t HexEscapeDecodeAvx2(
    char *buf, std::size_t n, bool softBreaks);
// The instruction sets of the AVX-512 paths (t_simdlevel::Avx512).
#define QUILLET_AVX512_TARGET "avx2,avx512f,avx512bw,avx512vl,avx512vbmi,avx512vbmi2,popcnt,bmi"
__attribute__((target(QUILLET_AVX512_TARGET))) std::size_t HexEscapeDecodeAvx512(
    char *buf, std::size_t n, bool softBreaks);

} // namespace quillet::codec_internal
