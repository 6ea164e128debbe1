// The transfer decodings of any bytes: every vector path this processor runs
// must give the bytes of the plain path, for base64 and for the escapes
// (quoted-printable and "%XX"), in the buffer form and in the appending one
// (its pieces as long as the first byte says), and for the Russian character
// sets (KOI8-R, ISO-8859-5, UTF-8) to Windows-1251; a difference aborts.

#include "codec/codec_internal.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

using quillet::t_simdlevel;
namespace ci = quillet::codec_internal;

std::string DecodeBuffer(std::size_t (*decode)(t_simdlevel, char *, std::size_t), t_simdlevel simd,
    std::string_view input)
{
    std::string s(input);
    s.resize(decode(simd, s.data(), s.size()));
    return s;
}

std::size_t Base64Buffer(t_simdlevel simd, char *buf, std::size_t n)
{
    return ci::Base64DecodeBufferWith(simd, buf, n, ci::kDecodePiece);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::size_t piece = std::size_t(1) + data[0] * std::size_t(61);
    const std::string_view input(reinterpret_cast<const char *>(data) + 1, size - 1);
    const std::string base64 = DecodeBuffer(Base64Buffer, t_simdlevel::Plain, input);
    const std::string quoted =
        DecodeBuffer(ci::QuotedPrintableDecodeWith, t_simdlevel::Plain, input);
    const std::string escapes = DecodeBuffer(ci::HexEscapeDecodeWith, t_simdlevel::Plain, input);
    const std::string utf8 = DecodeBuffer(ci::ConvertUtf8With, t_simdlevel::Plain, input);
    const std::string koi8r = DecodeBuffer(ci::ConvertKoi8rWith, t_simdlevel::Plain, input);
    const std::string iso88595 = DecodeBuffer(ci::ConvertIso88595With, t_simdlevel::Plain, input);
    for (const t_simdlevel simd : { t_simdlevel::Ssse3, t_simdlevel::Avx2, t_simdlevel::Avx512 }) {
        if (!quillet::SimdLevelAvailable(simd))
            continue;
        std::string appended;
        ci::Base64DecodeAppendWith(simd, input, appended, piece);
        if (DecodeBuffer(Base64Buffer, simd, input) != base64 || appended != base64)
            std::abort();
        appended.clear();
        ci::QuotedPrintableDecodeAppendWith(simd, input, appended, piece);
        if (DecodeBuffer(ci::QuotedPrintableDecodeWith, simd, input) != quoted
            || appended != quoted)
            std::abort();
        if (DecodeBuffer(ci::HexEscapeDecodeWith, simd, input) != escapes
            || DecodeBuffer(ci::ConvertUtf8With, simd, input) != utf8
            || DecodeBuffer(ci::ConvertKoi8rWith, simd, input) != koi8r
            || DecodeBuffer(ci::ConvertIso88595With, simd, input) != iso88595)
            std::abort();
    }
    return 0;
}
