#include "codec/transfer_encoding.h"

#include "codec/codec_internal.h"
#include "codec/transfer_encoding_plain.h"
#include "codec/transfer_encoding_vector.h"

namespace quillet {

namespace {

    using namespace codec_internal;

    std::size_t HexEscapeDecodeVia(t_simdlevel simd, char *buf, std::size_t n, bool softBreaks)
    {
        switch (simd) {
        case t_simdlevel::Avx2:
            return HexEscapeDecodeAvx2(buf, n, softBreaks);
        case t_simdlevel::Ssse3:
            return HexEscapeDecodeSsse3(buf, n, softBreaks);
        case t_simdlevel::Sse2:
        case t_simdlevel::Plain:
            break;
        }
        return HexEscapeDecodeFrom(buf, n, 0, 0, softBreaks);
    }

} // namespace

namespace codec_internal {

    std::size_t Base64DecodeBlockWith(t_simdlevel simd, char *buf, std::size_t n)
    {
        switch (simd) {
        case t_simdlevel::Avx2:
            return Base64DecodeBlockAvx2(buf, n);
        case t_simdlevel::Ssse3:
            return Base64DecodeBlockSsse3(buf, n);
        case t_simdlevel::Sse2:
        case t_simdlevel::Plain:
            break;
        }
        return Base64DecodeBlockPlain(buf, n);
    }

    std::size_t RemoveLineBreaksWith(t_simdlevel simd, char *buf, std::size_t n)
    {
        switch (simd) {
        case t_simdlevel::Avx2:
            return RemoveLineBreaksAvx2(buf, n);
        case t_simdlevel::Ssse3:
            return RemoveLineBreaksSsse3(buf, n);
        case t_simdlevel::Sse2:
        case t_simdlevel::Plain:
            break;
        }
        return RemoveLineBreaksPlain(buf, n);
    }

    std::size_t HexEscapeDecodeWith(t_simdlevel simd, char *buf, std::size_t n)
    {
        return HexEscapeDecodeVia(simd, buf, n, false);
    }

    std::size_t QuotedPrintableDecodeWith(t_simdlevel simd, char *buf, std::size_t n)
    {
        return HexEscapeDecodeVia(simd, buf, n, true);
    }

} // namespace codec_internal

std::size_t Base64DecodeBlock(char *buf, std::size_t n)
{
    return codec_internal::Base64DecodeBlockWith(BestSimdLevel(), buf, n);
}

std::size_t Base64DecodeBuffer(char *buf, std::size_t n)
{
    const t_simdlevel simd = BestSimdLevel();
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
    return codec_internal::HexEscapeDecodeWith(BestSimdLevel(), buf, n);
}

std::string HexEscapeDecode(std::string_view s)
{
    std::string out(s);
    out.resize(HexEscapeDecode(out.data(), out.size()));
    return out;
}

std::size_t QuotedPrintableDecodeBuffer(char *buf, std::size_t n)
{
    return codec_internal::QuotedPrintableDecodeWith(BestSimdLevel(), buf, n);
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
