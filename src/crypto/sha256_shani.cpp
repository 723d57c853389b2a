// SHA-256 on the SHA extensions. Only called after CPUID reported them (sha256.cpp); the
// target attributes keep these instructions out of every other function of the binary.

#include "crypto/sha256_impl.h"

#if defined(ZELQ_SHA256_X86)

#include <immintrin.h>

#define SHANI_TARGET __attribute__((target("sha,sse4.1")))

namespace sha256_detail {
namespace {

// Byte order of each 32-bit word of a message load: the words are big-endian.
SHANI_TARGET inline __m128i LoadBE(const unsigned char* p)
{
    const __m128i mask = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
    return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), mask);
}

/** Four rounds: state0 holds ABEF and state1 CDGH (the instruction's layout), before and after. */
SHANI_TARGET inline void QuadRound(__m128i& state0, __m128i& state1, __m128i w, int q)
{
    const __m128i wk = _mm_add_epi32(w, _mm_loadu_si128(reinterpret_cast<const __m128i*>(&K[4 * q])));
    state1 = _mm_sha256rnds2_epu32(state1, state0, wk);
    state0 = _mm_sha256rnds2_epu32(state0, state1, _mm_shuffle_epi32(wk, 0x0E));
}

/** Schedule words 4q..4q+3 from the four quads before them (w4 the oldest). */
SHANI_TARGET inline __m128i NextQuad(__m128i w4, __m128i w3, __m128i w2, __m128i w1)
{
    const __m128i t = _mm_add_epi32(_mm_sha256msg1_epu32(w4, w3), _mm_alignr_epi8(w1, w2, 4));
    return _mm_sha256msg2_epu32(t, w1);
}

SHANI_TARGET inline void Compress(__m128i& state0, __m128i& state1, const unsigned char* chunk)
{
    const __m128i abef = state0, cdgh = state1;
    __m128i w[4];
#pragma GCC unroll 4
    for (int q = 0; q < 4; ++q) {
        w[q] = LoadBE(chunk + 16 * q);
        QuadRound(state0, state1, w[q], q);
    }
#pragma GCC unroll 12
    for (int q = 4; q < 16; ++q) {
        w[q & 3] = NextQuad(w[q & 3], w[(q + 1) & 3], w[(q + 2) & 3], w[(q + 3) & 3]);
        QuadRound(state0, state1, w[q & 3], q);
    }
    state0 = _mm_add_epi32(state0, abef);
    state1 = _mm_add_epi32(state1, cdgh);
}

/** s[0..7] (A..H) into the instruction's ABEF and CDGH. */
SHANI_TARGET inline void Load(const uint32_t* s, __m128i& state0, __m128i& state1)
{
    const __m128i dcba = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    const __m128i hgfe = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 4));
    const __m128i cdab = _mm_shuffle_epi32(dcba, 0xB1);
    const __m128i efgh = _mm_shuffle_epi32(hgfe, 0x1B);
    state0 = _mm_alignr_epi8(cdab, efgh, 8);
    state1 = _mm_blend_epi16(efgh, cdab, 0xF0);
}

SHANI_TARGET inline void Store(uint32_t* s, __m128i state0, __m128i state1)
{
    const __m128i feba = _mm_shuffle_epi32(state0, 0x1B);
    const __m128i dchg = _mm_shuffle_epi32(state1, 0xB1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(s), _mm_blend_epi16(feba, dchg, 0xF0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(s + 4), _mm_alignr_epi8(dchg, feba, 8));
}

/** The state words as big-endian bytes. */
SHANI_TARGET inline void StoreDigest(unsigned char* out, __m128i state0, __m128i state1)
{
    alignas(16) uint32_t s[8];
    Store(s, state0, state1);
    const __m128i mask = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                     _mm_shuffle_epi8(_mm_load_si128(reinterpret_cast<const __m128i*>(s)), mask));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16),
                     _mm_shuffle_epi8(_mm_load_si128(reinterpret_cast<const __m128i*>(s + 4)), mask));
}

} // namespace

SHANI_TARGET void TransformShaNi(uint32_t* s, const unsigned char* chunk, size_t blocks)
{
    __m128i state0, state1;
    Load(s, state0, state1);
    for (; blocks; --blocks, chunk += 64) Compress(state0, state1, chunk);
    Store(s, state0, state1);
}

SHANI_TARGET void TransformD64ShaNi(unsigned char* out, const unsigned char* in, size_t blocks)
{
    __m128i iv0, iv1;
    Load(IV, iv0, iv1);
    for (; blocks; --blocks, in += 64, out += 32) {
        __m128i state0 = iv0, state1 = iv1;
        Compress(state0, state1, in);
        Compress(state0, state1, PAD64);
        // The digest with its padding: 0x80, zeros, the bit length 256.
        alignas(16) unsigned char second[64] = {0};
        StoreDigest(second, state0, state1);
        second[32] = 0x80;
        second[62] = 1;
        state0 = iv0;
        state1 = iv1;
        Compress(state0, state1, second);
        StoreDigest(out, state0, state1);
    }
}

} // namespace sha256_detail

#endif // ZELQ_SHA256_X86
