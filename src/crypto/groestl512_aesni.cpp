// Grøstl-512's permutations with the AES instructions. The state is held as eight 16-byte
// rows (byte j of row i is row i of column j): ShiftBytes rotates each row, SubBytes is
// the AES S-box, which AESENCLAST applies after AES's own ShiftRows (undone by folding its
// inverse into the rotation), and MixBytes combines whole rows with GF(2^8) doublings.

#include "crypto/groestl512_impl.h"

#if defined(ZELQ_GROESTL_AESNI)

#include <immintrin.h>

#define AESNI_TARGET __attribute__((target("aes,ssse3")))
// The helpers work on arrays of rows: inlined, the rows stay in registers.
#define AESNI_INLINE __attribute__((target("aes,ssse3"), always_inline)) inline

namespace groestl_detail {
namespace {

/** The byte that AES ShiftRows moves to position k (state byte k is row k % 4, column k / 4). */
constexpr int AesShiftRowsSource(int k) { return k % 4 + 4 * ((k / 4 + k % 4) % 4); }

constexpr int AesShiftRowsTarget(int m)
{
    for (int k = 0; k < 16; ++k)
        if (AesShiftRowsSource(k) == m) return k;
    return -1;
}

/**
 * The shuffle that, followed by AESENCLAST, rotates a row left by `shift` bytes before the
 * S-box: after it, byte k holds row byte k + shift wherever ShiftRows will take it from.
 */
struct RowShuffle {
    alignas(16) unsigned char idx[16];
};
constexpr RowShuffle MakeRowShuffle(int shift)
{
    RowShuffle r{};
    for (int m = 0; m < 16; ++m) r.idx[m] = static_cast<unsigned char>((AesShiftRowsTarget(m) + shift) % 16);
    return r;
}

// ShiftBytes of P1024 and Q1024: row i moves left by these many columns.
constexpr RowShuffle SHUFFLE_P[8] = {MakeRowShuffle(0), MakeRowShuffle(1), MakeRowShuffle(2), MakeRowShuffle(3),
                                     MakeRowShuffle(4), MakeRowShuffle(5), MakeRowShuffle(6), MakeRowShuffle(11)};
constexpr RowShuffle SHUFFLE_Q[8] = {MakeRowShuffle(1), MakeRowShuffle(3), MakeRowShuffle(5), MakeRowShuffle(11),
                                     MakeRowShuffle(0), MakeRowShuffle(2), MakeRowShuffle(4), MakeRowShuffle(6)};

AESNI_INLINE __m128i Load(const RowShuffle& s) { return _mm_load_si128(reinterpret_cast<const __m128i*>(s.idx)); }

/** Doubling in GF(2^8) modulo x^8 + x^4 + x^3 + x + 1, on every byte. */
AESNI_INLINE __m128i Double(__m128i x)
{
    const __m128i carry = _mm_cmplt_epi8(x, _mm_setzero_si128());
    return _mm_xor_si128(_mm_add_epi8(x, x), _mm_and_si128(carry, _mm_set1_epi8(0x1b)));
}

/**
 * MixBytes with circ(02 02 03 04 05 03 05 07): b_i = sum of c_k a_(i+k). Split by the bits
 * of c_k: b_i = S1_i + 2 (S2_i + 2 S4_i), each S a sum of rows; t_i = a_i + a_(i+1) shares
 * the pairs.
 */
AESNI_INLINE void MixBytes(__m128i a[8])
{
    __m128i t[8];
    #pragma GCC unroll 8
    for (int i = 0; i < 8; ++i) t[i] = _mm_xor_si128(a[i], a[(i + 1) % 8]);
    __m128i b[8];
    #pragma GCC unroll 8
    for (int i = 0; i < 8; ++i) {
        const __m128i s1 = _mm_xor_si128(a[(i + 2) % 8], _mm_xor_si128(t[(i + 4) % 8], t[(i + 6) % 8]));
        const __m128i s2 = _mm_xor_si128(_mm_xor_si128(t[i], a[(i + 2) % 8]), _mm_xor_si128(a[(i + 5) % 8], a[(i + 7) % 8]));
        const __m128i s4 = _mm_xor_si128(t[(i + 3) % 8], t[(i + 6) % 8]);
        b[i] = _mm_xor_si128(s1, Double(_mm_xor_si128(s2, Double(s4))));
    }
    #pragma GCC unroll 8
    for (int i = 0; i < 8; ++i) a[i] = b[i];
}

/** SubBytes after ShiftBytes, row by row. */
AESNI_INLINE void ShiftSub(__m128i a[8], const RowShuffle (&shuffle)[8])
{
    #pragma GCC unroll 8
    for (int i = 0; i < 8; ++i)
        a[i] = _mm_aesenclast_si128(_mm_shuffle_epi8(a[i], Load(shuffle[i])), _mm_setzero_si128());
}

/** The column numbers times 16 as bytes: the varying part of the round constants. */
AESNI_INLINE __m128i ColumnConstants()
{
    return _mm_set_epi8(static_cast<char>(0xf0), static_cast<char>(0xe0), static_cast<char>(0xd0),
                        static_cast<char>(0xc0), static_cast<char>(0xb0), static_cast<char>(0xa0),
                        static_cast<char>(0x90), static_cast<char>(0x80), 0x70, 0x60, 0x50, 0x40, 0x30, 0x20, 0x10, 0);
}

/** P1024 and Q1024 side by side (either may be null): 14 rounds each. */
AESNI_INLINE void Permutations(__m128i* p, __m128i* q)
{
    const __m128i columns = ColumnConstants();
    const __m128i ones = _mm_set1_epi8(static_cast<char>(0xff));
#pragma GCC unroll 2
    for (int r = 0; r < 14; ++r) {
        const __m128i round = _mm_xor_si128(columns, _mm_set1_epi8(static_cast<char>(r)));
        if (p) {
            // Row 0 of column j takes (j << 4) ^ r.
            p[0] = _mm_xor_si128(p[0], round);
            ShiftSub(p, SHUFFLE_P);
            MixBytes(p);
        }
        if (q) {
            // Every byte complemented; row 7 of column j also takes (j << 4) ^ r.
            #pragma GCC unroll 8
            for (int i = 0; i < 7; ++i) q[i] = _mm_xor_si128(q[i], ones);
            q[7] = _mm_xor_si128(q[7], _mm_xor_si128(round, ones));
            ShiftSub(q, SHUFFLE_Q);
            MixBytes(q);
        }
    }
}

/** The 8x8 transpose of 16-bit elements: element k of out[r] is element r of in[k]. */
AESNI_INLINE void TransposePairs(const __m128i in[8], __m128i out[8])
{
    __m128i a[8], b[8];
#pragma GCC unroll 8
    for (int k = 0; k < 4; ++k) {
        a[2 * k] = _mm_unpacklo_epi16(in[2 * k], in[2 * k + 1]);
        a[2 * k + 1] = _mm_unpackhi_epi16(in[2 * k], in[2 * k + 1]);
    }
#pragma GCC unroll 8
    for (int k = 0; k < 2; ++k) {
        b[4 * k + 0] = _mm_unpacklo_epi32(a[4 * k + 0], a[4 * k + 2]);
        b[4 * k + 1] = _mm_unpackhi_epi32(a[4 * k + 0], a[4 * k + 2]);
        b[4 * k + 2] = _mm_unpacklo_epi32(a[4 * k + 1], a[4 * k + 3]);
        b[4 * k + 3] = _mm_unpackhi_epi32(a[4 * k + 1], a[4 * k + 3]);
    }
#pragma GCC unroll 8
    for (int k = 0; k < 4; ++k) {
        out[2 * k] = _mm_unpacklo_epi64(b[k], b[k + 4]);
        out[2 * k + 1] = _mm_unpackhi_epi64(b[k], b[k + 4]);
    }
}

/**
 * 128 bytes of columns (8 bytes each, row 0 first) into eight rows: pair the bytes of two
 * neighbouring columns, then transpose the 8x8 matrix of those 16-bit pairs.
 */
AESNI_INLINE void ToRows(const unsigned char* in, __m128i rows[8])
{
    const __m128i pairBytes = _mm_set_epi8(15, 7, 14, 6, 13, 5, 12, 4, 11, 3, 10, 2, 9, 1, 8, 0);
    __m128i t[8];
#pragma GCC unroll 8
    for (int k = 0; k < 8; ++k)
        t[k] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16 * k)), pairBytes);
    TransposePairs(t, rows);
}

