#include "platform/simd_level.h"

#include <initializer_list>

namespace quillet {

bool SimdLevelAvailable(t_simdlevel level)
{
#if defined(__x86_64__) || defined(__i386__)
    switch (level) {
    case t_simdlevel::Plain:
        return true;
    case t_simdlevel::Sse2:
        return __builtin_cpu_supports("sse2");
    case t_simdlevel::Ssse3:
        return __builtin_cpu_supports("ssse3");
    case t_simdlevel::Avx2:
        return __builtin_cpu_supports("avx2");
    }
    return false;
#else
    return level == t_simdlevel::Plain;
#endif
}

t_simdlevel BestSimdLevel()
{
    static const t_simdlevel best = [] {
        for (const t_simdlevel level :
            { t_simdlevel::Avx2, t_simdlevel::Ssse3, t_simdlevel::Sse2 }) {
            if (SimdLevelAvailable(level))
                return level;
        }
        return t_simdlevel::Plain;
    }();
    return best;
}

} // namespace quillet
