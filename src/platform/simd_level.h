#pragma once

// The vector instruction sets the decoders have paths for, and the one
// run-time choice among them. Every path gives the same result as the plain
// one; a routine without a path for a level uses the next lower one it has
// (SSSE3 implies SSE2).

namespace quillet {

enum class t_simdlevel { Plain, Sse2, Ssse3, Avx2 };

// True when this processor can run the level (Plain always).
[[nodiscard]] bool SimdLevelAvailable(t_simdlevel level);
// The highest level this processor runs, chosen once.
[[nodiscard]] t_simdlevel BestSimdLevel();

} // namespace quillet
