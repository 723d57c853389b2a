/*
 * Computes Skein-512-512 by chaining UbiBlock, a Threefish-512 encryption keyed with the chaining
 * value, over 64-byte blocks. Skein512Init loads the precomputed chaining value, Skein512Update
 * buffers input and compresses a block once later bytes prove that it is not the last, and
 * Skein512Close compresses the final block, runs the output stage and initialises the context
 * again. The tweak ties each block to its position, its type and its place as first or last, so
 * nBlocks and nBuffered must stay exact.
 */
#include "crypto/skein512.h"

#include "crypto/byteorder.h"

#include <cstring>

namespace {

inline uint64_t Rotl64(uint64_t x, int n) { return (x << n) | (x >> (64 - n)); }

// Key-schedule parity constant of Skein 1.3.
constexpr uint64_t SKEIN_KS_PARITY = 0x1BD11BDAA9FC1A22ULL;

// Block types and flags, in the high tweak word.
constexpr uint64_t SKEIN_TYPE_MSG = 48;
constexpr uint64_t SKEIN_TYPE_OUT = 63;
constexpr uint64_t SKEIN_FLAG_FIRST = 1ULL << 62;
constexpr uint64_t SKEIN_FLAG_FINAL = 1ULL << 63;

// The type starts at bit 56 and the flags are the top two bits. A message that fits in one block
// has both flags and gives 0xF000000000000000; the output block gives 0xFF00000000000000.
inline constexpr uint64_t TweakHigh(uint64_t type, bool fFirst, bool fFinal)
{
    return (type << 56) | (fFirst ? SKEIN_FLAG_FIRST : 0) | (fFinal ? SKEIN_FLAG_FINAL : 0);
}

// Chaining value after the configuration block for a 512-bit output and no tree:
// UBI(0, C, Cfg) with C = "SHA3", version 1, output length 512. Kept as constants so
// that initialisation costs nothing.
constexpr uint64_t SKEIN512_512_IV[8] = {
    0x4903ADFF749C51CEULL, 0x0D95DE399746DF03ULL, 0x8FD1934127C79BCEULL, 0x9A255629FF352CB1ULL,
    0x5DB62599DF6CA7B0ULL, 0xEABE394CA9D5C3F4ULL, 0x991112C71A75B523ULL, 0xAE18A40B660FCC33ULL,
};

/** One UBI step: chain = Threefish-512(key = chain, tweak = (t0, t1), block) XOR block. */
void UbiBlock(uint64_t chain[8], const unsigned char* block, uint64_t t0, uint64_t t1)
{
    uint64_t m[8];
    for (int i = 0; i < 8; ++i)
        m[i] = ReadLE64(block + 8 * i);

    uint64_t k[9];
    // The ninth key word is the parity constant XORed with all eight chaining words. Subkeys step
    // through the nine words cyclically, so it has to be complete before the first use of k.
    k[8] = SKEIN_KS_PARITY;
    for (int i = 0; i < 8; ++i) {
        k[i] = chain[i];
        k[8] ^= chain[i];
    }
    // The third tweak word is the XOR of the other two, which lets the injections select tweak
    // words modulo 3.
    const uint64_t t[3] = {t0, t1, t0 ^ t1};

    // Subkey 0 goes in before the first round. Its tweak words land in x5 and x6, and its counter,
    // which would go into x7, is zero.
    uint64_t x0 = m[0] + k[0], x1 = m[1] + k[1], x2 = m[2] + k[2], x3 = m[3] + k[3];
    uint64_t x4 = m[4] + k[4], x5 = m[5] + k[5] + t[0], x6 = m[6] + k[6] + t[1], x7 = m[7] + k[7];

// b is rotated and then XORed with the new a, so the addition must come first.
#define SKEIN_MIX(a, b, r) \
    do {                   \
        a += b;            \
        b = Rotl64(b, r) ^ a; \
    } while (0)

// Eight rounds (two groups of four with the permutation folded into the word choice),
// each group followed by a subkey injection.
#define SKEIN_INJECT(s)                             \
    do {                                            \
        x0 += k[((s) + 0) % 9];                     \
        x1 += k[((s) + 1) % 9];                     \
        x2 += k[((s) + 2) % 9];                     \
        x3 += k[((s) + 3) % 9];                     \
        x4 += k[((s) + 4) % 9];                     \
        x5 += k[((s) + 5) % 9] + t[(s) % 3];        \
        x6 += k[((s) + 6) % 9] + t[((s) + 1) % 3];  \
        x7 += k[((s) + 7) % 9] + (uint64_t)(s);     \
    } while (0)

// The words are never moved between rounds; the permutation shows only in which variables are
// paired. After four rounds each variable is back in its own position, as SKEIN_INJECT expects.
#define SKEIN_8ROUNDS(s)                                                                       \
    do {                                                                                       \
        SKEIN_MIX(x0, x1, 46); SKEIN_MIX(x2, x3, 36); SKEIN_MIX(x4, x5, 19); SKEIN_MIX(x6, x7, 37); \
        SKEIN_MIX(x2, x1, 33); SKEIN_MIX(x4, x7, 27); SKEIN_MIX(x6, x5, 14); SKEIN_MIX(x0, x3, 42); \
        SKEIN_MIX(x4, x1, 17); SKEIN_MIX(x6, x3, 49); SKEIN_MIX(x0, x5, 36); SKEIN_MIX(x2, x7, 39); \
        SKEIN_MIX(x6, x1, 44); SKEIN_MIX(x0, x7, 9);  SKEIN_MIX(x2, x5, 54); SKEIN_MIX(x4, x3, 56); \
        SKEIN_INJECT((s) + 1);                                                                 \
        SKEIN_MIX(x0, x1, 39); SKEIN_MIX(x2, x3, 30); SKEIN_MIX(x4, x5, 34); SKEIN_MIX(x6, x7, 24); \
        SKEIN_MIX(x2, x1, 13); SKEIN_MIX(x4, x7, 50); SKEIN_MIX(x6, x5, 10); SKEIN_MIX(x0, x3, 17); \
        SKEIN_MIX(x4, x1, 25); SKEIN_MIX(x6, x3, 29); SKEIN_MIX(x0, x5, 39); SKEIN_MIX(x2, x7, 43); \
        SKEIN_MIX(x6, x1, 8);  SKEIN_MIX(x0, x7, 35); SKEIN_MIX(x2, x5, 56); SKEIN_MIX(x4, x3, 22); \
        SKEIN_INJECT((s) + 2);                                                                 \
    } while (0)

    // Nine calls of eight rounds make 72. The argument advances by 2 because each call injects
    // subkeys s + 1 and s + 2, so 1 to 18 follow subkey 0 in order.
    SKEIN_8ROUNDS(0);
    SKEIN_8ROUNDS(2);
    SKEIN_8ROUNDS(4);
    SKEIN_8ROUNDS(6);
    SKEIN_8ROUNDS(8);
    SKEIN_8ROUNDS(10);
    SKEIN_8ROUNDS(12);
    SKEIN_8ROUNDS(14);
    SKEIN_8ROUNDS(16);

#undef SKEIN_8ROUNDS
#undef SKEIN_INJECT
#undef SKEIN_MIX

    // XORing the plaintext block into the ciphertext makes the step one-way; the cipher alone
    // could be inverted by anyone who knows the key.
    chain[0] = x0 ^ m[0];
    chain[1] = x1 ^ m[1];
    chain[2] = x2 ^ m[2];
    chain[3] = x3 ^ m[3];
    chain[4] = x4 ^ m[4];
    chain[5] = x5 ^ m[5];
    chain[6] = x6 ^ m[6];
    chain[7] = x7 ^ m[7];
}

} // namespace

