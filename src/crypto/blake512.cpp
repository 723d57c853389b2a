/*
 * Computes BLAKE-512 digests of messages that arrive in pieces. Blake512Init loads the starting
 * state, Blake512Update takes bytes in pieces of any length, and Blake512Close pads the rest,
 * writes the digest and resets the context. Update and Close hand 128-byte blocks to Compress,
 * which mixes each one with the salt and a bit counter into the eight chain words. Between calls
 * the context holds the chain, the count of bits already compressed and at most 127 waiting bytes.
 * A context must be initialised before its first Update or Close.
 */
#include "crypto/blake512.h"

#include "crypto/byteorder.h"

#include <cstring>

namespace {

// Needs n from 1 to 63, because with 0 the left shift would be by 64, which is undefined; the
// rounds use 32, 25, 16 and 11.
inline uint64_t Rotr64(uint64_t x, int n) { return (x >> n) | (x << (64 - n)); }

// The same initial value as SHA-512.
constexpr uint64_t BLAKE512_IV[8] = {
    0x6A09E667F3BCC908ULL, 0xBB67AE8584CAA73BULL, 0x3C6EF372FE94F82BULL, 0xA54FF53A5F1D36F1ULL,
    0x510E527FADE682D1ULL, 0x9B05688C2B3E6C1FULL, 0x1F83D9ABFB41BD6BULL, 0x5BE0CD19137E2179ULL,
};

// The first 1024 bits of the fractional part of pi.
constexpr uint64_t C0 = 0x243F6A8885A308D3ULL, C1 = 0x13198A2E03707344ULL;
constexpr uint64_t C2 = 0xA4093822299F31D0ULL, C3 = 0x082EFA98EC4E6C89ULL;
constexpr uint64_t C4 = 0x452821E638D01377ULL, C5 = 0xBE5466CF34E90C6CULL;
constexpr uint64_t C6 = 0xC0AC29B7C97C50DDULL, C7 = 0x3F84D5B5B5470917ULL;
constexpr uint64_t C8 = 0x9216D5D98979FB1BULL, C9 = 0xD1310BA698DFB5ACULL;
constexpr uint64_t CA = 0x2FFD72DBD01ADFB7ULL, CB = 0xB8E1AFED6A267E96ULL;
constexpr uint64_t CC = 0xBA7C9045F12C7F99ULL, CD = 0x24A19947B3916CF7ULL;
constexpr uint64_t CE = 0x0801F2E2858EFC16ULL, CF = 0x636920D871574E69ULL;

// The same constants as an array, because BLAKE_G picks them by message index: each half step
// pairs a message word with the constant of its partner's index.
constexpr uint64_t BLAKE512_CONST[16] = {C0, C1, C2, C3, C4, C5, C6, C7,
                                         C8, C9, CA, CB, CC, CD, CE, CF};

/**
 * Compresses one block. t0/t1 is the counter to use for this block (zero for a block
 * without message bits).
 */
void Compress(uint64_t h[8], const uint64_t s[4], const unsigned char* block, uint64_t t0, uint64_t t1)
{
    uint64_t m[16];
    for (int i = 0; i < 16; ++i)
        m[i] = ReadBE64(block + 8 * i);

    uint64_t v0 = h[0], v1 = h[1], v2 = h[2], v3 = h[3];
    uint64_t v4 = h[4], v5 = h[5], v6 = h[6], v7 = h[7];
    uint64_t v8 = s[0] ^ C0, v9 = s[1] ^ C1, vA = s[2] ^ C2, vB = s[3] ^ C3;
    // Each counter half enters two state words, so equal blocks at different positions in a
    // message are compressed differently.
    uint64_t vC = t0 ^ C4, vD = t0 ^ C5, vE = t1 ^ C6, vF = t1 ^ C7;

    // The message permutation schedule; rounds 10 to 15 reuse rows 0 to 5. Indexing by
    // literals below lets the compiler resolve every message and constant word.
#define BLAKE_G(a, b, c, d, x, y)                                \
    do {                                                         \
        a += b + (m[x] ^ BLAKE512_CONST[y]);                     \
        d = Rotr64(d ^ a, 32);                                   \
        c += d;                                                  \
        b = Rotr64(b ^ c, 25);                                   \
        a += b + (m[y] ^ BLAKE512_CONST[x]);                     \
        d = Rotr64(d ^ a, 16);                                   \
        c += d;                                                  \
        b = Rotr64(b ^ c, 11);                                   \
    } while (0)

// The first four steps mix the columns of the 4x4 state and the last four its diagonals. The
// diagonals work on the columns' results, so the two groups cannot change places.
#define BLAKE_ROUND(s0, s1, s2, s3, s4, s5, s6, s7, s8, s9, s10, s11, s12, s13, s14, s15) \
    do {                                                                                \
        BLAKE_G(v0, v4, v8, vC, s0, s1);                                                \
        BLAKE_G(v1, v5, v9, vD, s2, s3);                                                \
        BLAKE_G(v2, v6, vA, vE, s4, s5);                                                \
        BLAKE_G(v3, v7, vB, vF, s6, s7);                                                \
        BLAKE_G(v0, v5, vA, vF, s8, s9);                                                \
        BLAKE_G(v1, v6, vB, vC, s10, s11);                                              \
        BLAKE_G(v2, v7, v8, vD, s12, s13);                                              \
        BLAKE_G(v3, v4, v9, vE, s14, s15);                                              \
    } while (0)

// Each row is a permutation of 0 to 15, so a round uses every message word exactly once; a
// mistyped entry would still compile but change the digests.
#define BLAKE_SIGMA0 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15
#define BLAKE_SIGMA1 14, 10, 4, 8, 9, 15, 13, 6, 1, 12, 0, 2, 11, 7, 5, 3
#define BLAKE_SIGMA2 11, 8, 12, 0, 5, 2, 15, 13, 10, 14, 3, 6, 7, 1, 9, 4
#define BLAKE_SIGMA3 7, 9, 3, 1, 13, 12, 11, 14, 2, 6, 5, 10, 4, 0, 15, 8
#define BLAKE_SIGMA4 9, 0, 5, 7, 2, 4, 10, 15, 14, 1, 11, 12, 6, 8, 3, 13
#define BLAKE_SIGMA5 2, 12, 6, 10, 0, 11, 8, 3, 4, 13, 7, 5, 15, 14, 1, 9
#define BLAKE_SIGMA6 12, 5, 1, 15, 14, 13, 4, 10, 0, 7, 6, 3, 9, 2, 8, 11
#define BLAKE_SIGMA7 13, 11, 7, 14, 12, 1, 3, 9, 5, 0, 15, 4, 8, 6, 2, 10
#define BLAKE_SIGMA8 6, 15, 14, 9, 11, 3, 0, 8, 12, 2, 13, 7, 1, 4, 10, 5
#define BLAKE_SIGMA9 10, 2, 8, 4, 7, 6, 1, 5, 15, 11, 9, 14, 3, 12, 13, 0
// This extra layer makes the preprocessor turn a BLAKE_SIGMA name into its sixteen numbers first;
// passed directly to BLAKE_ROUND, the name would count as one argument.
#define BLAKE_ROUND_EXPAND(...) BLAKE_ROUND(__VA_ARGS__)

    BLAKE_ROUND_EXPAND(BLAKE_SIGMA0);
    BLAKE_ROUND_EXPAND(BLAKE_SIGMA1);
    BLAKE_ROUND_EXPAND(BLAKE_SIGMA2);
    BLAKE_ROUND_EXPAND(BLAKE_SIGMA3);
    BLAKE_ROUND_EXPAND(BLAKE_SIGMA4);
    BLAKE_ROUND_EXPAND(BLAKE_SIGMA5);
    BLAKE_ROUND_EXPAND(BLAKE_SIGMA6);
    BLAKE_ROUND_EXPAND(BLAKE_SIGMA7);
    BLAKE_ROUND_EXPAND(BLAKE_SIGMA8);
    BLAKE_ROUND_EXPAND(BLAKE_SIGMA9);
    BLAKE_ROUND_EXPAND(BLAKE_SIGMA0);
    BLAKE_ROUND_EXPAND(BLAKE_SIGMA1);
    BLAKE_ROUND_EXPAND(BLAKE_SIGMA2);
    BLAKE_ROUND_EXPAND(BLAKE_SIGMA3);
    BLAKE_ROUND_EXPAND(BLAKE_SIGMA4);
    BLAKE_ROUND_EXPAND(BLAKE_SIGMA5);

#undef BLAKE_ROUND_EXPAND
#undef BLAKE_SIGMA0
#undef BLAKE_SIGMA1
#undef BLAKE_SIGMA2
#undef BLAKE_SIGMA3
#undef BLAKE_SIGMA4
#undef BLAKE_SIGMA5
#undef BLAKE_SIGMA6
#undef BLAKE_SIGMA7
#undef BLAKE_SIGMA8
#undef BLAKE_SIGMA9
#undef BLAKE_ROUND
#undef BLAKE_G

    // Both halves of the state are folded into the old chain value, with the four salt words used
    // twice, once for each half of the chain.
    h[0] ^= s[0] ^ v0 ^ v8;
    h[1] ^= s[1] ^ v1 ^ v9;
    h[2] ^= s[2] ^ v2 ^ vA;
    h[3] ^= s[3] ^ v3 ^ vB;
    h[4] ^= s[0] ^ v4 ^ vC;
    h[5] ^= s[1] ^ v5 ^ vD;
    h[6] ^= s[2] ^ v6 ^ vE;
    h[7] ^= s[3] ^ v7 ^ vF;
}

/** Adds one full block (1024 bits) to the 128-bit counter. */
inline void AddBlockToCounter(uint64_t counter[2])
{
    counter[0] += 1024;
    // The sum is below 1024 only if it wrapped: 2^64 - 1024 plus 1024 gives 0, and the carry goes
    // to the high word.
    if (counter[0] < 1024) ++counter[1];
}

} // namespace

