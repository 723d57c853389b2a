/*
 * Fills the feature flags from CPUID leaves 1 and 7, returning early with the remaining flags
 * false when a leaf is unavailable.
 */
#include "crypto/cpufeatures.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

CpuFeatures DetectCpuFeatures()
{
    CpuFeatures f;
#if defined(__x86_64__) || defined(__i386__)
    unsigned int a, b, c, d;
    if (!__get_cpuid(1, &a, &b, &c, &d)) return f;
    f.ssse3 = c & (1u << 9);
    f.sse41 = c & (1u << 19);
    f.aes = c & (1u << 25);
    const bool osxsave = c & (1u << 27), avx = c & (1u << 28);
    // AVX2 code needs the system to save the YMM registers (XCR0 bits 1 and 2).
    bool fYmmSaved = false;
    // XGETBV raises an invalid-opcode fault unless the system has enabled XSAVE, so osxsave must
    // be tested first.
    if (osxsave && avx) {
        unsigned int lo, hi;
        __asm__("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
        fYmmSaved = (lo & 6) == 6;
    }
    if (__get_cpuid_max(0, nullptr) < 7) return f;
    __cpuid_count(7, 0, a, b, c, d);
    f.sha = b & (1u << 29);
    f.avx2 = fYmmSaved && (b & (1u << 5));
#endif
    return f;
}