void Skein512Init(Skein512Context& ctx)
{
    std::memcpy(ctx.chain, SKEIN512_512_IV, sizeof(ctx.chain));
    ctx.nBuffered = 0;
    ctx.nBlocks = 0;
}

void Skein512Update(Skein512Context& ctx, const unsigned char* data, size_t len)
{
    // Input that just fills the buffer also stops here: those 64 bytes may be the end of the
    // message, and the last block needs the final flag.
    if (len <= 64 - ctx.nBuffered) {
        // With len 0, data may be null, which memcpy must not be given.
        if (len) std::memcpy(ctx.buffer + ctx.nBuffered, data, len);
        ctx.nBuffered += len;
        return;
    }
    // More bytes follow than fit, so a full buffer is known not to be the last block.
    uint64_t chain[8];
    std::memcpy(chain, ctx.chain, sizeof(chain));
    uint64_t nBlocks = ctx.nBlocks;
    size_t nBuffered = ctx.nBuffered;
    for (;;) {
        if (nBuffered == 64) {
            ++nBlocks;
            // The position counts the bytes up to and including this block, so nBlocks is raised
            // first. 130 bytes into an empty context compress blocks at positions 64 and 128 and
            // leave 2 bytes buffered.
            UbiBlock(chain, ctx.buffer, nBlocks * 64, TweakHigh(SKEIN_TYPE_MSG, nBlocks == 1, false));
            nBuffered = 0;
        }
        const size_t take = len < 64 - nBuffered ? len : 64 - nBuffered;
        std::memcpy(ctx.buffer + nBuffered, data, take);
        nBuffered += take;
        data += take;
        len -= take;
        if (len == 0) break;
    }
    std::memcpy(ctx.chain, chain, sizeof(chain));
    ctx.nBlocks = nBlocks;
    ctx.nBuffered = nBuffered;
}

void Skein512Close(Skein512Context& ctx, unsigned char out[64])
{
    // Zero-fills the rest of the block; with a full buffer the length is 0. An empty message still
    // compresses one block, all zeros.
    std::memset(ctx.buffer + ctx.nBuffered, 0, 64 - ctx.nBuffered);
    // The position counts real bytes without the zero fill, which separates a short message from
    // the same message with zeros appended: 2 blocks and 2 buffered bytes give 130.
    UbiBlock(ctx.chain, ctx.buffer, ctx.nBlocks * 64 + ctx.nBuffered,
             TweakHigh(SKEIN_TYPE_MSG, ctx.nBlocks == 0, true));

    // Output stage: counter 0 as the single output block.
    unsigned char counter[64] = {0};
    // The position is 8 because the counter is a 64-bit number, although the block holding it has
    // 64 bytes.
    UbiBlock(ctx.chain, counter, 8, TweakHigh(SKEIN_TYPE_OUT, true, true));
    for (int i = 0; i < 8; ++i)
        WriteLE64(out + 8 * i, ctx.chain[i]);
    Skein512Init(ctx);
}
