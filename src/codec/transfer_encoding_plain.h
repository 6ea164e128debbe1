#pragma once

// The plain rule of the transfer decodings, byte by byte: the reference
// every vector path (transfer_encoding_vector.cpp) agrees with, and the steps
// those paths fall back on. Private to src/codec.

#include "text/text_helpers.h"

#include <array>
#include <cstddef>
#include <cstring>

namespace quillet::codec_internal {

// Base64 alphabet positions (RFC 2045); every other byte, "=" and NUL
// included, has the value 0.
constexpr std::array<unsigned char, 256> MakeBase64Table()
{
    std::array<unsigned char, 256> t {};
    constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (unsigned i = 0; i < 64; ++i)
        t[static_cast<unsigned char>(alphabet[i])] = static_cast<unsigned char>(i);
    return t;
}

inline constexpr std::array<unsigned char, 256> kBase64 = MakeBase64Table();

// HexDigitValue as a table for the per-byte loops.
constexpr std::array<signed char, 256> MakeHexTable()
{
    std::array<signed char, 256> t {};
    for (unsigned b = 0; b < 256; ++b)
        t[b] = static_cast<signed char>(HexDigitValue(static_cast<unsigned char>(b)));
    return t;
}

inline constexpr std::array<signed char, 256> kHex = MakeHexTable();

inline unsigned char U(char c)
{
    return static_cast<unsigned char>(c);
}

// The decoded length of a block of n bytes: 3 bytes per group of 4 (the
// last group padded), less the missing bytes: those by which the last
// group is short, or when n is a multiple of 4 the "=" at the very end.
inline std::size_t Base64DecodedLength(const char *buf, std::size_t n)
{
    const std::size_t groups = (n + 3) / 4;
    std::size_t missing = 4 * groups - n;
    if (missing == 0) {
        while (missing < n && buf[n - 1 - missing] == '=')
            ++missing;
    }
    return 3 * groups > missing ? 3 * groups - missing : 0;
}

inline void DecodeGroup(const unsigned char *in, unsigned char *out)
{
    const unsigned a = kBase64[in[0]];
    const unsigned b = kBase64[in[1]];
    const unsigned c = kBase64[in[2]];
    const unsigned d = kBase64[in[3]];
    out[0] = static_cast<unsigned char>((a << 2) | (b >> 4));
    out[1] = static_cast<unsigned char>((b << 4) | (c >> 2));
    out[2] = static_cast<unsigned char>((c << 6) | d);
}

// Decodes the groups from group `first` on; the output of group i goes to
// 3 i, which never passes its input at 4 i.
inline std::size_t Base64DecodeTail(char *buf, std::size_t n, std::size_t first, std::size_t length)
{
    auto *p = reinterpret_cast<unsigned char *>(buf);
    const std::size_t full = n / 4;
    for (std::size_t i = first; i < full; ++i)
        DecodeGroup(p + 4 * i, p + 3 * i);
    if (const std::size_t rest = n % 4; rest != 0) {
        // The short last group, as if followed by NUL bytes; only its whole
        // bytes are written.
        unsigned char in[4] = { 0, 0, 0, 0 };
        unsigned char out[3];
        std::memcpy(in, p + 4 * full, rest);
        DecodeGroup(in, out);
        std::memcpy(p + 3 * full, out, rest - 1);
    }
    return length;
}

inline std::size_t Base64DecodeBlockPlain(char *buf, std::size_t n)
{
    return Base64DecodeTail(buf, n, 0, Base64DecodedLength(buf, n));
}

inline std::size_t RemoveLineBreaksPlain(char *buf, std::size_t n)
{
    std::size_t out = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const char c = buf[i];
        if (c != '\r' && c != '\n')
            buf[out++] = c;
    }
    return out;
}

// One step of the escape decoder at i, writing at out (never after i).
// With softBreaks, "=" CR LF is dropped. An escape never reaches past a
// soft line break, because its two digits are never "=".
inline void HexEscapeStep(
    char *buf, std::size_t n, std::size_t &i, std::size_t &out, bool softBreaks)
{
    const char c = buf[i];
    if ((c == '=' || c == '%') && i + 2 < n) {
        // The table's values are digit values or -1, meant as signed numbers.
        const int hi = kHex[U(buf[i + 1])]; // NOLINT(bugprone-signed-char-misuse)
        const int lo = kHex[U(buf[i + 2])]; // NOLINT(bugprone-signed-char-misuse)
        if (hi >= 0 && lo >= 0) {
            buf[out++] = static_cast<char>((hi << 4) | lo);
            i += 3;
            return;
        }
        if (softBreaks && c == '=' && buf[i + 1] == '\r' && buf[i + 2] == '\n') {
            i += 3;
            return;
        }
    }
    buf[out++] = c;
    ++i;
}

// Decodes [i, n) into out onwards.
inline std::size_t HexEscapeDecodeFrom(
    char *buf, std::size_t n, std::size_t i, std::size_t out, bool softBreaks)
{
    while (i < n)
        HexEscapeStep(buf, n, i, out, softBreaks);
    return out;
}

} // namespace quillet::codec_internal
