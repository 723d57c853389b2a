/*
 * Hashes a byte stream into a 20-byte SHA-1 digest. Write feeds 64-byte blocks from the buffer to
 * Transform, which updates the five state words; Finalize adds padding and a big-endian bit length
 * through Write before storing those words.
 */
#include "crypto/sha1.h"

#include "crypto/blockbuffer.h"

#include "crypto/byteorder.h"

#include <cstring>

namespace {

inline uint32_t Rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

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
    uint32_t w[16];
    for (int i = 0; i < 16; ++i) w[i] = ReadBE32(chunk + 4 * i);
    uint32_t a = s[0], b = s[1], c = s[2], d = s[3], e = s[4];

#pragma GCC unroll 80
    for (int t = 0; t < 80; ++t) {
        // A ring of sixteen words replaces the full schedule of eighty. The indexes mean t-3, t-8,
        // t-14 and t-16: at t = 16, words 13, 8, 2 and 0 are combined and overwrite word 0, which
        // is no longer needed.
        if (t >= 16) w[t & 15] = Rotl(w[(t + 13) & 15] ^ w[(t + 8) & 15] ^ w[(t + 2) & 15] ^ w[t & 15], 1);
        uint32_t f, k;
        if (t < 20) {
            f = d ^ (b & (c ^ d));
            k = 0x5a827999;
        } else if (t < 40) {
            f = b ^ c ^ d;
            k = 0x6ed9eba1;
        } else if (t < 60) {
            f = (b & c) | (d & (b | c));
            k = 0x8f1bbcdc;
        } else {
            f = b ^ c ^ d;
            k = 0xca62c1d6;
        }
        uint32_t temp = Rotl(a, 5) + f + e + k + w[t & 15];
        e = d;
        d = c;
        c = Rotl(b, 30);
        b = a;
        a = temp;
    }

    s[0] += a;
    s[1] += b;
    s[2] += c;
    s[3] += d;
    s[4] += e;
}

} // namespace

CSHA1::CSHA1() : bytes(0)
{
    Initialize(s);
}

CSHA1& CSHA1::Write(const unsigned char* data, size_t len)
{
    WriteThroughBlockBuffer(buf, bytes, data, len, [this](const unsigned char* block) { Transform(s, block); });
    return *this;
}

void CSHA1::Finalize(unsigned char hash[OUTPUT_SIZE])
{
    static const unsigned char pad[64] = {0x80};
    unsigned char sizedesc[8];
    WriteBE64(sizedesc, bytes << 3);
    // A 3-byte message gets 53 bytes of padding, and the 8 length bytes then complete one block of
    // 64.
    Write(pad, 1 + ((119 - (bytes % 64)) % 64));
    Write(sizedesc, 8);
    for (int i = 0; i < 5; ++i) WriteBE32(hash + 4 * i, s[i]);
}

CSHA1& CSHA1::Reset()
{
    bytes = 0;
    Initialize(s);
    return *this;
}
