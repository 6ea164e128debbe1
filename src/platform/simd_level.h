#pragma once

// The vector instruction sets the decoders have paths for, and the one
// run-time choice among them. Every path gives the same result as the plain
// one; a routine without a path for a level uses the next lower one it has
// (SSSE3 implies SSE2, AVX-512 implies AVX2).

namespace quillet {

// Avx512 is AVX-512 with the F, BW, VL, VBMI and VBMI2 parts (byte
// permutes and byte compress), on a system that saves the 512-bit state.
enum class t_simdlevel { Plain, Sse2, Ssse3, Avx2, Avx512 };

// True when this processor can run the level (Plain always).
[[nodiscard]] bool SimdLevelAvailable(t_simdlevel level);
// The highest level this processor runs, chosen once.
[[nodiscard]] t_simdlevel BestSimdLevel();

// level, or top when level is higher: the level a routine whose highest
// path is top runs for level.
[[nodiscard]] constexpr t_simdlevel SimdLevelAtMost(t_simdlevel level, t_simdlevel top)
{
    return level > top ? top : level;
}

} // namespace quillet
