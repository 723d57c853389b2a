/*
 * Computes Keccak-512 over a byte stream with a sponge that takes in 72 bytes at a time. Init
 * clears the state, Update absorbs each full block and keeps the remainder in the context's
 * buffer, and Close pads that remainder into a last block, reads the digest from the state and
 * starts afresh. AbsorbBlock does all the mixing, so the other functions only have to hand it
 * complete blocks in message order.
 */
#include "crypto/keccak512.h"

#include "crypto/byteorder.h"

#include <cstring>

namespace {

// n must be 1 to 63: with 0 the right shift would be by 64, which is undefined. The one lane that
// does not rotate, a0, is therefore copied without this call.
inline uint64_t Rotl64(uint64_t x, int n) { return (x << n) | (x >> (64 - n)); }

constexpr uint64_t KECCAK_ROUND_CONSTANTS[24] = {
    0x0000000000000001ULL, 0x0000000000008082ULL, 0x800000000000808aULL, 0x8000000080008000ULL,
    0x000000000000808bULL, 0x0000000080000001ULL, 0x8000000080008081ULL, 0x8000000000008009ULL,
    0x000000000000008aULL, 0x0000000000000088ULL, 0x0000000080008009ULL, 0x000000008000000aULL,
    0x000000008000808bULL, 0x800000000000008bULL, 0x8000000000008089ULL, 0x8000000000008003ULL,
    0x8000000000008002ULL, 0x8000000000000080ULL, 0x000000000000800aULL, 0x800000008000000aULL,
    0x8000000080008081ULL, 0x8000000000008080ULL, 0x0000000080000001ULL, 0x8000000080008008ULL,
};

// 72 bytes are 9 of the 25 lanes. The message is XORed into those alone, and the other 16 (1024
// bits) change only through the permutation.
constexpr size_t KECCAK512_RATE = 72;

/** XORs one rate-sized block into the state and runs Keccak-f[1600] (24 rounds). */
void AbsorbBlock(uint64_t st[25], const unsigned char* block)
{
    for (size_t i = 0; i < KECCAK512_RATE / 8; ++i)
        st[i] ^= ReadLE64(block + 8 * i);

    uint64_t a0 = st[0], a1 = st[1], a2 = st[2], a3 = st[3], a4 = st[4];
    uint64_t a5 = st[5], a6 = st[6], a7 = st[7], a8 = st[8], a9 = st[9];
    uint64_t a10 = st[10], a11 = st[11], a12 = st[12], a13 = st[13], a14 = st[14];
    uint64_t a15 = st[15], a16 = st[16], a17 = st[17], a18 = st[18], a19 = st[19];
    uint64_t a20 = st[20], a21 = st[21], a22 = st[22], a23 = st[23], a24 = st[24];
    // The moved lanes go into a second set, so no lane is overwritten before it has been read, and
    // chi can use the old values of a whole row.
    uint64_t b0, b1, b2, b3, b4, b5, b6, b7, b8, b9, b10, b11, b12;
    uint64_t b13, b14, b15, b16, b17, b18, b19, b20, b21, b22, b23, b24;
    uint64_t c0, c1, c2, c3, c4, d0, d1, d2, d3, d4;

    for (int round = 0; round < 24; ++round) {
        // theta
        c0 = a0 ^ a5 ^ a10 ^ a15 ^ a20;
        c1 = a1 ^ a6 ^ a11 ^ a16 ^ a21;
        c2 = a2 ^ a7 ^ a12 ^ a17 ^ a22;
        c3 = a3 ^ a8 ^ a13 ^ a18 ^ a23;
        c4 = a4 ^ a9 ^ a14 ^ a19 ^ a24;
        // Each d is the parity of the column to the left, XORed with that of the column to the
        // right rotated by one; columns wrap around, so column 0 uses c4 and c1.
        d0 = c4 ^ Rotl64(c1, 1);
        d1 = c0 ^ Rotl64(c2, 1);
        d2 = c1 ^ Rotl64(c3, 1);
        d3 = c2 ^ Rotl64(c4, 1);
        d4 = c3 ^ Rotl64(c0, 1);
        // rho and pi
        b0 = a0 ^ d0;
        // Lane (x, y) moves to (y, 2x + 3y), both modulo 5. Here a5 is (0, 1) and goes to (1, 3),
        // index 1 + 5 * 3 = 16.
        b16 = Rotl64(a5 ^ d0, 36);
        b7 = Rotl64(a10 ^ d0, 3);
        b23 = Rotl64(a15 ^ d0, 41);
        b14 = Rotl64(a20 ^ d0, 18);
        b10 = Rotl64(a1 ^ d1, 1);
        b1 = Rotl64(a6 ^ d1, 44);
        b17 = Rotl64(a11 ^ d1, 10);
        b8 = Rotl64(a16 ^ d1, 45);
        b24 = Rotl64(a21 ^ d1, 2);
        b20 = Rotl64(a2 ^ d2, 62);
        b11 = Rotl64(a7 ^ d2, 6);
        b2 = Rotl64(a12 ^ d2, 43);
        b18 = Rotl64(a17 ^ d2, 15);
        b9 = Rotl64(a22 ^ d2, 61);
        b5 = Rotl64(a3 ^ d3, 28);
        b21 = Rotl64(a8 ^ d3, 55);
        b12 = Rotl64(a13 ^ d3, 25);
        b3 = Rotl64(a18 ^ d3, 21);
        b19 = Rotl64(a23 ^ d3, 56);
        b15 = Rotl64(a4 ^ d4, 27);
        b6 = Rotl64(a9 ^ d4, 20);
        b22 = Rotl64(a14 ^ d4, 39);
        b13 = Rotl64(a19 ^ d4, 8);
        b4 = Rotl64(a24 ^ d4, 14);
        // chi
        a0 = b0 ^ (~b1 & b2);
        a1 = b1 ^ (~b2 & b3);
        a2 = b2 ^ (~b3 & b4);
        a3 = b3 ^ (~b4 & b0);
        a4 = b4 ^ (~b0 & b1);
        a5 = b5 ^ (~b6 & b7);
        a6 = b6 ^ (~b7 & b8);
        a7 = b7 ^ (~b8 & b9);
        a8 = b8 ^ (~b9 & b5);
        a9 = b9 ^ (~b5 & b6);
        a10 = b10 ^ (~b11 & b12);
        a11 = b11 ^ (~b12 & b13);
        a12 = b12 ^ (~b13 & b14);
        a13 = b13 ^ (~b14 & b10);
        a14 = b14 ^ (~b10 & b11);
        a15 = b15 ^ (~b16 & b17);
        a16 = b16 ^ (~b17 & b18);
        a17 = b17 ^ (~b18 & b19);
        a18 = b18 ^ (~b19 & b15);
        a19 = b19 ^ (~b15 & b16);
        a20 = b20 ^ (~b21 & b22);
        a21 = b21 ^ (~b22 & b23);
        a22 = b22 ^ (~b23 & b24);
        a23 = b23 ^ (~b24 & b20);
        a24 = b24 ^ (~b20 & b21);
        // iota
        a0 ^= KECCAK_ROUND_CONSTANTS[round];
    }

    st[0] = a0; st[1] = a1; st[2] = a2; st[3] = a3; st[4] = a4;
    st[5] = a5; st[6] = a6; st[7] = a7; st[8] = a8; st[9] = a9;
    st[10] = a10; st[11] = a11; st[12] = a12; st[13] = a13; st[14] = a14;
    st[15] = a15; st[16] = a16; st[17] = a17; st[18] = a18; st[19] = a19;
    st[20] = a20; st[21] = a21; st[22] = a22; st[23] = a23; st[24] = a24;
}

} // namespace

