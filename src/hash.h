#ifndef ZELQUENT_HASH_H
#define ZELQUENT_HASH_H

#include "crypto/ripemd160.h"
#include "crypto/sha256.h"
#include "uint256.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace hash_detail {
// Stands in for the data pointer of an empty range, which must not be dereferenced.
extern const unsigned char EMPTY_RANGE[1];

template <typename T>
inline const unsigned char* RangeBytes(const T pbegin, const T pend)
{
    return pbegin == pend ? EMPTY_RANGE : reinterpret_cast<const unsigned char*>(&pbegin[0]);
}

template <typename T>
inline size_t RangeSize(const T pbegin, const T pend)
{
    return (pend - pbegin) * sizeof(pbegin[0]);
}
} // namespace hash_detail

/**
 * Double SHA-256 as a streaming context: the SHA-256 of the SHA-256 digest of everything
 * written. Both passes run through the one inner context, which Finalize leaves finished.
 */
class CHash256
{
private:
    CSHA256 sha;

public:
    static constexpr size_t OUTPUT_SIZE = CSHA256::OUTPUT_SIZE;

    CHash256& Write(const unsigned char* data, size_t len)
    {
        sha.Write(data, len);
        return *this;
    }
    /** Writes the double digest; the context must be Reset before further use. */
    void Finalize(unsigned char hash[OUTPUT_SIZE])
    {
        unsigned char first[CSHA256::OUTPUT_SIZE];
        sha.Finalize(first);
        sha.Reset().Write(first, sizeof(first)).Finalize(hash);
    }
    CHash256& Reset()
    {
        sha.Reset();
        return *this;
    }
};

/** Double SHA-256 of the bytes from pbegin up to pend. */
template <typename T1>
inline uint256 Hash(const T1 pbegin, const T1 pend)
{
    uint256 result;
    CHash256().Write(hash_detail::RangeBytes(pbegin, pend), hash_detail::RangeSize(pbegin, pend)).Finalize(result.begin());
    return result;
}

/** Double SHA-256 of two ranges taken one after the other (the Merkle node function). */
template <typename T1, typename T2>
inline uint256 Hash(const T1 p1begin, const T1 p1end, const T2 p2begin, const T2 p2end)
{
    uint256 result;
    CHash256()
        .Write(hash_detail::RangeBytes(p1begin, p1end), hash_detail::RangeSize(p1begin, p1end))
        .Write(hash_detail::RangeBytes(p2begin, p2end), hash_detail::RangeSize(p2begin, p2end))
        .Finalize(result.begin());
    return result;
}

/** RIPEMD-160 of the SHA-256 of the bytes from pbegin up to pend. */
template <typename T1>
inline uint160 Hash160(const T1 pbegin, const T1 pend)
{
    unsigned char first[CSHA256::OUTPUT_SIZE];
    uint160 result;
    CSHA256().Write(hash_detail::RangeBytes(pbegin, pend), hash_detail::RangeSize(pbegin, pend)).Finalize(first);
    CRIPEMD160().Write(first, sizeof(first)).Finalize(result.begin());
    return result;
}

/** MurmurHash3 (x86_32), the hash family of the connection bloom filter. */
uint32_t MurmurHash3(uint32_t nHashSeed, const std::vector<unsigned char>& vDataToHash);

/**
 * The HMAC-SHA512 step of BIP32 child derivation: keyed with the chain code, over the
 * header byte, the 32 data bytes and the big-endian child index.
 */
void Bip32ChildHash(const unsigned char chainCode[32], uint32_t nChild, unsigned char header,
                    const unsigned char data[32], unsigned char output[64]);

#endif // ZELQUENT_HASH_H