/** The inverse of ToRows: the same pair transpose, then each pair of columns apart again. */
AESNI_INLINE void ToColumns(const __m128i rows[8], unsigned char* out)
{
    __m128i t[8];
    TransposePairs(rows, t);
    const __m128i splitBytes = _mm_set_epi8(15, 13, 11, 9, 7, 5, 3, 1, 14, 12, 10, 8, 6, 4, 2, 0);
#pragma GCC unroll 8
    for (int k = 0; k < 8; ++k)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * k), _mm_shuffle_epi8(t[k], splitBytes));
}

} // namespace

// The state words are little-endian in memory on x86, so their bytes are the columns.
AESNI_TARGET void CompressAesNi(uint64_t h[16], const unsigned char* blocks, size_t nBlocks)
{
    __m128i hr[8];
    ToRows(reinterpret_cast<const unsigned char*>(h), hr);
    for (; nBlocks; --nBlocks, blocks += 128) {
        __m128i p[8], q[8];
        ToRows(blocks, q);
        #pragma GCC unroll 8
        for (int i = 0; i < 8; ++i) p[i] = _mm_xor_si128(hr[i], q[i]);
        Permutations(p, q);
        #pragma GCC unroll 8
        for (int i = 0; i < 8; ++i) hr[i] = _mm_xor_si128(hr[i], _mm_xor_si128(p[i], q[i]));
    }
    ToColumns(hr, reinterpret_cast<unsigned char*>(h));
}

AESNI_TARGET void OutputAesNi(const uint64_t h[16], unsigned char out[64])
{
    __m128i hr[8], p[8];
    ToRows(reinterpret_cast<const unsigned char*>(h), hr);
    #pragma GCC unroll 8
    for (int i = 0; i < 8; ++i) p[i] = hr[i];
    Permutations(p, nullptr);
    #pragma GCC unroll 8
    for (int i = 0; i < 8; ++i) p[i] = _mm_xor_si128(p[i], hr[i]);
    alignas(16) unsigned char columns[128];
    ToColumns(p, columns);
    for (int i = 0; i < 64; ++i) out[i] = columns[64 + i];
}

} // namespace groestl_detail

#endif // ZELQ_GROESTL_AESNI
