/*
 * Asks the processor, and for AVX-512 also the system's saved register state, which vector levels
 * can run, and picks the highest; on other architectures only Plain is available.
 */
#include "platform/simd_level.h"

#include <initializer_list>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace quillet {

namespace {

#if defined(__x86_64__) || defined(__i386__)
    // AVX-512 F, BW, VL, VBMI and VBMI2 in the processor, and the opmask and
    // all 512-bit register state saved by the system (XCR0 bits 1, 2 and
    // 5-7); without the latter the instructions fault.
    bool Avx512Usable()
    {
        unsigned eax = 0;
        unsigned ebx = 0;
        unsigned ecx = 0;
        unsigned edx = 0;
        // OSXSAVE has to be seen first: xgetbv faults where the system has not enabled it.
        if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0 || (ecx & bit_OSXSAVE) == 0)
            return false;
        if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) == 0)
            return false;
        const bool features = (ebx & bit_AVX512F) != 0 && (ebx & bit_AVX512BW) != 0
            && (ebx & bit_AVX512VL) != 0 && (ecx & bit_AVX512VBMI) != 0
            && (ecx & bit_AVX512VBMI2) != 0;
        if (!features)
            return false;
        unsigned low = 0;
        unsigned high = 0;
        asm("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
        // 0xE6 is bits 1, 2, 5, 6 and 7, and all must be set: a low word of 0xE7 passes, while
        // 0x07, without the 512-bit state, fails.
        return (low & 0xE6) == 0xE6;
    }
#endif

} // namespace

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
    case t_simdlevel::Avx512: {
        // AVX2 is required too, so a routine without an AVX-512 path can drop to its AVX2 one.
        static const bool usable = __builtin_cpu_supports("avx2") && Avx512Usable();
        return usable;
    }
    }
    return false;
#else
    return level == t_simdlevel::Plain;
#endif
}

t_simdlevel BestSimdLevel()
{
    static const t_simdlevel best = [] {
        // Ordered from highest to lowest, as the first available level wins.
        for (const t_simdlevel level :
            { t_simdlevel::Avx512, t_simdlevel::Avx2, t_simdlevel::Ssse3, t_simdlevel::Sse2 }) {
            if (SimdLevelAvailable(level))
                return level;
        }
        return t_simdlevel::Plain;
    }();
    return best;
}

} // namespace quillet
