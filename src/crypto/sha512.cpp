/*
 * Computes SHA-512 over a message that arrives in pieces. Write hands the input, together with buf
 * and bytes, to WriteThroughBlockBuffer, whose callback runs Transform to fold a 128-byte block
 * into the eight words of s. Finalize sends the padding and the message length down the same path
 * and then writes s out big-endian, so the state it leaves behind includes the padding. The
 * constructor and Reset both start a message by loading the initial words and zeroing the byte
 * count.
 */
#include "crypto/sha512.h"

#include "crypto/blockbuffer.h"

#include "crypto/byteorder.h"

#include <cstring>

namespace {

constexpr uint64_t K[80] = {
    0x428a2f98d728ae22ULL, 0x7137449123ef65cdULL, 0xb5c0fbcfec4d3b2fULL, 0xe9b5dba58189dbbcULL,
    0x3956c25bf348b538ULL, 0x59f111f1b605d019ULL, 0x923f82a4af194f9bULL, 0xab1c5ed5da6d8118ULL,
    0xd807aa98a3030242ULL, 0x12835b0145706fbeULL, 0x243185be4ee4b28cULL, 0x550c7dc3d5ffb4e2ULL,
    0x72be5d74f27b896fULL, 0x80deb1fe3b1696b1ULL, 0x9bdc06a725c71235ULL, 0xc19bf174cf692694ULL,
    0xe49b69c19ef14ad2ULL, 0xefbe4786384f25e3ULL, 0x0fc19dc68b8cd5b5ULL, 0x240ca1cc77ac9c65ULL,
    0x2de92c6f592b0275ULL, 0x4a7484aa6ea6e483ULL, 0x5cb0a9dcbd41fbd4ULL, 0x76f988da831153b5ULL,
    0x983e5152ee66dfabULL, 0xa831c66d2db43210ULL, 0xb00327c898fb213fULL, 0xbf597fc7beef0ee4ULL,
    0xc6e00bf33da88fc2ULL, 0xd5a79147930aa725ULL, 0x06ca6351e003826fULL, 0x142929670a0e6e70ULL,
    0x27b70a8546d22ffcULL, 0x2e1b21385c26c926ULL, 0x4d2c6dfc5ac42aedULL, 0x53380d139d95b3dfULL,
    0x650a73548baf63deULL, 0x766a0abb3c77b2a8ULL, 0x81c2c92e47edaee6ULL, 0x92722c851482353bULL,
    0xa2bfe8a14cf10364ULL, 0xa81a664bbc423001ULL, 0xc24b8b70d0f89791ULL, 0xc76c51a30654be30ULL,
    0xd192e819d6ef5218ULL, 0xd69906245565a910ULL, 0xf40e35855771202aULL, 0x106aa07032bbd1b8ULL,
    0x19a4c116b8d2d0c8ULL, 0x1e376c085141ab53ULL, 0x2748774cdf8eeb99ULL, 0x34b0bcb5e19b48a8ULL,
    0x391c0cb3c5c95a63ULL, 0x4ed8aa4ae3418acbULL, 0x5b9cca4f7763e373ULL, 0x682e6ff3d6b2b8a3ULL,
    0x748f82ee5defb2fcULL, 0x78a5636f43172f60ULL, 0x84c87814a1f0ab72ULL, 0x8cc702081a6439ecULL,
    0x90befffa23631e28ULL, 0xa4506cebde82bde9ULL, 0xbef9a3f7b2c67915ULL, 0xc67178f2e372532bULL,
    0xca273eceea26619cULL, 0xd186b8c721c0c207ULL, 0xeada7dd6cde0eb1eULL, 0xf57d4f7fee6ed178ULL,
    0x06f067aa72176fbaULL, 0x0a637dc5a2c898a6ULL, 0x113f9804bef90daeULL, 0x1b710b35131c471bULL,
    0x28db77f523047d84ULL, 0x32caab7b40c72493ULL, 0x3c9ebe0a15c9bebcULL, 0x431d67c49c100d4cULL,
    0x4cc5d4becb3e42b6ULL, 0x597f299cfc657e2aULL, 0x5fcb6fab3ad6faecULL, 0x6c44198c4a475817ULL};

// n must lie in 1..63, since a shift by 64 is undefined; the callers below use constants from 1 to
// 61.
inline uint64_t Rotr(uint64_t x, int n) { return (x >> n) | (x << (64 - n)); }
// Takes the bit of y where x is 1 and the bit of z where x is 0: x = 1100, y = 1010, z = 0110
// gives 1010.
inline uint64_t Ch(uint64_t x, uint64_t y, uint64_t z) { return z ^ (x & (y ^ z)); }
// Each result bit is the value that at least two inputs share: 1100, 1010 and 0110 give 1110.
inline uint64_t Maj(uint64_t x, uint64_t y, uint64_t z) { return (x & y) | (z & (x | y)); }
inline uint64_t Sigma0(uint64_t x) { return Rotr(x, 28) ^ Rotr(x, 34) ^ Rotr(x, 39); }
inline uint64_t Sigma1(uint64_t x) { return Rotr(x, 14) ^ Rotr(x, 18) ^ Rotr(x, 41); }
inline uint64_t sigma0(uint64_t x) { return Rotr(x, 1) ^ Rotr(x, 8) ^ (x >> 7); }
inline uint64_t sigma1(uint64_t x) { return Rotr(x, 19) ^ Rotr(x, 61) ^ (x >> 6); }

void Initialize(uint64_t* s)
{
    s[0] = 0x6a09e667f3bcc908ULL;
    s[1] = 0xbb67ae8584caa73bULL;
    s[2] = 0x3c6ef372fe94f82bULL;
    s[3] = 0xa54ff53a5f1d36f1ULL;
    s[4] = 0x510e527fade682d1ULL;
    s[5] = 0x9b05688c2b3e6c1fULL;
    s[6] = 0x1f83d9abfb41bd6bULL;
    s[7] = 0x5be0cd19137e2179ULL;
}

// One round; the caller rotates the roles of a..h instead of moving the values.
#define SHA512_ROUND(a, b, c, d, e, f, g, h, kw)                \
    do {                                                        \
        uint64_t t1 = h + Sigma1(e) + Ch(e, f, g) + (kw);       \
        uint64_t t2 = Sigma0(a) + Maj(a, b, c);                 \
        d += t1;                                                \
        h = t1 + t2;                                            \
    } while (0)

/** Compresses one 128-byte block into the state. */
void Transform(uint64_t* s, const unsigned char* chunk)
{
    uint64_t a = s[0], b = s[1], c = s[2], d = s[3], e = s[4], f = s[5], g = s[6], h = s[7];
    // A ring of the last 16 schedule words instead of all 80: word t lives in slot t & 15 and
    // replaces word t - 16.
    uint64_t w[16];
    for (int i = 0; i < 16; ++i) w[i] = ReadBE64(chunk + 8 * i);

    // Fully unrolled, every schedule index is a constant and the window stays in registers.
#pragma GCC unroll 10
    for (int i = 0; i < 80; i += 8) {
        if (i >= 16) {
#pragma GCC unroll 8
            // Advances eight words before the eight rounds that use them. The order of j matters:
            // from j = 2 on, word t - 2 is one made earlier in this same loop.
            for (int j = 0; j < 8; ++j) {
                int t = i + j;
                // The slot still holds word t - 16, hence the +=. Modulo 16 the offsets 14, 9 and
                // 1 mean t - 2, t - 7 and t - 15; for t = 16, slot 0 is updated from slots 14, 9
                // and 1.
                w[t & 15] += sigma1(w[(t + 14) & 15]) + w[(t + 9) & 15] + sigma0(w[(t + 1) & 15]);
            }
        }
        // Each line shifts the argument names by one place. After eight rounds every variable is
        // back in its first role, which is why the loop advances by 8.
        SHA512_ROUND(a, b, c, d, e, f, g, h, K[i + 0] + w[(i + 0) & 15]);
        SHA512_ROUND(h, a, b, c, d, e, f, g, K[i + 1] + w[(i + 1) & 15]);
        SHA512_ROUND(g, h, a, b, c, d, e, f, K[i + 2] + w[(i + 2) & 15]);
        SHA512_ROUND(f, g, h, a, b, c, d, e, K[i + 3] + w[(i + 3) & 15]);
        SHA512_ROUND(e, f, g, h, a, b, c, d, K[i + 4] + w[(i + 4) & 15]);
        SHA512_ROUND(d, e, f, g, h, a, b, c, K[i + 5] + w[(i + 5) & 15]);
        SHA512_ROUND(c, d, e, f, g, h, a, b, K[i + 6] + w[(i + 6) & 15]);
        SHA512_ROUND(b, c, d, e, f, g, h, a, K[i + 7] + w[(i + 7) & 15]);
    }

    // Adding the input state back keeps the compression from being run backwards from its result.
    s[0] += a;
    s[1] += b;
    s[2] += c;
    s[3] += d;
    s[4] += e;
    s[5] += f;
    s[6] += g;
    s[7] += h;
}

#undef SHA512_ROUND

} // namespace