void Keccak512Init(Keccak512Context& ctx)
{
    std::memset(ctx.state, 0, sizeof(ctx.state));
    ctx.nBuffered = 0;
    ctx.nRate = KECCAK512_RATE;
}

void Keccak512Update(Keccak512Context& ctx, const unsigned char* data, size_t len)
{
    // nBuffered is at most 71 here, so the subtraction can't wrap. Input that exactly fills the
    // block is not just stored: with 70 bytes waiting, 1 more is buffered, but 2 lead to an
    // absorb.
    if (len < KECCAK512_RATE - ctx.nBuffered) {
        if (len) std::memcpy(ctx.buffer + ctx.nBuffered, data, len);
        ctx.nBuffered += len;
        return;
    }
    if (ctx.nBuffered) {
        const size_t fill = KECCAK512_RATE - ctx.nBuffered;
        std::memcpy(ctx.buffer + ctx.nBuffered, data, fill);
        AbsorbBlock(ctx.state, ctx.buffer);
        data += fill;
        len -= fill;
        ctx.nBuffered = 0;
    }
    // Whole blocks straight from the caller's memory.
    while (len >= KECCAK512_RATE) {
        AbsorbBlock(ctx.state, data);
        data += KECCAK512_RATE;
        len -= KECCAK512_RATE;
    }
    if (len) std::memcpy(ctx.buffer, data, len);
    ctx.nBuffered = len;
}

void Keccak512Close(Keccak512Context& ctx, unsigned char out[64])
{
    // pad10*1: 0x01 after the message, 0x80 in the last byte of the block (0x81 if they meet).
    std::memset(ctx.buffer + ctx.nBuffered, 0, KECCAK512_RATE - ctx.nBuffered);
    // Update never leaves a full buffer, so there is room for this byte. After a message of whole
    // blocks, including an empty one, the padding forms a block of its own.
    ctx.buffer[ctx.nBuffered] |= 0x01;
    ctx.buffer[KECCAK512_RATE - 1] |= 0x80;
    AbsorbBlock(ctx.state, ctx.buffer);
    // The 64 bytes come from the first 8 lanes, which fit in the 9 lanes of the rate, so no
    // further permutation is needed to get the whole digest.
    for (int i = 0; i < 8; ++i)
        WriteLE64(out + 8 * i, ctx.state[i]);
    Keccak512Init(ctx);
}
