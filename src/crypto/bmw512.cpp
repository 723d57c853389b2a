/*
 * Hashes a byte stream in 128-byte blocks. Input collects in the context's buffer, and each full
 * block is turned into words and compressed into the chaining value. Closing adds the padding and
 * bit count, then compresses the finished chaining value once more to obtain the digest. The
 * context carries all state between calls, with nBuffered below 128 after each one. Bmw512Init has
 * to run before the first Bmw512Update; Bmw512Close runs it again itself.
 */
#include "crypto/bmw512.h"

#include "crypto/byteorder.h"

#include <cstring>

namespace {

// n has to stay within 1 to 63, since shifting a 64-bit value by 64 is undefined; the callers here
// use 1 to 59.
inline uint64_t Rotl64(uint64_t x, int n) { return (x << n) | (x >> (64 - n)); }

inline uint64_t S0(uint64_t x) { return (x >> 1) ^ (x << 3) ^ Rotl64(x, 4) ^ Rotl64(x, 37); }
inline uint64_t S1(uint64_t x) { return (x >> 1) ^ (x << 2) ^ Rotl64(x, 13) ^ Rotl64(x, 43); }
inline uint64_t S2(uint64_t x) { return (x >> 2) ^ (x << 1) ^ Rotl64(x, 19) ^ Rotl64(x, 53); }
inline uint64_t S3(uint64_t x) { return (x >> 2) ^ (x << 2) ^ Rotl64(x, 28) ^ Rotl64(x, 59); }
inline uint64_t S4(uint64_t x) { return (x >> 1) ^ x; }
inline uint64_t S5(uint64_t x) { return (x >> 2) ^ x; }

constexpr uint64_t BMW512_IV[16] = {
    0x8081828384858687ULL, 0x88898A8B8C8D8E8FULL, 0x9091929394959697ULL, 0x98999A9B9C9D9E9FULL,
    0xA0A1A2A3A4A5A6A7ULL, 0xA8A9AAABACADAEAFULL, 0xB0B1B2B3B4B5B6B7ULL, 0xB8B9BABBBCBDBEBFULL,
    0xC0C1C2C3C4C5C6C7ULL, 0xC8C9CACBCCCDCECFULL, 0xD0D1D2D3D4D5D6D7ULL, 0xD8D9DADBDCDDDEDFULL,
    0xE0E1E2E3E4E5E6E7ULL, 0xE8E9EAEBECEDEEEFULL, 0xF0F1F2F3F4F5F6F7ULL, 0xF8F9FAFBFCFDFEFFULL,
};

// Chaining value of the closing compression.
constexpr uint64_t BMW512_FINAL[16] = {
    0xaaaaaaaaaaaaaaa0ULL, 0xaaaaaaaaaaaaaaa1ULL, 0xaaaaaaaaaaaaaaa2ULL, 0xaaaaaaaaaaaaaaa3ULL,
    0xaaaaaaaaaaaaaaa4ULL, 0xaaaaaaaaaaaaaaa5ULL, 0xaaaaaaaaaaaaaaa6ULL, 0xaaaaaaaaaaaaaaa7ULL,
    0xaaaaaaaaaaaaaaa8ULL, 0xaaaaaaaaaaaaaaa9ULL, 0xaaaaaaaaaaaaaaaaULL, 0xaaaaaaaaaaaaaaabULL,
    0xaaaaaaaaaaaaaaacULL, 0xaaaaaaaaaaaaaaadULL, 0xaaaaaaaaaaaaaaaeULL, 0xaaaaaaaaaaaaaaafULL,
};

/** The compression function f2(f1(f0)): replaces h by the new chaining value for block m. */
void Compress(const uint64_t m[16], uint64_t h[16])
{
    uint64_t q[32];
    uint64_t w[16];
    uint64_t x[16];
    for (int i = 0; i < 16; ++i)
        x[i] = m[i] ^ h[i];

    // f0
    w[0] = x[5] - x[7] + x[10] + x[13] + x[14];
    // Each w[i] takes x at i+5, i+7, i+10, i+13 and i+14 modulo 16; i = 15 gives x[4], x[6], x[9],
    // x[12] and x[13]. The signs follow no such shift, so they matter line by line.
    w[1] = x[6] - x[8] + x[11] + x[14] - x[15];
    w[2] = x[0] + x[7] + x[9] - x[12] + x[15];
    w[3] = x[0] - x[1] + x[8] - x[10] + x[13];
    w[4] = x[1] + x[2] + x[9] - x[11] - x[14];
    w[5] = x[3] - x[2] + x[10] - x[12] + x[15];
    w[6] = x[4] - x[0] - x[3] - x[11] + x[13];
    w[7] = x[1] - x[4] - x[5] - x[12] - x[14];
    w[8] = x[2] - x[5] - x[6] + x[13] - x[15];
    w[9] = x[0] - x[3] + x[6] - x[7] + x[14];
    w[10] = x[8] - x[1] - x[4] - x[7] + x[15];
    w[11] = x[8] - x[0] - x[2] - x[5] + x[9];
    w[12] = x[1] + x[3] - x[6] - x[9] + x[10];
    w[13] = x[2] + x[4] + x[7] + x[10] + x[11];
    w[14] = x[3] - x[5] + x[8] - x[11] - x[12];
    w[15] = x[12] - x[4] - x[6] - x[9] + x[13];

    // S0 to S4 repeat with period five, and the old h enters one place ahead, wrapping to h[0] for
    // q[15].
    q[0] = S0(w[0]) + h[1];
    q[1] = S1(w[1]) + h[2];
    q[2] = S2(w[2]) + h[3];
    q[3] = S3(w[3]) + h[4];
    q[4] = S4(w[4]) + h[5];
    q[5] = S0(w[5]) + h[6];
    q[6] = S1(w[6]) + h[7];
    q[7] = S2(w[7]) + h[8];
    q[8] = S3(w[8]) + h[9];
    q[9] = S4(w[9]) + h[10];
    q[10] = S0(w[10]) + h[11];
    q[11] = S1(w[11]) + h[12];
    q[12] = S2(w[12]) + h[13];
    q[13] = S3(w[13]) + h[14];
    q[14] = S4(w[14]) + h[15];
    q[15] = S0(w[15]) + h[0];

    // f1: AddElement(j) with j = 16 + i, K_j = j * 0x0555555555555555.
#define BMW_ADD_ELEMENT(i)                                                                  \
    ((Rotl64(m[(i) & 15], ((i) & 15) + 1) + Rotl64(m[((i) + 3) & 15], (((i) + 3) & 15) + 1) - \
      Rotl64(m[((i) + 10) & 15], (((i) + 10) & 15) + 1) + (uint64_t)(16 + (i)) * 0x0555555555555555ULL) ^ \
     h[((i) + 7) & 15])

// Mixes the sixteen preceding q words through S0 to S3. In the added element the indices wrap and
// each rotation follows its word: i = 10 takes m[10] by 11, m[13] by 14 and m[4] by 5, then XORs
// h[1].
#define BMW_EXPAND1(i)                                                                       \
    q[(i) + 16] = S1(q[(i) + 0]) + S2(q[(i) + 1]) + S3(q[(i) + 2]) + S0(q[(i) + 3]) +        \
                  S1(q[(i) + 4]) + S2(q[(i) + 5]) + S3(q[(i) + 6]) + S0(q[(i) + 7]) +        \
                  S1(q[(i) + 8]) + S2(q[(i) + 9]) + S3(q[(i) + 10]) + S0(q[(i) + 11]) +      \
                  S1(q[(i) + 12]) + S2(q[(i) + 13]) + S3(q[(i) + 14]) + S0(q[(i) + 15]) +    \
                  BMW_ADD_ELEMENT(i)

#define BMW_EXPAND2(i)                                                                       \
    q[(i) + 16] = q[(i) + 0] + Rotl64(q[(i) + 1], 5) + q[(i) + 2] + Rotl64(q[(i) + 3], 11) + \
                  q[(i) + 4] + Rotl64(q[(i) + 5], 27) + q[(i) + 6] + Rotl64(q[(i) + 7], 32) + \
                  q[(i) + 8] + Rotl64(q[(i) + 9], 37) + q[(i) + 10] + Rotl64(q[(i) + 11], 43) + \
                  q[(i) + 12] + Rotl64(q[(i) + 13], 53) + S4(q[(i) + 14]) + S5(q[(i) + 15]) + \
                  BMW_ADD_ELEMENT(i)

    // Order matters: each step reads the sixteen q words before it, so q[17] needs q[16]. h must
    // still hold the old chaining value here.
    BMW_EXPAND1(0);
    BMW_EXPAND1(1);
    BMW_EXPAND2(2);
    BMW_EXPAND2(3);
    BMW_EXPAND2(4);
    BMW_EXPAND2(5);
    BMW_EXPAND2(6);
    BMW_EXPAND2(7);
    BMW_EXPAND2(8);
    BMW_EXPAND2(9);
    BMW_EXPAND2(10);
    BMW_EXPAND2(11);
    BMW_EXPAND2(12);
    BMW_EXPAND2(13);
    BMW_EXPAND2(14);
    BMW_EXPAND2(15);

#undef BMW_EXPAND2
#undef BMW_EXPAND1
#undef BMW_ADD_ELEMENT

    // f2
    const uint64_t xl = q[16] ^ q[17] ^ q[18] ^ q[19] ^ q[20] ^ q[21] ^ q[22] ^ q[23];
    const uint64_t xh = xl ^ q[24] ^ q[25] ^ q[26] ^ q[27] ^ q[28] ^ q[29] ^ q[30] ^ q[31];

    h[0] = ((xh << 5) ^ (q[16] >> 5) ^ m[0]) + (xl ^ q[24] ^ q[0]);
    h[1] = ((xh >> 7) ^ (q[17] << 8) ^ m[1]) + (xl ^ q[25] ^ q[1]);
    h[2] = ((xh >> 5) ^ (q[18] << 5) ^ m[2]) + (xl ^ q[26] ^ q[2]);
    h[3] = ((xh >> 1) ^ (q[19] << 5) ^ m[3]) + (xl ^ q[27] ^ q[3]);
    h[4] = ((xh >> 3) ^ q[20] ^ m[4]) + (xl ^ q[28] ^ q[4]);
    h[5] = ((xh << 6) ^ (q[21] >> 6) ^ m[5]) + (xl ^ q[29] ^ q[5]);
    h[6] = ((xh >> 4) ^ (q[22] << 6) ^ m[6]) + (xl ^ q[30] ^ q[6]);
    h[7] = ((xh >> 11) ^ (q[23] << 2) ^ m[7]) + (xl ^ q[31] ^ q[7]);

    // The upper half rotates new words, h[4..7] for h[8..11] and h[0..3] for h[12..15], so the
    // lower half must be complete first.
    h[8] = Rotl64(h[4], 9) + (xh ^ q[24] ^ m[8]) + ((xl << 8) ^ q[23] ^ q[8]);
    h[9] = Rotl64(h[5], 10) + (xh ^ q[25] ^ m[9]) + ((xl >> 6) ^ q[16] ^ q[9]);
    h[10] = Rotl64(h[6], 11) + (xh ^ q[26] ^ m[10]) + ((xl << 6) ^ q[17] ^ q[10]);
    h[11] = Rotl64(h[7], 12) + (xh ^ q[27] ^ m[11]) + ((xl << 4) ^ q[18] ^ q[11]);
    h[12] = Rotl64(h[0], 13) + (xh ^ q[28] ^ m[12]) + ((xl >> 3) ^ q[19] ^ q[12]);
    h[13] = Rotl64(h[1], 14) + (xh ^ q[29] ^ m[13]) + ((xl >> 4) ^ q[20] ^ q[13]);
    h[14] = Rotl64(h[2], 15) + (xh ^ q[30] ^ m[14]) + ((xl >> 7) ^ q[21] ^ q[14]);
    h[15] = Rotl64(h[3], 16) + (xh ^ q[31] ^ m[15]) + ((xl >> 2) ^ q[22] ^ q[15]);
}

// Loads the block as little-endian words whatever the host order. It needs no alignment, so
// Bmw512Update can pass the caller's data directly.
inline void CompressBytes(const unsigned char* block, uint64_t h[16])
{
    uint64_t m[16];
    for (int i = 0; i < 16; ++i)
        m[i] = ReadLE64(block + 8 * i);
    Compress(m, h);
}

} // namespace

