#ifndef ZELQUENT_CRYPTO_SHA256_IMPL_H
#define ZELQUENT_CRYPTO_SHA256_IMPL_H

// The CPU-specific SHA-256 code. Each file compiles its functions with target attributes,
// so the binary runs on any x86-64; callers check the CPU first (sha256.cpp).

#include <cstddef>
#include <cstdint>

namespace sha256_detail {

/** The constants shared by every implementation (FIPS 180-4, 4.2.2 and 5.3.3). */
extern const uint32_t K[64];
extern const uint32_t IV[8];
/** The padding block of a 64-byte message: 0x80, zeros, the bit length 512. */
extern const unsigned char PAD64[64];

#if defined(__x86_64__) || defined(__i386__)
#define ZELQ_SHA256_X86 1
/** SHA extensions (with SSE4.1): whole blocks, and the batch one input after another. */
void TransformShaNi(uint32_t* s, const unsigned char* chunk, size_t blocks);
void TransformD64ShaNi(unsigned char* out, const unsigned char* in, size_t blocks);
/** AVX2: eight 64-byte double hashes at once; fewer than eight go through `tail`. */
void TransformD64Avx2(unsigned char* out, const unsigned char* in, size_t blocks,
                      void (*tail)(unsigned char* out, const unsigned char* in, size_t blocks));
#endif

} // namespace sha256_detail

#endif // ZELQUENT_CRYPTO_SHA256_IMPL_H
