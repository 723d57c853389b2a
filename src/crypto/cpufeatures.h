#ifndef ZELQUENT_CRYPTO_CPUFEATURES_H
#define ZELQUENT_CRYPTO_CPUFEATURES_H

/**
 * The instruction-set extensions the hashes can use, as CPUID reports them (and, for
 * AVX2, as the system saves its registers). All false on other architectures.
 */
struct CpuFeatures {
    bool ssse3 = false;
    bool sse41 = false;
    bool aes = false;
    bool sha = false;
    bool avx2 = false;
};

/** Asks the CPU; cheap enough to call once per selection. */
CpuFeatures DetectCpuFeatures();

#endif // ZELQUENT_CRYPTO_CPUFEATURES_H
