#ifndef ZELQUENT_BLOOM_H
#define ZELQUENT_BLOOM_H

#include "serialize.h"

#include <cstdint>
#include <vector>

class COutPoint;
class CTransaction;
class uint256;

/** The largest filter: 36,000 bytes (288,000 bits) and 50 hash functions. */
static const unsigned int MAX_BLOOM_FILTER_SIZE = 36000;
static const unsigned int MAX_HASH_FUNCS = 50;

/** How a match updates the filter: the low two bits of nFlags (3 acts as NONE). */
enum bloomflags {
    BLOOM_UPDATE_NONE = 0,
    BLOOM_UPDATE_ALL = 1,
    BLOOM_UPDATE_P2PUBKEY_ONLY = 2,
    BLOOM_UPDATE_MASK = 3,
};

/**
 * A peer's transaction filter (connection bloom filtering) with the zerocoin additions: a
 * mint output is matched by its script from byte 6 on, a spend input by its serial. The
 * default filter has no data bytes, is full and matches everything; every peer starts
 * with one. A filter without data bytes answers from its flags alone. No lock of its own:
 * a peer's filter is used under that peer's cs_filter.
 */
class CBloomFilter
{
public:
    CBloomFilter() : isFull(true), isEmpty(false), nHashFuncs(0), nTweak(0), nFlags(0) {}
    /** Sized for nElements at the false-positive rate (nElements must not be 0). */
    CBloomFilter(unsigned int nElements, double nFPRate, unsigned int nTweakIn, unsigned char nFlagsIn);

    ADD_SERIALIZE_METHODS
    template <typename Stream, typename Operation>
    inline void SerializationOp(Stream& s, Operation ser_action)
    {
        READWRITE(vData, nHashFuncs, nTweak, nFlags);
    }

    void Insert(const std::vector<unsigned char>& vKey);
    void Insert(const COutPoint& outpoint);
    void Insert(const uint256& hash);
    bool Contains(const std::vector<unsigned char>& vKey) const;
    bool Contains(const COutPoint& outpoint) const;
    bool Contains(const uint256& hash) const;

    void Clear();
    bool IsWithinSizeConstraints() const;
    /** Matches the transaction; with the update flags, adds the outpoints of its matched
     *  outputs. False for what cannot be read (a malformed zerocoin part matches nothing). */
    bool IsRelevantAndUpdate(const CTransaction& tx);
    void UpdateEmptyFull();
    void SetNotFull() { isFull = false; }

    bool IsFull() const { return isFull; }
    bool IsEmpty() const { return isEmpty; }
    const std::vector<unsigned char>& Data() const { return vData; }
    unsigned int HashFuncs() const { return nHashFuncs; }

private:
    unsigned int Hash(unsigned int nHashNum, const std::vector<unsigned char>& vDataToHash) const;

    std::vector<unsigned char> vData;
    bool isFull;
    bool isEmpty;
    uint32_t nHashFuncs;
    uint32_t nTweak;
    uint8_t nFlags;
};

#endif // ZELQUENT_BLOOM_H