void Bmw512Init(Bmw512Context& ctx)
{
    std::memcpy(ctx.chain, BMW512_IV, sizeof(ctx.chain));
    // The buffer keeps its old bytes; those at or past nBuffered are overwritten before they are
    // read.
    ctx.nBuffered = 0;
    ctx.nBitCount = 0;
}

void Bmw512Update(Bmw512Context& ctx, const unsigned char* data, size_t len)
{
    ctx.nBitCount += (uint64_t)len << 3;
    // Strictly less: input that exactly fills the buffer is compressed at once, which leaves
    // Bmw512Close room for its marker byte. An empty update also ends here, without reading data.
    if (len < 128 - ctx.nBuffered) {
        if (len) std::memcpy(ctx.buffer + ctx.nBuffered, data, len);
        ctx.nBuffered += len;
        return;
    }
    uint64_t h[16];
    std::memcpy(h, ctx.chain, sizeof(h));
    if (ctx.nBuffered) {
        // With 100 bytes buffered and len = 300, fill is 28, the loop takes 256 bytes straight
        // from data, and 16 stay buffered.
        const size_t fill = 128 - ctx.nBuffered;
        std::memcpy(ctx.buffer + ctx.nBuffered, data, fill);
        CompressBytes(ctx.buffer, h);
        data += fill;
        len -= fill;
    }
    while (len >= 128) {
        CompressBytes(data, h);
        data += 128;
        len -= 128;
    }
    if (len) std::memcpy(ctx.buffer, data, len);
    ctx.nBuffered = len;
    std::memcpy(ctx.chain, h, sizeof(h));
}

void Bmw512Close(Bmw512Context& ctx, unsigned char out[64])
{
    const size_t n = ctx.nBuffered;
    std::memset(ctx.buffer + n, 0, 128 - n);
    ctx.buffer[n] = 0x80;
    // The bit count occupies bytes 120 to 127. With n = 119 the marker still fits before it; with
    // n = 120 they would overlap, so this block is compressed first and a zeroed one carries the
    // count.
    if (n >= 120) {
        CompressBytes(ctx.buffer, ctx.chain);
        std::memset(ctx.buffer, 0, 128);
    }
    WriteLE64(ctx.buffer + 120, ctx.nBitCount);
    CompressBytes(ctx.buffer, ctx.chain);

    // Closing compression of the result under the constant chaining value.
    uint64_t h[16];
    std::memcpy(h, BMW512_FINAL, sizeof(h));
    // The roles change here: the chaining value is the message block. Compress overwrites h, hence
    // the copy of the constant.
    Compress(ctx.chain, h);
    // Only the upper half becomes the digest, h[8] landing in out[0..7].
    for (int i = 8; i < 16; ++i)
        WriteLE64(out + 8 * (i - 8), h[i]);
    Bmw512Init(ctx);
}
