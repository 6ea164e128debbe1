#pragma once

// Internal entry points of the codec: each routine that has vector paths can be
// called with a chosen instruction set, so that tests can hold every path to
// the plain one. Not for use outside src/codec and its tests.

#include <cstddef>
#include <string>
#include <string_view>

namespace quillet::codec_internal {

enum class t_simd { Plain, Ssse3, Avx2 };

// True when this CPU can run the given path (Plain always).
[[nodiscard]] bool Supports(t_simd simd);
// The path the public functions use on this CPU.
[[nodiscard]] t_simd BestSimd();

std::size_t Base64DecodeBlockWith(t_simd simd, char *buf, std::size_t n);
// Moves every byte that is neither CR nor LF to the front; returns the count.
std::size_t RemoveLineBreaksWith(t_simd simd, char *buf, std::size_t n);
std::size_t HexEscapeDecodeWith(t_simd simd, char *buf, std::size_t n);
std::size_t QuotedPrintableDecodeWith(t_simd simd, char *buf, std::size_t n);

std::size_t ConvertKoi8rWith(t_simd simd, char *buf, std::size_t n);
std::size_t ConvertIso88595With(t_simd simd, char *buf, std::size_t n);
std::size_t ConvertUtf8With(t_simd simd, char *buf, std::size_t n);

// The decoding loop of DecodeHeaderWords run literally: every pass searches
// the whole text for every prefix again. Quadratic; the reference that the
// fast version must agree with.
[[nodiscard]] std::string DecodeHeaderWordsPlain(std::string_view text);

} // namespace quillet::codec_internal
