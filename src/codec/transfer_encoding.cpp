#include "codec/transfer_encoding.h"

#include "codec/codec_internal.h"

#include <array>
#include <cstring>

namespace quillet {

namespace {

    using codec_internal::t_simd;

    // Base64 alphabet positions (RFC 2045); every other byte, "=" and NUL
    // included, has the value 0.
    constexpr std::array<unsigned char, 256> MakeBase64Table()
    {
        std::array<unsigned char, 256> t {};
        constexpr char alphabet[] =
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        for (unsigned i = 0; i < 64; ++i)
            t[static_cast<unsigned char>(alphabet[i])] = static_cast<unsigned char>(i);
        return t;
    }

    constexpr std::array<unsigned char, 256> kBase64 = MakeBase64Table();

    // Value of a hex digit, or -1.
    constexpr std::array<signed char, 256> MakeHexTable()
    {
        std::array<signed char, 256> t {};
        for (auto &v : t)
            v = -1;
        for (int i = 0; i < 10; ++i)
            t['0' + i] = static_cast<signed char>(i);
        for (int i = 0; i < 6; ++i) {
            t['A' + i] = static_cast<signed char>(10 + i);
            t['a' + i] = static_cast<signed char>(10 + i);
        }
        return t;
    }

    constexpr std::array<signed char, 256> kHex = MakeHexTable();

    inline unsigned char U(char c)
    {
        return static_cast<unsigned char>(c);
    }

    // The decoded length of a block of n bytes: 3 bytes per group of 4 (the
    // last group padded), less the missing bytes: those by which the last
    // group is short, or when n is a multiple of 4 the "=" at the very end.
    std::size_t Base64DecodedLength(const char *buf, std::size_t n)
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
    std::size_t Base64DecodeTail(char *buf, std::size_t n, std::size_t first)
    {
        const std::size_t length = Base64DecodedLength(buf, n);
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

    std::size_t Base64DecodeBlockPlain(char *buf, std::size_t n)
    {
        return Base64DecodeTail(buf, n, 0);
    }

    std::size_t RemoveLineBreaksPlain(char *buf, std::size_t n)
    {
        std::size_t out = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const char c = buf[i];
            if (c != '\r' && c != '\n')
                buf[out++] = c;
        }
        return out;
    }

    // Decodes [i, n) into out onwards; with softBreaks, "=" CR LF is dropped.
    // An escape never reaches past a soft line break, because its two digits
    // are never "=".
    std::size_t HexEscapeDecodeFrom(
        char *buf, std::size_t n, std::size_t i, std::size_t out, bool softBreaks)
    {
        while (i < n) {
            const char c = buf[i];
            if ((c == '=' || c == '%') && i + 2 < n) {
                const int hi = kHex[U(buf[i + 1])];
                const int lo = kHex[U(buf[i + 2])];
                if (hi >= 0 && lo >= 0) {
                    buf[out++] = static_cast<char>((hi << 4) | lo);
                    i += 3;
                    continue;
                }
                if (softBreaks && c == '=' && buf[i + 1] == '\r' && buf[i + 2] == '\n') {
                    i += 3;
                    continue;
                }
            }
            buf[out++] = c;
            ++i;
        }
        return out;
    }

} // namespace

namespace codec_internal {

    bool Supports(t_simd simd)
    {
        switch (simd) {
        case t_simd::Plain:
            return true;
        case t_simd::Ssse3:
            return __builtin_cpu_supports("ssse3");
        case t_simd::Avx2:
            return __builtin_cpu_supports("avx2");
        }
        return false;
    }

    t_simd BestSimd()
    {
        static const t_simd best = Supports(t_simd::Avx2) ? t_simd::Avx2
            : Supports(t_simd::Ssse3)                     ? t_simd::Ssse3
                                                          : t_simd::Plain;
        return best;
    }

    std::size_t Base64DecodeBlockWith(t_simd, char *buf, std::size_t n)
    {
        return Base64DecodeBlockPlain(buf, n);
    }

    std::size_t RemoveLineBreaksWith(t_simd, char *buf, std::size_t n)
    {
        return RemoveLineBreaksPlain(buf, n);
    }

    std::size_t HexEscapeDecodeWith(t_simd, char *buf, std::size_t n)
    {
        return HexEscapeDecodeFrom(buf, n, 0, 0, false);
    }

    std::size_t QuotedPrintableDecodeWith(t_simd, char *buf, std::size_t n)
    {
        return HexEscapeDecodeFrom(buf, n, 0, 0, true);
    }

} // namespace codec_internal

std::size_t Base64DecodeBlock(char *buf, std::size_t n)
{
    return codec_internal::Base64DecodeBlockWith(codec_internal::BestSimd(), buf, n);
}

std::size_t Base64DecodeBuffer(char *buf, std::size_t n)
{
    const t_simd simd = codec_internal::BestSimd();
    return codec_internal::Base64DecodeBlockWith(
        simd, buf, codec_internal::RemoveLineBreaksWith(simd, buf, n));
}

std::string Base64Decode(std::string_view s)
{
    std::string out(s);
    out.resize(Base64DecodeBuffer(out.data(), out.size()));
    return out;
}

std::size_t HexEscapeDecode(char *buf, std::size_t n)
{
    return codec_internal::HexEscapeDecodeWith(codec_internal::BestSimd(), buf, n);
}

std::string HexEscapeDecode(std::string_view s)
{
    std::string out(s);
    out.resize(HexEscapeDecode(out.data(), out.size()));
    return out;
}

std::size_t QuotedPrintableDecodeBuffer(char *buf, std::size_t n)
{
    return codec_internal::QuotedPrintableDecodeWith(codec_internal::BestSimd(), buf, n);
}

std::string QuotedPrintableDecode(std::string_view s)
{
    std::string out(s);
    out.resize(QuotedPrintableDecodeBuffer(out.data(), out.size()));
    return out;
}

bool LooksLikeQuotedPrintable(const char *buf, std::size_t n)
{
    for (std::size_t p = 0; p + 2 < n; ++p) {
        if (buf[p] == '=' && kHex[U(buf[p + 1])] >= 0 && kHex[U(buf[p + 2])] >= 0)
            return true;
    }
    return false;
}

} // namespace quillet