void Blake512Init(Blake512Context& ctx)
{
    std::memcpy(ctx.chain, BLAKE512_IV, sizeof(ctx.chain));
    std::memset(ctx.salt, 0, sizeof(ctx.salt));
    ctx.counter[0] = ctx.counter[1] = 0;
    // With no bytes counted as waiting, old buffer contents are not read: Update writes before it
    // counts, and Close zeroes the rest.
    ctx.nBuffered = 0;
}

void Blake512Update(Blake512Context& ctx, const unsigned char* data, size_t len)
{
    // Input that just fills the buffer does not stop here: with 100 bytes waiting, 27 more are
    // only stored, while 28 more complete a block that is compressed below.
    if (len < 128 - ctx.nBuffered) {
        // An empty update may come with a null pointer, which memcpy must not be given even for
        // zero bytes.
        if (len) std::memcpy(ctx.buffer + ctx.nBuffered, data, len);
        ctx.nBuffered += len;
        return;
    }
    // The blocks below work on this copy, so it must be stored back at the end or their effect is
    // lost.
    uint64_t chain[8];
    std::memcpy(chain, ctx.chain, sizeof(chain));
    if (ctx.nBuffered) {
        const size_t fill = 128 - ctx.nBuffered;
        std::memcpy(ctx.buffer + ctx.nBuffered, data, fill);
        // The counter moves first because the value given to Compress includes the bits of the
        // block itself: 1024 for the first block.
        AddBlockToCounter(ctx.counter);
        Compress(chain, ctx.salt, ctx.buffer, ctx.counter[0], ctx.counter[1]);
        data += fill;
        len -= fill;
    }
    // Every full block is compressed at once, so whole-block messages end with an empty buffer.
    while (len >= 128) {
        // Full blocks are read from the caller's memory without passing through the buffer.
        AddBlockToCounter(ctx.counter);
        Compress(chain, ctx.salt, data, ctx.counter[0], ctx.counter[1]);
        data += 128;
        len -= 128;
    }
    // Fewer than 128 bytes remain, and any earlier buffer contents were compressed above, so they
    // can be overwritten from the start.
    if (len) std::memcpy(ctx.buffer, data, len);
    ctx.nBuffered = len;
    std::memcpy(ctx.chain, chain, sizeof(chain));
}

