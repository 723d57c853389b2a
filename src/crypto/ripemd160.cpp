/*
 * Hashes a byte stream into a 20-byte RIPEMD-160 digest. The constructor loads the start state,
 * Write passes input through the block buffer, and the blocks that come out go to Transform, which
 * folds them into the five state words. Finalize sends the padding and the message length down the
 * same Write path, then stores the state in little-endian order.
 */
#include "crypto/ripemd160.h"

#include "crypto/blockbuffer.h"

#include "crypto/byteorder.h"

#include <cstring>

namespace {

// Message word order, rotation amounts and constants of the left and right lines.
constexpr uint8_t RL[80] = {
    0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15,
    7, 4, 13, 1, 10, 6, 15, 3, 12, 0, 9, 5, 2, 14, 11, 8,
    3, 10, 14, 4, 9, 15, 8, 1, 2, 7, 0, 6, 13, 11, 5, 12,
    1, 9, 11, 10, 0, 8, 12, 4, 13, 3, 7, 15, 14, 5, 6, 2,
    4, 0, 5, 9, 7, 12, 2, 10, 14, 1, 3, 8, 11, 6, 15, 13};
constexpr uint8_t RR[80] = {
    5, 14, 7, 0, 9, 2, 11, 4, 13, 6, 15, 8, 1, 10, 3, 12,
    6, 11, 3, 7, 0, 13, 5, 10, 14, 15, 8, 12, 4, 9, 1, 2,
    15, 5, 1, 3, 7, 14, 6, 9, 11, 8, 12, 2, 10, 0, 4, 13,
    8, 6, 4, 1, 3, 11, 15, 0, 5, 12, 2, 13, 9, 7, 10, 14,
    12, 15, 10, 4, 1, 5, 8, 7, 6, 2, 13, 14, 0, 3, 9, 11};
constexpr uint8_t SL[80] = {
    11, 14, 15, 12, 5, 8, 7, 9, 11, 13, 14, 15, 6, 7, 9, 8,
    7, 6, 8, 13, 11, 9, 7, 15, 7, 12, 15, 9, 11, 7, 13, 12,
    11, 13, 6, 7, 14, 9, 13, 15, 14, 8, 13, 6, 5, 12, 7, 5,
    11, 12, 14, 15, 14, 15, 9, 8, 9, 14, 5, 6, 8, 6, 5, 12,
    9, 15, 5, 11, 6, 8, 13, 12, 5, 12, 13, 14, 11, 8, 5, 6};
constexpr uint8_t SR[80] = {
    8, 9, 9, 11, 13, 15, 15, 5, 7, 7, 8, 11, 14, 14, 12, 6,
    9, 13, 15, 7, 12, 8, 9, 11, 7, 7, 12, 7, 6, 15, 13, 11,
    9, 7, 15, 11, 8, 6, 6, 14, 12, 13, 5, 14, 13, 13, 7, 5,
    15, 5, 8, 11, 14, 14, 6, 14, 6, 9, 12, 9, 12, 5, 15, 8,
    8, 5, 12, 9, 12, 5, 14, 6, 8, 13, 6, 5, 15, 13, 11, 11};
constexpr uint32_t KL[5] = {0x00000000, 0x5a827999, 0x6ed9eba1, 0x8f1bbcdc, 0xa953fd4e};
constexpr uint32_t KR[5] = {0x50a28be6, 0x5c4dd124, 0x6d703ef3, 0x7a6d76e9, 0x00000000};

inline uint32_t Rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

/** The five boolean functions; the right line uses them in reverse order. */
inline uint32_t F(int round, uint32_t x, uint32_t y, uint32_t z)
{
    switch (round) {
    case 0: return x ^ y ^ z;
    case 1: return (x & y) | (~x & z);
    case 2: return (x | ~y) ^ z;
    case 3: return (x & z) | (y & ~z);
    default: return x ^ (y | ~z);
    }
}

void Initialize(uint32_t* s)
{
    s[0] = 0x67452301;
    s[1] = 0xefcdab89;
    s[2] = 0x98badcfe;
    s[3] = 0x10325476;
    s[4] = 0xc3d2e1f0;
}

/** Compresses one 64-byte block into the state. */
void Transform(uint32_t* s, const unsigned char* chunk)
{
    uint32_t x[16];
    for (int i = 0; i < 16; ++i) x[i] = ReadLE32(chunk + 4 * i);

    // Both lines start from the same state and stay independent until the final sums.
    uint32_t al = s[0], bl = s[1], cl = s[2], dl = s[3], el = s[4];
    uint32_t ar = al, br = bl, cr = cl, dr = dl, er = el;

#pragma GCC unroll 80
    for (int j = 0; j < 80; ++j) {
        // Sixteen steps share one function and constant: j = 37 is in round 2, where the left line
        // adds x[15] and rotates by 9.
        const int round = j >> 4;
        uint32_t t = Rotl(al + F(round, bl, cl, dl) + x[RL[j]] + KL[round], SL[j]) + el;
        al = el;
        el = dl;
        dl = Rotl(cl, 10);
        cl = bl;
        bl = t;
        t = Rotl(ar + F(4 - round, br, cr, dr) + x[RR[j]] + KR[round], SR[j]) + er;
        ar = er;
        er = dr;
        dr = Rotl(cr, 10);
        cr = br;
        br = t;
    }

    // The new s[0] waits in t because the old s[0] is still needed for s[4], the last sum. Each
    // sum mixes one old state word with one word from each line.
    uint32_t t = s[1] + cl + dr;
    s[1] = s[2] + dl + er;
    s[2] = s[3] + el + ar;
    s[3] = s[4] + al + br;
    s[4] = s[0] + bl + cr;
    s[0] = t;
}

} // namespace

CRIPEMD160::CRIPEMD160() : bytes(0)
{
    Initialize(s);
}

CRIPEMD160& CRIPEMD160::Write(const unsigned char* data, size_t len)
{
    WriteThroughBlockBuffer(buf, bytes, data, len, [this](const unsigned char* block) { Transform(s, block); });
    return *this;
}

void CRIPEMD160::Finalize(unsigned char hash[OUTPUT_SIZE])
{
    static const unsigned char pad[64] = {0x80};
    unsigned char sizedesc[8];
    // The length in bits is taken before the padding goes through Write, which works on the same
    // byte counter.
    WriteLE64(sizedesc, bytes << 3);
    // Pads to 56 bytes modulo 64, leaving room for the length. With 55 bytes pending this writes 1
    // byte; with 56 it writes 64, spilling into another block.
    Write(pad, 1 + ((119 - (bytes % 64)) % 64));
    Write(sizedesc, 8);
    for (int i = 0; i < 5; ++i) WriteLE32(hash + 4 * i, s[i]);
}

CRIPEMD160& CRIPEMD160::Reset()
{
    bytes = 0;
    Initialize(s);
    return *this;
}
