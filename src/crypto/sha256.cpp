/*
 * Computes SHA-256 over streams and double SHA-256 over batches of 64-byte inputs, through a table
 * of function pointers chosen for the CPU. The first use of SHA256Selected runs Select, which
 * tries the accelerated candidates against the portable code and keeps the first that agrees.
 * CSHA256 copies the chosen transform and drives it from Write and Finalize, while SHA256D64 calls
 * the batch function directly. Every implementation must give identical results, since the choice
 * varies between machines.
 */
#include "crypto/sha256.h"

#include "crypto/blockbuffer.h"
#include "crypto/byteorder.h"
#include "crypto/cpufeatures.h"
#include "crypto/sha256_impl.h"

#include <cstring>

namespace sha256_detail {

const uint32_t K[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

const uint32_t IV[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

// The second block of a message of exactly 64 bytes: the 0x80 marker, zeros, and the bit length
// 512, whose big-endian bytes end in 2, 0. It is the same for all such messages, so the batch code
// need not build it.
alignas(16) const unsigned char PAD64[64] = {0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                             0,    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                             0,    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                             0,    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0};

} // namespace sha256_detail

namespace {

using sha256_detail::IV;
using sha256_detail::K;
using sha256_detail::PAD64;

inline uint32_t Rotr(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }
// Takes the bits of y where x is set and those of z elsewhere, with no complement needed.
inline uint32_t Ch(uint32_t x, uint32_t y, uint32_t z) { return z ^ (x & (y ^ z)); }
// Each result bit is the majority of the three input bits.
inline uint32_t Maj(uint32_t x, uint32_t y, uint32_t z) { return (x & y) | (z & (x | y)); }
inline uint32_t Sigma0(uint32_t x) { return Rotr(x, 2) ^ Rotr(x, 13) ^ Rotr(x, 22); }
inline uint32_t Sigma1(uint32_t x) { return Rotr(x, 6) ^ Rotr(x, 11) ^ Rotr(x, 25); }
// The lower-case pair serves the message schedule and ends in a plain shift, unlike the upper-case
// pair used in the rounds, which only rotates.
inline uint32_t sigma0(uint32_t x) { return Rotr(x, 7) ^ Rotr(x, 18) ^ (x >> 3); }
inline uint32_t sigma1(uint32_t x) { return Rotr(x, 17) ^ Rotr(x, 19) ^ (x >> 10); }

// Copies all eight words, so s must point to at least 32 bytes.
void Initialize(uint32_t* s) { std::memcpy(s, IV, sizeof(IV)); }

/** One round, written so that the caller rotates the roles of a..h instead of moving values. */
inline void Round(uint32_t a, uint32_t b, uint32_t c, uint32_t& d, uint32_t e, uint32_t f, uint32_t g, uint32_t& h,
                  uint32_t kw)
{
    // The old h is consumed here, before it is overwritten below. Afterwards d holds the next
    // round's e and h the next round's a.
    uint32_t t1 = h + Sigma1(e) + Ch(e, f, g) + kw;
    uint32_t t2 = Sigma0(a) + Maj(a, b, c);
    d += t1;
    h = t1 + t2;
}

/** Compresses one 64-byte block into the state; unrolled so the schedule stays in registers. */
void TransformBlock(uint32_t* s, const unsigned char* chunk)
{
    uint32_t a = s[0], b = s[1], c = s[2], d = s[3], e = s[4], f = s[5], g = s[6], h = s[7];
    uint32_t w0, w1, w2, w3, w4, w5, w6, w7, w8, w9, w10, w11, w12, w13, w14, w15;

    // Each assignment inside the argument stores the message word for the schedule and passes it
    // to the round at once.
    Round(a, b, c, d, e, f, g, h, K[0] + (w0 = ReadBE32(chunk + 0)));
    // The arguments move one place to the right because h now holds the new a. After eight rounds
    // the names are back where they began.
    Round(h, a, b, c, d, e, f, g, K[1] + (w1 = ReadBE32(chunk + 4)));
    Round(g, h, a, b, c, d, e, f, K[2] + (w2 = ReadBE32(chunk + 8)));
    Round(f, g, h, a, b, c, d, e, K[3] + (w3 = ReadBE32(chunk + 12)));
    Round(e, f, g, h, a, b, c, d, K[4] + (w4 = ReadBE32(chunk + 16)));
    Round(d, e, f, g, h, a, b, c, K[5] + (w5 = ReadBE32(chunk + 20)));
    Round(c, d, e, f, g, h, a, b, K[6] + (w6 = ReadBE32(chunk + 24)));
    Round(b, c, d, e, f, g, h, a, K[7] + (w7 = ReadBE32(chunk + 28)));
    Round(a, b, c, d, e, f, g, h, K[8] + (w8 = ReadBE32(chunk + 32)));
    Round(h, a, b, c, d, e, f, g, K[9] + (w9 = ReadBE32(chunk + 36)));
    Round(g, h, a, b, c, d, e, f, K[10] + (w10 = ReadBE32(chunk + 40)));
    Round(f, g, h, a, b, c, d, e, K[11] + (w11 = ReadBE32(chunk + 44)));
    Round(e, f, g, h, a, b, c, d, K[12] + (w12 = ReadBE32(chunk + 48)));
    Round(d, e, f, g, h, a, b, c, K[13] + (w13 = ReadBE32(chunk + 52)));
    Round(c, d, e, f, g, h, a, b, K[14] + (w14 = ReadBE32(chunk + 56)));
    Round(b, c, d, e, f, g, h, a, K[15] + (w15 = ReadBE32(chunk + 60)));
    // From here each word is updated in place: w0 holds word 0 and becomes word 16, the sum of
    // itself, word 9 and the mixed words 14 and 1.
    Round(a, b, c, d, e, f, g, h, K[16] + (w0 += sigma1(w14) + w9 + sigma0(w1)));
    Round(h, a, b, c, d, e, f, g, K[17] + (w1 += sigma1(w15) + w10 + sigma0(w2)));
    // This reads the w0 updated two rounds earlier, as word 18 needs word 16. The lines therefore
    // cannot be reordered.
    Round(g, h, a, b, c, d, e, f, K[18] + (w2 += sigma1(w0) + w11 + sigma0(w3)));
    Round(f, g, h, a, b, c, d, e, K[19] + (w3 += sigma1(w1) + w12 + sigma0(w4)));
    Round(e, f, g, h, a, b, c, d, K[20] + (w4 += sigma1(w2) + w13 + sigma0(w5)));
    Round(d, e, f, g, h, a, b, c, K[21] + (w5 += sigma1(w3) + w14 + sigma0(w6)));
    Round(c, d, e, f, g, h, a, b, K[22] + (w6 += sigma1(w4) + w15 + sigma0(w7)));
    Round(b, c, d, e, f, g, h, a, K[23] + (w7 += sigma1(w5) + w0 + sigma0(w8)));
    Round(a, b, c, d, e, f, g, h, K[24] + (w8 += sigma1(w6) + w1 + sigma0(w9)));
    Round(h, a, b, c, d, e, f, g, K[25] + (w9 += sigma1(w7) + w2 + sigma0(w10)));
    Round(g, h, a, b, c, d, e, f, K[26] + (w10 += sigma1(w8) + w3 + sigma0(w11)));
    Round(f, g, h, a, b, c, d, e, K[27] + (w11 += sigma1(w9) + w4 + sigma0(w12)));
    Round(e, f, g, h, a, b, c, d, K[28] + (w12 += sigma1(w10) + w5 + sigma0(w13)));
    Round(d, e, f, g, h, a, b, c, K[29] + (w13 += sigma1(w11) + w6 + sigma0(w14)));
    Round(c, d, e, f, g, h, a, b, K[30] + (w14 += sigma1(w12) + w7 + sigma0(w15)));
    Round(b, c, d, e, f, g, h, a, K[31] + (w15 += sigma1(w13) + w8 + sigma0(w0)));
    // The sixteen updates repeat with the same operands; only the index into K moves on, here and
    // again at K[48].
    Round(a, b, c, d, e, f, g, h, K[32] + (w0 += sigma1(w14) + w9 + sigma0(w1)));
    Round(h, a, b, c, d, e, f, g, K[33] + (w1 += sigma1(w15) + w10 + sigma0(w2)));
    Round(g, h, a, b, c, d, e, f, K[34] + (w2 += sigma1(w0) + w11 + sigma0(w3)));
    Round(f, g, h, a, b, c, d, e, K[35] + (w3 += sigma1(w1) + w12 + sigma0(w4)));
    Round(e, f, g, h, a, b, c, d, K[36] + (w4 += sigma1(w2) + w13 + sigma0(w5)));
    Round(d, e, f, g, h, a, b, c, K[37] + (w5 += sigma1(w3) + w14 + sigma0(w6)));
    Round(c, d, e, f, g, h, a, b, K[38] + (w6 += sigma1(w4) + w15 + sigma0(w7)));
    Round(b, c, d, e, f, g, h, a, K[39] + (w7 += sigma1(w5) + w0 + sigma0(w8)));
    Round(a, b, c, d, e, f, g, h, K[40] + (w8 += sigma1(w6) + w1 + sigma0(w9)));
    Round(h, a, b, c, d, e, f, g, K[41] + (w9 += sigma1(w7) + w2 + sigma0(w10)));
    Round(g, h, a, b, c, d, e, f, K[42] + (w10 += sigma1(w8) + w3 + sigma0(w11)));
    Round(f, g, h, a, b, c, d, e, K[43] + (w11 += sigma1(w9) + w4 + sigma0(w12)));
    Round(e, f, g, h, a, b, c, d, K[44] + (w12 += sigma1(w10) + w5 + sigma0(w13)));
    Round(d, e, f, g, h, a, b, c, K[45] + (w13 += sigma1(w11) + w6 + sigma0(w14)));
    Round(c, d, e, f, g, h, a, b, K[46] + (w14 += sigma1(w12) + w7 + sigma0(w15)));
    Round(b, c, d, e, f, g, h, a, K[47] + (w15 += sigma1(w13) + w8 + sigma0(w0)));
    Round(a, b, c, d, e, f, g, h, K[48] + (w0 += sigma1(w14) + w9 + sigma0(w1)));
    Round(h, a, b, c, d, e, f, g, K[49] + (w1 += sigma1(w15) + w10 + sigma0(w2)));
    Round(g, h, a, b, c, d, e, f, K[50] + (w2 += sigma1(w0) + w11 + sigma0(w3)));
    Round(f, g, h, a, b, c, d, e, K[51] + (w3 += sigma1(w1) + w12 + sigma0(w4)));
    Round(e, f, g, h, a, b, c, d, K[52] + (w4 += sigma1(w2) + w13 + sigma0(w5)));
    Round(d, e, f, g, h, a, b, c, K[53] + (w5 += sigma1(w3) + w14 + sigma0(w6)));
    Round(c, d, e, f, g, h, a, b, K[54] + (w6 += sigma1(w4) + w15 + sigma0(w7)));
    Round(b, c, d, e, f, g, h, a, K[55] + (w7 += sigma1(w5) + w0 + sigma0(w8)));
    Round(a, b, c, d, e, f, g, h, K[56] + (w8 += sigma1(w6) + w1 + sigma0(w9)));
    Round(h, a, b, c, d, e, f, g, K[57] + (w9 += sigma1(w7) + w2 + sigma0(w10)));
    Round(g, h, a, b, c, d, e, f, K[58] + (w10 += sigma1(w8) + w3 + sigma0(w11)));
    Round(f, g, h, a, b, c, d, e, K[59] + (w11 += sigma1(w9) + w4 + sigma0(w12)));
    Round(e, f, g, h, a, b, c, d, K[60] + (w12 += sigma1(w10) + w5 + sigma0(w13)));
    Round(d, e, f, g, h, a, b, c, K[61] + (w13 += sigma1(w11) + w6 + sigma0(w14)));
    Round(c, d, e, f, g, h, a, b, K[62] + (w14 += sigma1(w12) + w7 + sigma0(w15)));
    Round(b, c, d, e, f, g, h, a, K[63] + (w15 += sigma1(w13) + w8 + sigma0(w0)));

    // Since 64 is a multiple of 8, a to h are back in their own roles and can be added to the
    // matching state words.
    s[0] += a;
    s[1] += b;
    s[2] += c;
    s[3] += d;
    s[4] += e;
    s[5] += f;
    s[6] += g;
    s[7] += h;
}

void TransformPortable(uint32_t* s, const unsigned char* chunk, size_t blocks)
{
    // The state carries over from block to block, and a count of zero leaves it unchanged.
    for (; blocks; --blocks, chunk += 64) TransformBlock(s, chunk);
}

/** The batch through any block transform: the input block, its fixed padding, then the digest's block. */
template <void (*Transform)(uint32_t*, const unsigned char*, size_t)>
void TransformD64With(unsigned char* out, const unsigned char* in, size_t blocks)
{
    // Each input costs three compressions: two for the first hash and one for the hash of its
    // digest.
    for (; blocks; --blocks, in += 64, out += 32) {
        uint32_t s[8];
        Initialize(s);
        Transform(s, in, 1);
        Transform(s, PAD64, 1);
        // The 32-byte digest with its padding: 0x80, zeros, the bit length 256.
        unsigned char second[64] = {0};
        // The first digest must be saved into the new block before s is set back to the start
        // values.
        for (int i = 0; i < 8; ++i) WriteBE32(second + 4 * i, s[i]);
        second[32] = 0x80;
        // Bytes 62 and 63 then read 0x0100, which is 256.
        second[62] = 1;
        Initialize(s);
        Transform(s, second, 1);
        // The input block has been read completely by now, so in this loop out may equal in:
        // output i covers bytes 32i to 32i+31, which no later input uses.
        for (int i = 0; i < 8; ++i) WriteBE32(out + 4 * i, s[i]);
    }
}

// Built from a literal and function addresses alone, so it needs no run-time initialization and is
// ready for hashes made by static constructors elsewhere.
const SHA256Implementation PORTABLE{"portable", TransformPortable, TransformD64With<TransformPortable>};

#if defined(ZELQ_SHA256_X86)
// The AVX2 batch function takes a portable batch function as a fourth argument; this wrapper
// supplies it so that the signature fits the transformD64 pointer.
void TransformD64Avx2Portable(unsigned char* out, const unsigned char* in, size_t blocks)
{
    sha256_detail::TransformD64Avx2(out, in, blocks, TransformD64With<TransformPortable>);
}

const SHA256Implementation SHANI{"shani", sha256_detail::TransformShaNi, sha256_detail::TransformD64ShaNi};
// Only batches differ from the portable entry. A CSHA256 stream under this choice still runs
// TransformPortable.
const SHA256Implementation AVX2{"avx2", TransformPortable, TransformD64Avx2Portable};
#endif

/** The candidate agrees with the portable code on blocks, chained blocks and batches of 1 to 9. */
bool SelfTest(const SHA256Implementation& impl)
{
    unsigned char data[9 * 64];
    // The bytes run 3, 10, 17 and so on, modulo 256. Neighbouring blocks differ, so results
    // swapped between them would not match.
    for (size_t i = 0; i < sizeof(data); ++i) data[i] = static_cast<unsigned char>(i * 7 + 3);
    // n is both the block count and the offset into data, so the input also starts at odd
    // addresses. The largest case reads bytes 3 to 194.
    for (size_t n = 1; n <= 3; ++n) {
        uint32_t a[8], b[8];
        Initialize(a);
        Initialize(b);
        // Changing one state word, a different one each time, checks that the candidate continues
        // from the state it is given and not from the start values.
        a[n] ^= 0x5a5a5a5a;
        b[n] ^= 0x5a5a5a5a;
        TransformPortable(a, data + n, n);
        impl.transform(b, data + n, n);
        if (std::memcmp(a, b, sizeof(a)) != 0) return false;
    }
    // Sizes up to 9 cover partial batches, a full set of the eight 32-bit lanes in an AVX2
    // register, and one input beyond it.
    for (size_t n = 1; n <= 9; ++n) {
        unsigned char a[9 * 32], b[9 * 32];
        PORTABLE.transformD64(a, data, n);
        impl.transformD64(b, data, n);
        // Only the first 32 * n bytes were written; the rest of both arrays is uninitialized.
        if (std::memcmp(a, b, 32 * n) != 0) return false;
    }
    return true;
}

const SHA256Implementation& Select()
{
#if defined(ZELQ_SHA256_X86)
    const CpuFeatures cpu = DetectCpuFeatures();
    // A candidate that fails its self-test is passed over and the next one is tried. The test
    // calls the candidate directly, because going through SHA256Selected would re-enter the static
    // initialization that is running this function.
    if (cpu.sha && cpu.sse41 && SelfTest(SHANI)) return SHANI;
    if (cpu.avx2 && SelfTest(AVX2)) return AVX2;
#endif
    return PORTABLE;
}

} // namespace

std::vector<SHA256Implementation> SHA256AvailableImplementations()
{
    // Entries are added by CPU features alone, without the self-test, so the list can include one
    // that Select would reject.
    std::vector<SHA256Implementation> v{PORTABLE};
#if defined(ZELQ_SHA256_X86)
    const CpuFeatures cpu = DetectCpuFeatures();
    if (cpu.sha && cpu.sse41) v.push_back(SHANI);
    if (cpu.avx2) v.push_back(AVX2);
#endif
    return v;
}

// The language runs the initialization of a function-local static once even if several threads
// arrive together, so callers need no lock. The reference stays valid, as it names a constant with
// static lifetime.
const SHA256Implementation& SHA256Selected()
{
    // Process-wide, built on first use and constant afterwards; owned by this file.
    static const SHA256Implementation& selected = Select();
    return selected;
}

void SHA256D64(unsigned char* out, const unsigned char* in, size_t blocks)
{
    SHA256Selected().transformD64(out, in, blocks);
}

CSHA256::CSHA256() : CSHA256(SHA256Selected()) {}

// Only the function pointer is kept, so impl may be a temporary or an element of a vector that is
// later destroyed.
CSHA256::CSHA256(const SHA256Implementation& impl) : bytes(0), transform(impl.transform)
{
    Initialize(s);
}

CSHA256& CSHA256::Write(const unsigned char* data, size_t len)
{
    // The callback takes a run of n blocks, so one indirect call can compress many blocks of a
    // long input.
    WriteThroughBlockBufferRuns(buf, bytes, data, len,
                                [this](const unsigned char* blocks, size_t n) { transform(s, blocks, n); });
    return *this;
}

void CSHA256::Finalize(unsigned char hash[OUTPUT_SIZE])
{
    static const unsigned char pad[64] = {0x80};
    unsigned char sizedesc[8];
    // The bit count is stored first because the Write calls below work on the same counter.
    WriteBE64(sizedesc, bytes << 3);
    // Brings the length to 56 modulo 64: an empty message gets 56 bytes, one of 60 bytes gets 60
    // and ends in a second block.
    Write(pad, 1 + ((119 - (bytes % 64)) % 64));
    Write(sizedesc, 8);
    for (int i = 0; i < 8; ++i) WriteBE32(hash + 4 * i, s[i]);
}

CSHA256& CSHA256::Reset()
{
    // The chosen transform is kept. buf needs no clearing, as the constructor too starts with only
    // the count and the state set.
    bytes = 0;
    Initialize(s);
    return *this;
}
