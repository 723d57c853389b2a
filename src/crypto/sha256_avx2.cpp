// The batched 64-byte double SHA-256 on AVX2: eight independent hashes, one per 32-bit
// lane. Only called after CPUID reported AVX2 (sha256.cpp); the target attributes keep
// these instructions out of every other function of the binary.

#include "crypto/sha256_impl.h"

#if defined(ZELQ_SHA256_X86)

#include <immintrin.h>

#define AVX2_TARGET __attribute__((target("avx2")))

namespace sha256_detail {
namespace {

AVX2_TARGET inline __m256i Add(__m256i a, __m256i b) { return _mm256_add_epi32(a, b); }
AVX2_TARGET inline __m256i Xor(__m256i a, __m256i b) { return _mm256_xor_si256(a, b); }
template <int n>
AVX2_TARGET inline __m256i Rotr(__m256i x)
{
    return _mm256_or_si256(_mm256_srli_epi32(x, n), _mm256_slli_epi32(x, 32 - n));
}
AVX2_TARGET inline __m256i Ch(__m256i x, __m256i y, __m256i z) { return Xor(z, _mm256_and_si256(x, Xor(y, z))); }
AVX2_TARGET inline __m256i Maj(__m256i x, __m256i y, __m256i z)
{
    return _mm256_or_si256(_mm256_and_si256(x, y), _mm256_and_si256(z, _mm256_or_si256(x, y)));
}
AVX2_TARGET inline __m256i Sigma0(__m256i x) { return Xor(Xor(Rotr<2>(x), Rotr<13>(x)), Rotr<22>(x)); }
AVX2_TARGET inline __m256i Sigma1(__m256i x) { return Xor(Xor(Rotr<6>(x), Rotr<11>(x)), Rotr<25>(x)); }
AVX2_TARGET inline __m256i sigma0(__m256i x) { return Xor(Xor(Rotr<7>(x), Rotr<18>(x)), _mm256_srli_epi32(x, 3)); }
AVX2_TARGET inline __m256i sigma1(__m256i x) { return Xor(Xor(Rotr<17>(x), Rotr<19>(x)), _mm256_srli_epi32(x, 10)); }

/** One compression of eight states s[0..7] (word i of every lane) with the message words w. */
AVX2_TARGET inline void Compress(__m256i s[8], __m256i w[16])
{
    __m256i a = s[0], b = s[1], c = s[2], d = s[3], e = s[4], f = s[5], g = s[6], h = s[7];
#pragma GCC unroll 64
    for (int i = 0; i < 64; ++i) {
        if (i >= 16)
            w[i & 15] = Add(Add(w[i & 15], sigma1(w[(i - 2) & 15])), Add(w[(i - 7) & 15], sigma0(w[(i - 15) & 15])));
        const __m256i t1 = Add(Add(h, Sigma1(e)), Add(Ch(e, f, g), Add(_mm256_set1_epi32(static_cast<int>(K[i])), w[i & 15])));
        const __m256i t2 = Add(Sigma0(a), Maj(a, b, c));
        h = g;
        g = f;
        f = e;
        e = Add(d, t1);
        d = c;
        c = b;
        b = a;
        a = Add(t1, t2);
    }
    s[0] = Add(s[0], a);
    s[1] = Add(s[1], b);
    s[2] = Add(s[2], c);
    s[3] = Add(s[3], d);
    s[4] = Add(s[4], e);
    s[5] = Add(s[5], f);
    s[6] = Add(s[6], g);
    s[7] = Add(s[7], h);
}

AVX2_TARGET inline uint32_t ReadBE(const unsigned char* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

AVX2_TARGET inline void SetIV(__m256i s[8])
{
    for (int i = 0; i < 8; ++i) s[i] = _mm256_set1_epi32(static_cast<int>(IV[i]));
}

/** Eight 64-byte inputs at in, eight 32-byte digests at out. */
AVX2_TARGET void Eight(unsigned char* out, const unsigned char* in)
{
    __m256i s[8], w[16];
    SetIV(s);
    // Lane j hashes the input at in + 64 j.
    for (int i = 0; i < 16; ++i) {
        const unsigned char* p = in + 4 * i;
        w[i] = _mm256_set_epi32(static_cast<int>(ReadBE(p + 448)), static_cast<int>(ReadBE(p + 384)),
                                static_cast<int>(ReadBE(p + 320)), static_cast<int>(ReadBE(p + 256)),
                                static_cast<int>(ReadBE(p + 192)), static_cast<int>(ReadBE(p + 128)),
                                static_cast<int>(ReadBE(p + 64)), static_cast<int>(ReadBE(p)));
    }
    Compress(s, w);
    // The padding block of a 64-byte message: 0x80, zeros, the bit length 512.
    w[0] = _mm256_set1_epi32(static_cast<int>(0x80000000u));
    for (int i = 1; i < 15; ++i) w[i] = _mm256_setzero_si256();
    w[15] = _mm256_set1_epi32(512);
    Compress(s, w);
    // The second hash reads the digest's words as they are, then 0x80, zeros, the bit length 256.
    for (int i = 0; i < 8; ++i) w[i] = s[i];
    w[8] = _mm256_set1_epi32(static_cast<int>(0x80000000u));
    for (int i = 9; i < 15; ++i) w[i] = _mm256_setzero_si256();
    w[15] = _mm256_set1_epi32(256);
    SetIV(s);
    Compress(s, w);

    alignas(32) uint32_t words[8][8];
    for (int i = 0; i < 8; ++i) _mm256_store_si256(reinterpret_cast<__m256i*>(words[i]), s[i]);
    for (int j = 0; j < 8; ++j) {
        for (int i = 0; i < 8; ++i) {
            const uint32_t x = words[i][j];
            unsigned char* p = out + 32 * j + 4 * i;
            p[0] = static_cast<unsigned char>(x >> 24);
            p[1] = static_cast<unsigned char>(x >> 16);
            p[2] = static_cast<unsigned char>(x >> 8);
            p[3] = static_cast<unsigned char>(x);
        }
    }
}

} // namespace

void TransformD64Avx2(unsigned char* out, const unsigned char* in, size_t blocks,
                      void (*tail)(unsigned char* out, const unsigned char* in, size_t blocks))
{
    for (; blocks >= 8; blocks -= 8, in += 8 * 64, out += 8 * 32) Eight(out, in);
    if (blocks) tail(out, in, blocks);
}

} // namespace sha256_detail

#endif // ZELQ_SHA256_X86
