#pragma once

// The vector paths of the transfer decodings; each gives what its plain rule
// gives (transfer_encoding_plain.h). Called only where the processor has the
// instruction set. Private to src/codec.

#include <cstddef>

namespace quillet::codec_internal {

// Moves every byte that is neither CR nor LF to the front; returns the count.
__attribute__((target("ssse3,popcnt"))) std::size_t RemoveLineBreaksSsse3(char *buf, std::size_t n);
__attribute__((target("avx2,popcnt"))) std::size_t RemoveLineBreaksAvx2(char *buf, std::size_t n);
// Decodes a base64 block without line breaks in place; returns its length.
__attribute__((target("ssse3"))) std::size_t Base64DecodeBlockSsse3(char *buf, std::size_t n);
__attribute__((target("avx2"))) std::size_t Base64DecodeBlockAvx2(char *buf, std::size_t n);
// Decodes "=XX" and "%XX" escapes in place (with softBreaks "=" CR LF goes too).
__attribute__((target("ssse3,popcnt"))) std::size_t HexEscapeDecodeSsse3(
    char *buf, std::size_t n, bool softBreaks);
__attribute__((target("avx2,popcnt"))) std::size_t HexEscapeDecodeAvx2(
    char *buf, std::size_t n, bool softBreaks);

} // namespace quillet::codec_internal
