// Base64 decoding of any bytes: every vector path this processor runs must
// give the bytes of the plain path, in the buffer form and in the appending
// one (its pieces as long as the first byte says); a difference aborts.

#include "codec/codec_internal.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

std::string DecodeBuffer(quillet::t_simdlevel simd, std::string_view input)
{
    std::string s(input);
    s.resize(quillet::codec_internal::Base64DecodeBufferWith(
        simd, s.data(), s.size(), quillet::codec_internal::kDecodePiece));
    return s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using quillet::t_simdlevel;
    if (size == 0)
        return 0;
    const std::size_t piece = std::size_t(1) + data[0] * std::size_t(61);
    const std::string_view input(reinterpret_cast<const char *>(data) + 1, size - 1);
    const std::string plain = DecodeBuffer(t_simdlevel::Plain, input);
    for (const t_simdlevel simd : { t_simdlevel::Ssse3, t_simdlevel::Avx2 }) {
        if (!quillet::SimdLevelAvailable(simd))
            continue;
        std::string appended;
        quillet::codec_internal::Base64DecodeAppendWith(simd, input, appended, piece);
        if (DecodeBuffer(simd, input) != plain || appended != plain)
            std::abort();
    }
    return 0;
}
