#include "crypto/groestl512.h"

#include "crypto/byteorder.h"
#include "crypto/cpufeatures.h"
#include "crypto/groestl512_impl.h"

#include <cstring>

namespace {

// --- Tables, built at compile time from the AES S-box and the MixBytes circulant ---------

constexpr uint8_t GfMul2(uint8_t x) { return (uint8_t)((x << 1) ^ ((x & 0x80) ? 0x1b : 0)); }

constexpr uint8_t GfMul(uint8_t a, uint8_t b)
{
    uint8_t r = 0;
    while (b) {
        if (b & 1) r ^= a;
        a = GfMul2(a);
        b >>= 1;
    }
    return r;
}

constexpr uint8_t GfInverse(uint8_t x)
{
    if (x == 0) return 0;
    // x^254 = x^-1 in GF(2^8).
    uint8_t r = 1, base = x;
    for (int e = 254; e; e >>= 1) {
        if (e & 1) r = GfMul(r, base);
        base = GfMul(base, base);
    }
    return r;
}

constexpr uint8_t Rotl8(uint8_t x, int n) { return (uint8_t)((x << n) | (x >> (8 - n))); }

constexpr uint8_t AesSbox(uint8_t x)
{
    const uint8_t b = GfInverse(x);
    return (uint8_t)(b ^ Rotl8(b, 1) ^ Rotl8(b, 2) ^ Rotl8(b, 3) ^ Rotl8(b, 4) ^ 0x63);
}

struct GroestlTables {
    uint64_t t[8][256];
};

/**
 * t[i][x] is the MixBytes column contributed by S(x) sitting in row i: row r of the
 * result (byte r of the word) is B[r][i] * S(x), with B = circ(02 02 03 04 05 03 05 07).
 * Each t[i] is t[0] rotated left by i bytes.
 */
constexpr GroestlTables MakeTables()
{
    GroestlTables tab{};
    const uint8_t circ[8] = {2, 2, 3, 4, 5, 3, 5, 7};
    for (int x = 0; x < 256; ++x) {
        const uint8_t s = AesSbox((uint8_t)x);
        for (int i = 0; i < 8; ++i) {
            uint64_t w = 0;
            for (int r = 0; r < 8; ++r)
                w |= (uint64_t)GfMul(s, circ[(i - r + 8) % 8]) << (8 * r);
            tab.t[i][x] = w;
        }
    }
    return tab;
}

constexpr GroestlTables TABLES = MakeTables();
static_assert(AesSbox(0x00) == 0x63 && AesSbox(0x01) == 0x7c && AesSbox(0x53) == 0xed, "AES S-box");

inline uint64_t T(int row, uint64_t col) { return TABLES.t[row][(col >> (8 * row)) & 0xff]; }

// New column j of the state: ShiftBytes (row i takes column j + shift[i]), SubBytes and
// MixBytes at once, one table lookup per row.
#define GROESTL_COLUMN(a, j, s0, s1, s2, s3, s4, s5, s6, s7)                                   \
    (T(0, a[((j) + (s0)) & 15]) ^ T(1, a[((j) + (s1)) & 15]) ^ T(2, a[((j) + (s2)) & 15]) ^   \
     T(3, a[((j) + (s3)) & 15]) ^ T(4, a[((j) + (s4)) & 15]) ^ T(5, a[((j) + (s5)) & 15]) ^   \
     T(6, a[((j) + (s6)) & 15]) ^ T(7, a[((j) + (s7)) & 15]))

/** P1024: 14 rounds; round constant (j << 4) ^ r on row 0 of every column j. */
void PermutationP(uint64_t x[16])
{
    uint64_t a[16], b[16];
    std::memcpy(a, x, sizeof(a));
    for (uint64_t r = 0; r < 14; ++r) {
#pragma GCC unroll 16
        for (int j = 0; j < 16; ++j)
            a[j] ^= ((uint64_t)j << 4) ^ r;
#pragma GCC unroll 16
        for (int j = 0; j < 16; ++j)
            b[j] = GROESTL_COLUMN(a, j, 0, 1, 2, 3, 4, 5, 6, 11);
        std::memcpy(a, b, sizeof(a));
    }
    std::memcpy(x, a, sizeof(a));
}

/** Q1024: 14 rounds; every byte complemented, row 7 of column j also XORed with (j << 4) ^ r. */
void PermutationQ(uint64_t x[16])
{
    uint64_t a[16], b[16];
    std::memcpy(a, x, sizeof(a));
    for (uint64_t r = 0; r < 14; ++r) {
#pragma GCC unroll 16
        for (int j = 0; j < 16; ++j)
            a[j] ^= ~((((uint64_t)j << 4) ^ r) << 56);
#pragma GCC unroll 16
        for (int j = 0; j < 16; ++j)
            b[j] = GROESTL_COLUMN(a, j, 1, 3, 5, 11, 0, 2, 4, 6);
        std::memcpy(a, b, sizeof(a));
    }
    std::memcpy(x, a, sizeof(a));
}

#undef GROESTL_COLUMN

/** H = P(H xor M) xor Q(M) xor H. */
void CompressPortable(uint64_t h[16], const unsigned char* blocks, size_t nBlocks)
{
    for (; nBlocks; --nBlocks, blocks += 128) {
        uint64_t p[16], q[16];
        for (int j = 0; j < 16; ++j) {
            q[j] = ReadLE64(blocks + 8 * j);
            p[j] = h[j] ^ q[j];
        }
        PermutationP(p);
        PermutationQ(q);
        for (int j = 0; j < 16; ++j)
            h[j] ^= p[j] ^ q[j];
    }
}

/** Output transformation: P(H) xor H, keep the last 64 bytes. */
void OutputPortable(const uint64_t h[16], unsigned char out[64])
{
    uint64_t p[16];
    std::memcpy(p, h, sizeof(p));
    PermutationP(p);
    for (int j = 8; j < 16; ++j)
        WriteLE64(out + 8 * (j - 8), p[j] ^ h[j]);
}

const Groestl512Implementation PORTABLE{"portable", CompressPortable, OutputPortable};
#if defined(ZELQ_GROESTL_AESNI)
const Groestl512Implementation AESNI{"aesni", groestl_detail::CompressAesNi, groestl_detail::OutputAesNi};
#endif

/** The candidate agrees with the tables on a state carried over two blocks and on the output. */
bool SelfTest(const Groestl512Implementation& impl)
{
    unsigned char data[2 * 128];
    for (size_t i = 0; i < sizeof(data); ++i) data[i] = static_cast<unsigned char>(i * 11 + 1);
    uint64_t a[16], b[16];
    for (int j = 0; j < 16; ++j) a[j] = b[j] = 0x0123456789abcdefULL * (j + 1);
    PORTABLE.compress(a, data, 2);
    impl.compress(b, data, 2);
    unsigned char outA[64], outB[64];
    PORTABLE.output(a, outA);
    impl.output(b, outB);
    return std::memcmp(a, b, sizeof(a)) == 0 && std::memcmp(outA, outB, sizeof(outA)) == 0;
}

const Groestl512Implementation& Select()
{
#if defined(ZELQ_GROESTL_AESNI)
    const CpuFeatures cpu = DetectCpuFeatures();
    if (cpu.aes && cpu.ssse3 && SelfTest(AESNI)) return AESNI;
#endif
    return PORTABLE;
}

} // namespace

