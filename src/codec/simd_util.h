#pragma once

// Helpers shared by the vector paths of the codec (x86-64 only).

#include <array>
#include <cstddef>
#include <cstdint>
#include <immintrin.h>

namespace quillet::codec_internal {

// For each 8-bit mask, the pshufb indices that gather the bytes whose bits are
// set to the front of an 8-byte group (the rest select nothing); the indices
// count from first, 0 for the low half of a 16-byte lane, 8 for its high half.
constexpr std::array<std::uint64_t, 256> MakePackTable(unsigned first)
{
    std::array<std::uint64_t, 256> t {};
    for (unsigned m = 0; m < 256; ++m) {
        std::uint64_t v = 0x8080808080808080ull;
        unsigned k = 0;
        for (unsigned b = 0; b < 8; ++b) {
            if (m & (1u << b)) {
                v &= ~(std::uint64_t(0xFF) << (8 * k));
                v |= std::uint64_t(first + b) << (8 * k);
                ++k;
            }
        }
        t[m] = v;
    }
    return t;
}

inline constexpr std::array<std::uint64_t, 256> kPackTable = MakePackTable(0);
inline constexpr std::array<std::uint64_t, 256> kPackTableHigh = MakePackTable(8);

// Writes the bytes of v whose bits in keep (16 bits) are set to dst, in order,
// and returns their count. Writes up to 16 bytes at dst, of which only the
// returned count are meaningful; the caller keeps dst + 16 within the bytes it
// has already read. Defined once per instruction set, so that AVX2 code never
// calls legacy SSE code (the switch between them is slow).
#define QUILLET_DEFINE_PACK_BYTES(name, isa)                                                       \
    __attribute__((target(isa), always_inline)) inline std::size_t name(                           \
        char *dst, __m128i v, unsigned keep)                                                       \
    {                                                                                              \
        const unsigned k0 = keep & 0xFF;                                                           \
        const unsigned k1 = (keep >> 8) & 0xFF;                                                    \
        const __m128i shuffle = _mm_set_epi64x(                                                    \
            static_cast<long long>(kPackTableHigh[k1]), static_cast<long long>(kPackTable[k0]));   \
        const __m128i packed = _mm_shuffle_epi8(v, shuffle);                                       \
        const auto c0 = static_cast<std::size_t>(__builtin_popcount(k0));                          \
        _mm_storel_epi64(reinterpret_cast<__m128i *>(dst), packed);                                \
        _mm_storel_epi64(                                                                          \
            reinterpret_cast<__m128i *>(dst + c0), _mm_unpackhi_epi64(packed, packed));            \
        return c0 + static_cast<std::size_t>(__builtin_popcount(k1));                              \
    }

QUILLET_DEFINE_PACK_BYTES(PackBytesSsse3, "ssse3,popcnt")
QUILLET_DEFINE_PACK_BYTES(PackBytesAvx2, "avx2,popcnt")

#undef QUILLET_DEFINE_PACK_BYTES

// PackBytesAvx2 for the 32 bytes of v and a 32-bit keep: one shuffle for all
// four 8-byte groups, each stored at the count of the kept bytes before it.
// Writes up to 32 bytes at dst; the caller keeps dst + 32 within the bytes it
// has already read.
__attribute__((target("avx2,popcnt"), always_inline)) inline std::size_t PackBytes32Avx2(
    char *dst, __m256i v, unsigned keep)
{
    const __m128i low = _mm_set_epi64x(static_cast<long long>(kPackTableHigh[(keep >> 8) & 0xFF]),
        static_cast<long long>(kPackTable[keep & 0xFF]));
    const __m128i high = _mm_set_epi64x(static_cast<long long>(kPackTableHigh[keep >> 24]),
        static_cast<long long>(kPackTable[(keep >> 16) & 0xFF]));
    const __m256i packed =
        _mm256_shuffle_epi8(v, _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1));
    const auto c1 = static_cast<std::size_t>(__builtin_popcount(keep & 0xFFu));
    const auto c2 = static_cast<std::size_t>(__builtin_popcount(keep & 0xFFFFu));
    const auto c3 = static_cast<std::size_t>(__builtin_popcount(keep & 0xFFFFFFu));
    const __m128i first = _mm256_castsi256_si128(packed);
    const __m128i second = _mm256_extracti128_si256(packed, 1);
    // The high halves go out through movhps (_mm_storeh_pi), which needs no
    // shuffle first and, unlike _mm_storeh_pd, no aligned address.
    _mm_storel_epi64(reinterpret_cast<__m128i *>(dst), first);
    _mm_storeh_pi(reinterpret_cast<__m64 *>(dst + c1), _mm_castsi128_ps(first));
    _mm_storel_epi64(reinterpret_cast<__m128i *>(dst + c2), second);
    _mm_storeh_pi(reinterpret_cast<__m64 *>(dst + c3), _mm_castsi128_ps(second));
    return static_cast<std::size_t>(__builtin_popcount(keep));
}

} // namespace quillet::codec_internal
