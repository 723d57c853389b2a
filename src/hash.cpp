/*
 * Computes the 32-bit MurmurHash3 of a byte vector and the HMAC-SHA512 of BIP32 child derivation,
 * both with fixed byte orders so that the results are the same on every platform.
 */
#include "hash.h"

#include "crypto/byteorder.h"
#include "crypto/hmac_sha512.h"

namespace hash_detail {
const unsigned char EMPTY_RANGE[1] = {0};
} // namespace hash_detail

namespace {
// r must lie in 1 to 31: at 0 the right shift would be by 32, which is undefined for a 32-bit
// value.
inline uint32_t Rotl32(uint32_t x, int8_t r) { return (x << r) | (x >> (32 - r)); }
} // namespace

uint32_t MurmurHash3(uint32_t nHashSeed, const std::vector<unsigned char>& vDataToHash)
{
    uint32_t h1 = nHashSeed;
    const uint32_t c1 = 0xcc9e2d51;
    const uint32_t c2 = 0x1b873593;

    const size_t nblocks = vDataToHash.size() / 4;
    const unsigned char* data = vDataToHash.data();

    for (size_t i = 0; i < nblocks; ++i) {
        uint32_t k1 = ReadLE32(data + 4 * i);
        k1 *= c1;
        k1 = Rotl32(k1, 15);
        k1 *= c2;

        h1 ^= k1;
        h1 = Rotl32(h1, 13);
        h1 = h1 * 5 + 0xe6546b64;
    }

    const unsigned char* tail = data + nblocks * 4;
    uint32_t k1 = 0;
    // The 0 to 3 bytes left over, falling through from the highest: 7 bytes make one block and a
    // tail of 3. A multiple of 4, the empty vector included, matches no case.
    switch (vDataToHash.size() & 3) {
    case 3:
        k1 ^= uint32_t(tail[2]) << 16;
        [[fallthrough]];
    case 2:
        k1 ^= uint32_t(tail[1]) << 8;
        [[fallthrough]];
    case 1:
        k1 ^= tail[0];
        k1 *= c1;
        k1 = Rotl32(k1, 15);
        k1 *= c2;
        h1 ^= k1;
    }

    h1 ^= uint32_t(vDataToHash.size());
    h1 ^= h1 >> 16;
    h1 *= 0x85ebca6b;
    h1 ^= h1 >> 13;
    h1 *= 0xc2b2ae35;
    h1 ^= h1 >> 16;
    return h1;
}

void Bip32ChildHash(const unsigned char chainCode[32], uint32_t nChild, unsigned char header,
                    const unsigned char data[32], unsigned char output[64])
{
    unsigned char num[4];
    WriteBE32(num, nChild);
    CHMAC_SHA512(chainCode, 32).Write(&header, 1).Write(data, 32).Write(num, 4).Finalize(output);
}