CSHA512::CSHA512() : bytes(0)
{
    Initialize(s);
}

CSHA512& CSHA512::Write(const unsigned char* data, size_t len)
{
    WriteThroughBlockBuffer(buf, bytes, data, len, [this](const unsigned char* block) { Transform(s, block); });
    return *this;
}

void CSHA512::Finalize(unsigned char hash[OUTPUT_SIZE])
{
    static const unsigned char pad[128] = {0x80};
    // The 128-bit length field: the high half is always zero here.
    unsigned char sizedesc[16] = {0};
    // The length is in bits, so 3 bytes store 24. It is taken before the padding goes through
    // Write, because it must cover the message alone.
    WriteBE64(sizedesc + 8, bytes << 3);
    // Pads with 0x80 and zeros until 16 bytes remain in a block, always at least one byte. With 0
    // bytes in the last block it writes 112; with 111 it writes 1; with 112 the length no longer
    // fits, so it writes 128 and ends in the next block.
    Write(pad, 1 + ((239 - (bytes % 128)) % 128));
    Write(sizedesc, 16);
    for (int i = 0; i < 8; ++i) WriteBE64(hash + 8 * i, s[i]);
}

CSHA512& CSHA512::Reset()
{
    // buf keeps its old contents; only the count and the state words start afresh.
    bytes = 0;
    Initialize(s);
    return *this;
}
