#pragma once

// Internal entry points of the codec: each routine that has vector paths can be
// called with a chosen instruction set, so that tests can hold every path to
// the plain one. Not for use outside src/codec and its tests.

#include "platform/simd_level.h"

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace quillet::codec_internal {

// The paths are Plain, Ssse3 and Avx2, and Avx512 for the escape decodings
// and the Russian character sets (base64 and the line breaks run their Avx2
// path for it); Sse2 runs the plain path. The public functions use
// BestSimdLevel().

std::size_t Base64DecodeBlockWith(t_simdlevel simd, char *buf, std::size_t n);
// Moves every byte that is neither CR nor LF to the front; returns the count.
std::size_t RemoveLineBreaksWith(t_simdlevel simd, char *buf, std::size_t n);
std::size_t HexEscapeDecodeWith(t_simdlevel simd, char *buf, std::size_t n);
std::size_t QuotedPrintableDecodeWith(t_simdlevel simd, char *buf, std::size_t n);

// The decoders that append to a string, a piece of at most about piece
// input bytes at a time (the public forms use kDecodePiece).
inline constexpr std::size_t kDecodePiece = std::size_t(1) << 16;
void QuotedPrintableDecodeAppendWith(
    t_simdlevel simd, std::string_view s, std::string &out, std::size_t piece);
void Base64DecodeAppendWith(
    t_simdlevel simd, std::string_view s, std::string &out, std::size_t piece);
// Base64DecodeBuffer (line breaks removed, then the block decoded) in one
// pass over the buffer, a piece of at most piece bytes at a time.
std::size_t Base64DecodeBufferWith(t_simdlevel simd, char *buf, std::size_t n, std::size_t piece);

std::size_t ConvertKoi8rWith(t_simdlevel simd, char *buf, std::size_t n);
std::size_t ConvertIso88595With(t_simdlevel simd, char *buf, std::size_t n);
std::size_t ConvertUtf8With(t_simdlevel simd, char *buf, std::size_t n);

// The parts of the encoded-word rule, for the tests' literal reference of
// DecodeHeaderWords: the recognised prefixes in the order they are tried,
// each with its payload steps; whether a payload without a terminator runs
// to the end; one payload decoded in place (returns its length); and a text
// without any prefix (unlabelled KOI8-R, or stray escapes).
struct t_headerwordprefix {
    std::string_view prefix;
    unsigned steps;
};
[[nodiscard]] std::span<const t_headerwordprefix> HeaderWordPrefixes();
[[nodiscard]] bool PayloadRunsToEnd(unsigned steps);
std::size_t DecodeHeaderWordPayload(unsigned steps, char *p, std::size_t n);
void DecodeUnlabelledHeader(std::string &text);

} // namespace quillet::codec_internal