void Blake512Close(Blake512Context& ctx, unsigned char out[64])
{
    const size_t n = ctx.nBuffered;
    const uint64_t nBits = (uint64_t)n * 8;
    // Total message length in bits.
    uint64_t len0 = ctx.counter[0] + nBits;
    uint64_t len1 = ctx.counter[1] + (len0 < nBits ? 1 : 0);

    // Update leaves at most 127 bytes, so there is room for the 0x80 marker at index n. The
    // zeroing has to come before the marker is set.
    std::memset(ctx.buffer + n, 0, 128 - n);
    ctx.buffer[n] = 0x80;
    // The last 16 bytes hold the length, so at most 111 message bytes fit beside the padding. At
    // exactly 111 the first and last padding bits share byte 111, which becomes 0x81; hence the OR
    // below.
    if (n < 112) {
        // One final block: message, padding bits, final 1 bit, length.
        ctx.buffer[111] |= 0x01;
        // The length is one 128-bit big-endian number, high word first: a 3-byte message has len0
        // = 24, which puts 0x18 in the last byte.
        WriteBE64(ctx.buffer + 112, len1);
        WriteBE64(ctx.buffer + 120, len0);
        // A block without message bits is compressed with counter zero.
        if (n == 0)
            Compress(ctx.chain, ctx.salt, ctx.buffer, 0, 0);
        else
            Compress(ctx.chain, ctx.salt, ctx.buffer, len0, len1);
    } else {
        // The padding spills into a second block, which carries no message bits.
        Compress(ctx.chain, ctx.salt, ctx.buffer, len0, len1);
        // The 0x80 marker already stands in the block just compressed, so this one holds only
        // zeros, the final 1 bit and the length.
        std::memset(ctx.buffer, 0, 128);
        ctx.buffer[111] = 0x01;
        WriteBE64(ctx.buffer + 112, len1);
        WriteBE64(ctx.buffer + 120, len0);
        Compress(ctx.chain, ctx.salt, ctx.buffer, 0, 0);
    }
    for (int i = 0; i < 8; ++i)
        WriteBE64(out + 8 * i, ctx.chain[i]);
    // Must come after the digest is written, as it overwrites the chain.
    Blake512Init(ctx);
}
