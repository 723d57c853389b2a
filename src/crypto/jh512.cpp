/*
 * Computes JH-512 over a byte stream, with two interchangeable forms of the compression function:
 * one on 64-bit words and one on 128-bit vectors. A context holds the chaining state, up to 63
 * waiting bytes, a block count and a pointer to the form in use. Init loads the starting state,
 * Update passes full blocks to that form and buffers the rest, and Close sends the padding through
 * Update before it reads the digest. The vector form is used by default only if it gives the same
 * state as the portable one in a self-test, which runs once per process.
 */
#include "crypto/jh512.h"

#include "crypto/byteorder.h"

#include <cstring>

namespace {

// E8 runs in bit-sliced form: the state as eight 128-bit words x[0..7] (two 64-bit halves
// each), the even-numbered 4-bit elements in x[0], x[2], x[4], x[6] and the odd ones in the
// other four. The round constants below are the 42 E8 constants rearranged to match that
// layout as it moves from round to round: words 0-1 select the S-boxes of the even
// elements, words 2-3 those of the odd ones.
constexpr uint64_t JH_ROUND_CONSTANTS[42][4] = {
    {0x67f815dfa2ded572ULL, 0x571523b70a15847bULL, 0xf6875a4d90d6ab81ULL, 0x402bd1c3c54f9f4eULL},
    {0x9cfa455ce03a98eaULL, 0x9a99b26699d2c503ULL, 0x8a53bbf2b4960266ULL, 0x31a2db881a1456b5ULL},
    {0xdb0e199a5c5aa303ULL, 0x1044c1870ab23f40ULL, 0x1d959e848019051cULL, 0xdccde75eadeb336fULL},
    {0x416bbf029213ba10ULL, 0xd027bbf7156578dcULL, 0x5078aa3739812c0aULL, 0xd3910041d2bf1a3fULL},
    {0x907eccf60d5a2d42ULL, 0xce97c0929c9f62ddULL, 0xac442bc70ba75c18ULL, 0x23fcc663d665dfd1ULL},
    {0x1ab8e09e036c6e97ULL, 0xa8ec6c447e450521ULL, 0xfa618e5dbb03f1eeULL, 0x97818394b29796fdULL},
    {0x2f3003db37858e4aULL, 0x956a9ffb2d8d672aULL, 0x6c69b8f88173fe8aULL, 0x14427fc04672c78aULL},
    {0xc45ec7bd8f15f4c5ULL, 0x80bb118fa76f4475ULL, 0xbc88e4aeb775de52ULL, 0xf4a3a6981e00b882ULL},
    {0x1563a3a9338ff48eULL, 0x89f9b7d524565faaULL, 0xfde05a7c20edf1b6ULL, 0x362c42065ae9ca36ULL},
    {0x3d98fe4e433529ceULL, 0xa74b9a7374f93a53ULL, 0x86814e6f591ff5d0ULL, 0x9f5ad8af81ad9d0eULL},
    {0x6a6234ee670605a7ULL, 0x2717b96ebe280b8bULL, 0x3f1080c626077447ULL, 0x7b487ec66f7ea0e0ULL},
    {0xc0a4f84aa50a550dULL, 0x9ef18e979fe7e391ULL, 0xd48d605081727686ULL, 0x62b0e5f3415a9e7eULL},
    {0x7a205440ec1f9ffcULL, 0x84c9f4ce001ae4e3ULL, 0xd895fa9df594d74fULL, 0xa554c324117e2e55ULL},
    {0x286efebd2872df5bULL, 0xb2c4a50fe27ff578ULL, 0x2ed349eeef7c8905ULL, 0x7f5928eb85937e44ULL},
    {0x4a3124b337695f70ULL, 0x65e4d61df128865eULL, 0xe720b95104771bc7ULL, 0x8a87d423e843fe74ULL},
    {0xf2947692a3e8297dULL, 0xc1d9309b097acbddULL, 0xe01bdc5bfb301b1dULL, 0xbf829cf24f4924daULL},
    {0xffbf70b431bae7a4ULL, 0x48bcf8de0544320dULL, 0x39d3bb5332fcae3bULL, 0xa08b29e0c1c39f45ULL},
    {0x0f09aef7fd05c9e5ULL, 0x34f1904212347094ULL, 0x95ed44e301b771a2ULL, 0x4a982f4f368e3be9ULL},
    {0x15f66ca0631d4088ULL, 0xffaf52874b44c147ULL, 0x30c60ae2f14abb7eULL, 0xe68c6eccc5b67046ULL},
    {0x00ca4fbd56a4d5a4ULL, 0xae183ec84b849ddaULL, 0xadd1643045ce5773ULL, 0x67255c1468cea6e8ULL},
    {0x16e10ecbf28cdaa3ULL, 0x9a99949a5806e933ULL, 0x7b846fc220b2601fULL, 0x1885d1a07facced1ULL},
    {0xd319dd8da15b5932ULL, 0x46b4a5aac01c9a50ULL, 0xba6b04e467633d9fULL, 0x7eee560bab19caf6ULL},
    {0x742128a9ea79b11fULL, 0xee51363b35f7bde9ULL, 0x76d350755aac571dULL, 0x01707da3fec2463aULL},
    {0x42d8a498afc135f7ULL, 0x79676b9e20eced78ULL, 0xa8db3aea15638341ULL, 0x832c83324d3bc3faULL},
    {0xf347271c1f3b40a7ULL, 0x9a762db734f04059ULL, 0xfd4f21d26c4e3ee7ULL, 0xef5957dc398dfdb8ULL},
    {0xdaeb492b490c9b8dULL, 0x0d70f36849d7a25bULL, 0x84558d7ad0ae3b7dULL, 0x658ef8e4f0e9a5f5ULL},
    {0x533b1036f4a2b8a0ULL, 0x5aec3e759e07a80cULL, 0x4f88e85692946891ULL, 0x4cbcbaf8555cb05bULL},
    {0x7b9487f3993bbbe3ULL, 0x5d1c6b72d6f4da75ULL, 0x6db334dc28acae64ULL, 0x71db28b850a5346cULL},
    {0x2a518d10f2e261f8ULL, 0xfc75dd593364dbe3ULL, 0xa23fce43f1bcac1cULL, 0xb043e8023cd1bb67ULL},
    {0x75a12988ca5b0a33ULL, 0x5c5316b44d19347fULL, 0x1e4d790ec3943b92ULL, 0x3fafeeb6d7757479ULL},
    {0x21391abef7d4a8eaULL, 0x5127234c097ef45cULL, 0xd23c32ba5324a326ULL, 0xadd5a66d4a17a344ULL},
    {0x08c9f2afa63e1db5ULL, 0x563c6b91983d5983ULL, 0x4d608672a17cf84cULL, 0xf6c76e08cc3ee246ULL},
    {0x5e76bcb1b333982fULL, 0x2ae6c4efa566d62bULL, 0x36d4c1bee8b6f406ULL, 0x6321efbc1582ee74ULL},
    {0x69c953f40d4ec1fdULL, 0x26585806c45a7da7ULL, 0x16fae0061614c17eULL, 0x3f9d63283daf907eULL},
    {0x0cd29b00e3f2c9d2ULL, 0x300cd4b730ceaa5fULL, 0x9832e0f216512a74ULL, 0x9af8cee3d830eb0dULL},
    {0x9279f1b57b9ec54bULL, 0xd36886046ee651ffULL, 0x316796e6574d239bULL, 0x05750a17f3a6e6ccULL},
    {0xce6c3213d98176b1ULL, 0x62a205f88452173cULL, 0x47154778b3cb2bf4ULL, 0x486a9323825446ffULL},
    {0x65655e4e0758df38ULL, 0x8e5086fc897cfcf2ULL, 0x86ca0bd0442e7031ULL, 0x4e477830a20940f0ULL},
    {0x8338f7d139eea065ULL, 0xbd3a2ce437e95ef7ULL, 0x6ff8130126b29721ULL, 0xe7de9fefd1ed44a3ULL},
    {0xd992257615dfa08bULL, 0xbe42dc12f6f7853cULL, 0x7eb027ab7ceca7d8ULL, 0xdea83eaada7d8d53ULL},
    {0xd86902bd93ce25aaULL, 0xf908731afd43f65aULL, 0xa5194a17daef5fc0ULL, 0x6a21fd4c33664d97ULL},
    {0x701541db3198b435ULL, 0x9b54cdedbb0f1eeaULL, 0x72409751a163d09aULL, 0xe26f4791bf9d75f6ULL},
};

// The words follow the same little-endian order as the message words, so the first byte of the
// state is 0x6f, the low byte of word 0.
constexpr uint64_t JH512_IV[16] = {
    0x17aa003e964bd16fULL, 0x43d5157a052e6a63ULL, 0x0bef970c8d5e228aULL, 0x61c3b3f2591234e9ULL,
    0x1e806f53c1a01d89ULL, 0x806d2bea6b05a92aULL, 0xa6ba7520dbcc8e58ULL, 0xf73bf8ba763a0fa9ULL,
    0x694ae34105e66901ULL, 0x5ae66f2e8e8ab546ULL, 0x243c84c1d0a74710ULL, 0x99c15a2db1716e3bULL,
    0x56f8b19decf657cfULL, 0x56b116577c8806a7ULL, 0xfb1785e6dffcc2e3ULL, 0x4bdd8ccc78465a54ULL,
};
// H(0) of JH-512 above: E8 of H(-1) (0x02 0x00, then zeros) with an all-zero block.

// Swaps of neighbouring 1-, 2-, 4-, 8-, 16- and 32-bit groups (bit order within a byte
// runs from the most significant bit, hence the masks).
inline uint64_t Swap1(uint64_t x) { return ((x & 0x5555555555555555ULL) << 1) | ((x & 0xaaaaaaaaaaaaaaaaULL) >> 1); }
inline uint64_t Swap2(uint64_t x) { return ((x & 0x3333333333333333ULL) << 2) | ((x & 0xccccccccccccccccULL) >> 2); }
inline uint64_t Swap4(uint64_t x) { return ((x & 0x0f0f0f0f0f0f0f0fULL) << 4) | ((x & 0xf0f0f0f0f0f0f0f0ULL) >> 4); }
inline uint64_t Swap8(uint64_t x) { return ((x & 0x00ff00ff00ff00ffULL) << 8) | ((x & 0xff00ff00ff00ff00ULL) >> 8); }
inline uint64_t Swap16(uint64_t x) { return ((x & 0x0000ffff0000ffffULL) << 16) | ((x & 0xffff0000ffff0000ULL) >> 16); }
// With only two groups in the word, the swap is a rotation by 32 and needs no masks.
inline uint64_t Swap32(uint64_t x) { return (x << 32) | (x >> 32); }

// The two JH S-boxes, bit-sliced; each bit of cc picks S0 (0) or S1 (1) for its element.
#define JH_SBOX(m0, m1, m2, m3, cc)    \
    do {                               \
        uint64_t t0_;                  \
        m3 = ~m3;                      \
        m0 ^= ~m2 & (cc);              \
        t0_ = (cc) ^ (m0 & m1);        \
        m0 ^= m2 & m3;                 \
        m3 ^= ~m1 & m2;                \
        m1 ^= m0 & m2;                 \
        m2 ^= m0 & ~m3;                \
        m0 ^= m1 | m3;                 \
        m3 ^= m1 & m2;                 \
        m1 ^= t0_ & m0;                \
        m2 ^= t0_;                     \
    } while (0)

// The linear layer L on element pairs (m0..m3 the even element, m4..m7 the odd one).
#define JH_LINEAR(m0, m1, m2, m3, m4, m5, m6, m7) \
    do {                                          \
        m4 ^= m1;                                 \
        m5 ^= m2;                                 \
        m6 ^= m0 ^ m3;                            \
        m7 ^= m0;                                 \
        m0 ^= m5;                                 \
        m1 ^= m6;                                 \
        m2 ^= m4 ^ m7;                            \
        m3 ^= m4;                                 \
    } while (0)

// Here i is the half of the 128-bit words to work on. It is pasted into the variable names, so it
// must be a literal 0 or 1. The same i picks the constants: row entries 0 and 1 for the even
// elements, 2 and 3 for the odd ones.
#define JH_SBOX_LINEAR(r, i)                                                            \
    do {                                                                                \
        JH_SBOX(x0##i, x2##i, x4##i, x6##i, JH_ROUND_CONSTANTS[r][i]);                  \
        JH_SBOX(x1##i, x3##i, x5##i, x7##i, JH_ROUND_CONSTANTS[r][2 + i]);              \
        JH_LINEAR(x0##i, x2##i, x4##i, x6##i, x1##i, x3##i, x5##i, x7##i);              \
    } while (0)

// Only the odd words move; the even ones stay where they are. The swap stands in for JH's full
// permutation of the elements, which is why the layout differs from round to round and the swap
// width must match the round number modulo 7.
#define JH_ROUND_SWAP(r, swap)                                                          \
    do {                                                                                \
        JH_SBOX_LINEAR(r, 0);                                                           \
        JH_SBOX_LINEAR(r, 1);                                                           \
        x10 = swap(x10); x30 = swap(x30); x50 = swap(x50); x70 = swap(x70);             \
        x11 = swap(x11); x31 = swap(x31); x51 = swap(x51); x71 = swap(x71);             \
    } while (0)

// Seven rounds, one for each swap width; the seventh swaps the 64-bit halves.
#define JH_SEVEN_ROUNDS(r)                                                              \
    do {                                                                                \
        JH_ROUND_SWAP((r) + 0, Swap1);                                                  \
        JH_ROUND_SWAP((r) + 1, Swap2);                                                  \
        JH_ROUND_SWAP((r) + 2, Swap4);                                                  \
        JH_ROUND_SWAP((r) + 3, Swap8);                                                  \
        JH_ROUND_SWAP((r) + 4, Swap16);                                                 \
        JH_ROUND_SWAP((r) + 5, Swap32);                                                 \
        JH_SBOX_LINEAR((r) + 6, 0);                                                     \
        JH_SBOX_LINEAR((r) + 6, 1);                                                     \
        uint64_t t_;                                                                    \
        t_ = x10; x10 = x11; x11 = t_;                                                  \
        t_ = x30; x30 = x31; x31 = t_;                                                  \
        t_ = x50; x50 = x51; x51 = t_;                                                  \
        t_ = x70; x70 = x71; x71 = t_;                                                  \
    } while (0)

/** Compresses blocks: H ^= M (first half), E8, H ^= M (second half), per block. */
void CompressBlocksPortable(uint64_t st[16], const unsigned char* data, size_t nBlocks)
{
    // The first digit of a name is the 128-bit word and the second its half, so x31 is the second
    // half of x[3], held in st[7].
    uint64_t x00 = st[0], x01 = st[1], x10 = st[2], x11 = st[3];
    uint64_t x20 = st[4], x21 = st[5], x30 = st[6], x31 = st[7];
    uint64_t x40 = st[8], x41 = st[9], x50 = st[10], x51 = st[11];
    uint64_t x60 = st[12], x61 = st[13], x70 = st[14], x71 = st[15];

    for (; nBlocks; --nBlocks, data += 64) {
        // The block is kept in m because it is needed twice, before and after E8.
        uint64_t m[8];
        for (int i = 0; i < 8; ++i)
            m[i] = ReadLE64(data + 8 * i);
        x00 ^= m[0]; x01 ^= m[1]; x10 ^= m[2]; x11 ^= m[3];
        x20 ^= m[4]; x21 ^= m[5]; x30 ^= m[6]; x31 ^= m[7];

        // Each argument is the first round of its group, so the six groups cover rounds 0 to 41.
        // The swap widths 1 to 64 run through once per group, and the layout is back to its
        // starting order after each, so the state can be used as it stands after the last.
        JH_SEVEN_ROUNDS(0);
        JH_SEVEN_ROUNDS(7);
        JH_SEVEN_ROUNDS(14);
        JH_SEVEN_ROUNDS(21);
        JH_SEVEN_ROUNDS(28);
        JH_SEVEN_ROUNDS(35);

        // The same eight message words now go into the other half of the state, which the first
        // XOR left alone.
        x40 ^= m[0]; x41 ^= m[1]; x50 ^= m[2]; x51 ^= m[3];
        x60 ^= m[4]; x61 ^= m[5]; x70 ^= m[6]; x71 ^= m[7];
    }

    // The state goes back to memory once, after the last block; with nBlocks 0 it is written back
    // unchanged.
    st[0] = x00; st[1] = x01; st[2] = x10; st[3] = x11;
    st[4] = x20; st[5] = x21; st[6] = x30; st[7] = x31;
    st[8] = x40; st[9] = x41; st[10] = x50; st[11] = x51;
    st[12] = x60; st[13] = x61; st[14] = x70; st[15] = x71;
}

#undef JH_SEVEN_ROUNDS
#undef JH_ROUND_SWAP
#undef JH_SBOX_LINEAR
#undef JH_LINEAR
#undef JH_SBOX

// The same E8 on pairs of words: a word and its other half (x00 and x01 above) share one
// 128-bit vector, so every step works on both halves at once (SSE2 on x86-64, where the
// compiler's vector extensions need no run-time check).
typedef uint64_t JhPair __attribute__((vector_size(16)));

// The first argument becomes element 0, so a pair built from st[2 * i] and st[2 * i + 1] keeps the
// order of the state words.
inline JhPair Pair(uint64_t lo, uint64_t hi) { return JhPair{lo, hi}; }
inline JhPair Splat(uint64_t x) { return JhPair{x, x}; }

// lowMask selects the lower group of each neighbouring pair and its complement the upper one, so
// it must fit n: groups of n set bits, starting at bit 0. With n = 4 and mask 0x0f in every byte,
// the byte 0xab becomes 0xb0 | 0x0a = 0xba.
template <int n, uint64_t lowMask>
inline JhPair SwapGroups(JhPair x)
{
    return ((x & Splat(lowMask)) << n) | ((x & Splat(~lowMask)) >> n);
}
// The shifts act on each 64-bit element separately, so this swaps the 32-bit halves within both
// elements and nothing crosses between them.
inline JhPair SwapWords(JhPair x) { return (x << 32) | (x >> 32); }
// Exchanges the two 64-bit elements, the vector counterpart of trading x10 with x11 in the
// portable form.
inline JhPair SwapHalves(JhPair x) { return __builtin_shufflevector(x, x, 1, 0); }

// Runs 128 S-boxes at once: bit k of m0 to m3 together forms one 4-bit element, with m0 as its top
// bit, and bit k of cc chooses the box. For an element 0, the steps give 1, 0, 0, 1 (9) when the
// cc bit is 0, and 0, 0, 1, 1 (3) when it is 1. The steps work in place and read earlier results,
// so their order is part of the function. It must stay equal to JH_SBOX, or the self-test rejects
// the vector form.
inline void SboxPair(JhPair& m0, JhPair& m1, JhPair& m2, JhPair& m3, JhPair cc)
{
    m3 = ~m3;
    m0 ^= ~m2 & cc;
    // Taken at this point because m0 and m1 both change below, while the last two steps still need
    // this value.
    const JhPair t0 = cc ^ (m0 & m1);
    m0 ^= m2 & m3;
    m3 ^= ~m1 & m2;
    m1 ^= m0 & m2;
    m2 ^= m0 & ~m3;
    m0 ^= m1 | m3;
    m3 ^= m1 & m2;
    m1 ^= t0 & m0;
    m2 ^= t0;
}

// Mixes each even element (m0 to m3) with its odd partner (m4 to m7) in place. The odd words are
// updated first, from the even words as they came in. For an even element 1, 0, 0, 0 and an odd
// element 0, the odd one becomes 0, 0, 1, 1 and the even one 1, 1, 1, 0.
inline void LinearPair(JhPair& m0, JhPair& m1, JhPair& m2, JhPair& m3, JhPair& m4, JhPair& m5, JhPair& m6, JhPair& m7)
{
    m4 ^= m1;
    m5 ^= m2;
    m6 ^= m0 ^ m3;
    m7 ^= m0;
    // From here on the even words take in the odd words as just updated, so these four steps can't
    // move above the previous four.
    m0 ^= m5;
    m1 ^= m6;
    m2 ^= m4 ^ m7;
    m3 ^= m4;
}

// One round on the whole state: S-boxes, linear layer, then the swap for this round. The swap is a
// template argument, so each width gets its own instantiation with a direct call. The caller must
// pair r with the right width, as nothing here checks it.
template <JhPair (*Swap)(JhPair)>
inline void RoundPair(JhPair x[8], int r)
{
    SboxPair(x[0], x[2], x[4], x[6], Pair(JH_ROUND_CONSTANTS[r][0], JH_ROUND_CONSTANTS[r][1]));
    SboxPair(x[1], x[3], x[5], x[7], Pair(JH_ROUND_CONSTANTS[r][2], JH_ROUND_CONSTANTS[r][3]));
    LinearPair(x[0], x[2], x[4], x[6], x[1], x[3], x[5], x[7]);
    x[1] = Swap(x[1]);
    x[3] = Swap(x[3]);
    x[5] = Swap(x[5]);
    x[7] = Swap(x[7]);
}

// Does the same work as the portable form, with x[i] holding words 2i and 2i + 1 of the state. The
// results must match bit for bit, since either form may serve a context.
void CompressBlocksVector(uint64_t st[16], const unsigned char* data, size_t nBlocks)
{
    JhPair x[8];
    for (int i = 0; i < 8; ++i) x[i] = Pair(st[2 * i], st[2 * i + 1]);
    for (; nBlocks; --nBlocks, data += 64) {
        JhPair m[4];
        // Bytes 0 to 15 of the block form m[0], with bytes 0 to 7 in its element 0, just as the
        // state words were paired above.
        for (int i = 0; i < 4; ++i) m[i] = Pair(ReadLE64(data + 16 * i), ReadLE64(data + 16 * i + 8));
        for (int i = 0; i < 4; ++i) x[i] ^= m[i];
        // r takes the values 0, 7, 14, 21, 28 and 35, so the last call in the body reaches r + 6 =
        // 41, the final row of the constants.
        for (int r = 0; r < 42; r += 7) {
            RoundPair<SwapGroups<1, 0x5555555555555555ULL>>(x, r);
            RoundPair<SwapGroups<2, 0x3333333333333333ULL>>(x, r + 1);
            RoundPair<SwapGroups<4, 0x0f0f0f0f0f0f0f0fULL>>(x, r + 2);
            RoundPair<SwapGroups<8, 0x00ff00ff00ff00ffULL>>(x, r + 3);
            RoundPair<SwapGroups<16, 0x0000ffff0000ffffULL>>(x, r + 4);
            RoundPair<SwapWords>(x, r + 5);
            RoundPair<SwapHalves>(x, r + 6);
        }
        for (int i = 0; i < 4; ++i) x[4 + i] ^= m[i];
    }
    // Splits each vector back into its two words in the order they were loaded, so the stored
    // state has one format whichever form ran.
    for (int i = 0; i < 8; ++i) {
        st[2 * i] = x[i][0];
        st[2 * i + 1] = x[i][1];
    }
}

// Contexts keep pointers to these objects, so they must live as long as the program. Their
// initialisers are constant expressions, so they are ready before any global that is set up at run
// time.
const Jh512Implementation PORTABLE{"portable", CompressBlocksPortable};
const Jh512Implementation VECTOR{"vector", CompressBlocksVector};

/** The candidate agrees with the portable form on a state carried over three blocks. */
bool SelfTest(const Jh512Implementation& impl)
{
    unsigned char data[3 * 64];
    // The values run 5, 18, 31 and so on modulo 256. As 13 is odd, no value repeats within the 192
    // bytes, so a form that read a word from the wrong place would see different data.
    for (size_t i = 0; i < sizeof(data); ++i) data[i] = static_cast<unsigned char>(i * 13 + 5);
    uint64_t a[16], b[16];
    std::memcpy(a, JH512_IV, sizeof(a));
    std::memcpy(b, JH512_IV, sizeof(b));
    // Three blocks in one call also exercise the step from one block to the next inside the
    // compression loop, which a single block would not.
    PORTABLE.compress(a, data, 3);
    impl.compress(b, data, 3);
    return std::memcmp(a, b, sizeof(a)) == 0;
}

} // namespace

// The portable form stays first because it is the reference that the others are measured against.
// The vector holds copies, not the constants themselves.
std::vector<Jh512Implementation> Jh512AvailableImplementations()
{
    return {PORTABLE, VECTOR};
}

// The reference binds to one of the two constants directly, without a copy, so its address stays
// valid for every context. If several threads get here first together, the language still runs the
// self-test only once and makes the others wait.
const Jh512Implementation& Jh512Selected()
{
    // Process-wide, built on first use and constant afterwards; owned by this file.
    static const Jh512Implementation& selected = SelfTest(VECTOR) ? VECTOR : PORTABLE;
    return selected;
}

// Stores the address of impl, not a copy, so impl must outlive every use of the context. A caller
// that passes an element of the vector from Jh512AvailableImplementations must keep that vector
// alive and unchanged meanwhile.
void Jh512InitWith(Jh512Context& ctx, const Jh512Implementation& impl)
{
    std::memcpy(ctx.state, JH512_IV, sizeof(ctx.state));
    // With the count at 0, old bytes in the buffer are never read, so the buffer itself needs no
    // clearing.
    ctx.nBuffered = 0;
    ctx.nBlocks = 0;
    ctx.impl = &impl;
}

void Jh512Init(Jh512Context& ctx)
{
    Jh512InitWith(ctx, Jh512Selected());
}

// Takes input in pieces of any size; the digest depends only on the bytes, not on how they were
// split. With 10 bytes waiting and 200 new ones, 54 complete the buffered block, 128 are
// compressed in place as two blocks and 18 are left in the buffer.
void Jh512Update(Jh512Context& ctx, const unsigned char* data, size_t len)
{
    // nBuffered is at most 63, so the subtraction gives 1 to 64 and can't wrap. The comparison is
    // strict so that input which exactly fills the block goes on to be compressed: with 60 bytes
    // waiting, 3 more are only stored, but 4 are not.
    if (len < 64 - ctx.nBuffered) {
        // The test keeps a null data pointer with length 0 away from memcpy, which does not allow
        // one.
        if (len) std::memcpy(ctx.buffer + ctx.nBuffered, data, len);
        ctx.nBuffered += len;
        return;
    }
    if (ctx.nBuffered) {
        const size_t fill = 64 - ctx.nBuffered;
        std::memcpy(ctx.buffer + ctx.nBuffered, data, fill);
        ctx.impl->compress(ctx.state, ctx.buffer, 1);
        ++ctx.nBlocks;
        data += fill;
        len -= fill;
    }
    // A full block is compressed at once, so a message of whole blocks leaves the buffer empty.
    const size_t nWhole = len / 64;
    // These blocks are read straight from the caller's memory, without passing through the buffer.
    if (nWhole) {
        ctx.impl->compress(ctx.state, data, nWhole);
        ctx.nBlocks += nWhole;
        data += nWhole * 64;
        len -= nWhole * 64;
    }
    if (len) std::memcpy(ctx.buffer, data, len);
    // An assignment, not an addition: if a waiting block was completed above, nBuffered still
    // holds the old count until here.
    ctx.nBuffered = len;
}

void Jh512Close(Jh512Context& ctx, unsigned char out[64])
{
    // 0x80, zeros, then the bit length as a 128-bit big-endian number: one block for a
    // message of whole blocks, otherwise the rest of this block and one more.
    unsigned char pad[128] = {0};
    // The count is saved first, and both length fields are written before the padding goes in,
    // because Update changes nBuffered and nBlocks.
    const size_t n = ctx.nBuffered;
    // With n = 10 the padding is 118 bytes, 128 in all. With n = 63 it is 65 bytes: one ends the
    // current block and 64 make the next. The smallest padding is 64 bytes, so the 0x80 byte can't
    // run into the 16-byte length.
    const size_t nPad = n == 0 ? 64 : 128 - n;
    pad[0] = 0x80;
    // The bit length is nBlocks * 512 + n * 8. The shift by 9 below drops the top 9 bits of
    // nBlocks, and this line puts them in the high half.
    WriteBE64(pad + nPad - 16, ctx.nBlocks >> 55);
    // Three blocks and 10 bytes give 1536 + 80 = 1616 bits. The sum can't carry into the high
    // half, because the shifted count has nine zero bits at the bottom and n * 8 is at most 504.
    WriteBE64(pad + nPad - 8, (ctx.nBlocks << 9) + ((uint64_t)n << 3));
    // n + nPad is a multiple of 64, so this compresses everything and leaves the state final.
    Jh512Update(ctx, pad, nPad);

    // The digest is the second half of the 1024-bit state, words 8 to 15.
    for (int i = 0; i < 8; ++i)
        WriteLE64(out + 8 * i, ctx.state[8 + i]);
    Jh512InitWith(ctx, *ctx.impl);
}