std::vector<Groestl512Implementation> Groestl512AvailableImplementations()
{
    std::vector<Groestl512Implementation> v{PORTABLE};
#if defined(ZELQ_GROESTL_AESNI)
    const CpuFeatures cpu = DetectCpuFeatures();
    if (cpu.aes && cpu.ssse3) v.push_back(AESNI);
#endif
    return v;
}

const Groestl512Implementation& Groestl512Selected()
{
    // Process-wide, built on first use and constant afterwards; owned by this file.
    static const Groestl512Implementation& selected = Select();
    return selected;
}

void Groestl512InitWith(Groestl512Context& ctx, const Groestl512Implementation& impl)
{
    std::memset(ctx.state, 0, sizeof(ctx.state));
    // The output length 512 as a big-endian 16-bit number in the last two state bytes.
    ctx.state[15] = (uint64_t)0x02 << 48;
    ctx.nBuffered = 0;
    ctx.nBlocks = 0;
    ctx.impl = &impl;
}

void Groestl512Init(Groestl512Context& ctx)
{
    Groestl512InitWith(ctx, Groestl512Selected());
}

void Groestl512Update(Groestl512Context& ctx, const unsigned char* data, size_t len)
{
    if (len < 128 - ctx.nBuffered) {
        if (len) std::memcpy(ctx.buffer + ctx.nBuffered, data, len);
        ctx.nBuffered += len;
        return;
    }
    if (ctx.nBuffered) {
        const size_t fill = 128 - ctx.nBuffered;
        std::memcpy(ctx.buffer + ctx.nBuffered, data, fill);
        ctx.impl->compress(ctx.state, ctx.buffer, 1);
        ++ctx.nBlocks;
        data += fill;
        len -= fill;
    }
    const size_t nWhole = len / 128;
    if (nWhole) {
        ctx.impl->compress(ctx.state, data, nWhole);
        ctx.nBlocks += nWhole;
        data += 128 * nWhole;
        len -= 128 * nWhole;
    }
    if (len) std::memcpy(ctx.buffer, data, len);
    ctx.nBuffered = len;
}

void Groestl512Close(Groestl512Context& ctx, unsigned char out[64])
{
    const size_t n = ctx.nBuffered;
    std::memset(ctx.buffer + n, 0, 128 - n);
    ctx.buffer[n] = 0x80;
    if (n < 120) {
        WriteBE64(ctx.buffer + 120, ctx.nBlocks + 1);
        ctx.impl->compress(ctx.state, ctx.buffer, 1);
    } else {
        ctx.impl->compress(ctx.state, ctx.buffer, 1);
        std::memset(ctx.buffer, 0, 128);
        WriteBE64(ctx.buffer + 120, ctx.nBlocks + 2);
        ctx.impl->compress(ctx.state, ctx.buffer, 1);
    }
    ctx.impl->output(ctx.state, out);
    Groestl512InitWith(ctx, *ctx.impl);
}
