#ifndef ZELQUENT_CRYPTO_GROESTL512_IMPL_H
#define ZELQUENT_CRYPTO_GROESTL512_IMPL_H

// Grøstl-512 on AES-NI. The file compiles its functions with target attributes, so the
// binary runs on any x86-64; callers check the CPU first (groestl512.cpp).

#include <cstddef>
#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#define ZELQ_GROESTL_AESNI 1
namespace groestl_detail {
void CompressAesNi(uint64_t h[16], const unsigned char* blocks, size_t nBlocks);
void OutputAesNi(const uint64_t h[16], unsigned char out[64]);
} // namespace groestl_detail
#endif

#endif // ZELQUENT_CRYPTO_GROESTL512_IMPL_H
