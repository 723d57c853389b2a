#ifndef ZELQUENT_BLOOM_H
#define ZELQUENT_BLOOM_H

#include <cstdint>
#include <vector>

/**
 * A peer's transaction filter (connection bloom filtering with the zerocoin additions).
 * The default filter has no data bytes, is full and matches everything: every peer
 * starts with one. LATER(p2p): loading, inserting, matching and the merkle block.
 */
class CBloomFilter
{
public:
    CBloomFilter() : isFull(true), isEmpty(false), nHashFuncs(0), nTweak(0), nFlags(0) {}

    bool IsFull() const { return isFull; }
    bool IsEmpty() const { return isEmpty; }

private:
    std::vector<unsigned char> vData;
    bool isFull;
    bool isEmpty;
    uint32_t nHashFuncs;
    uint32_t nTweak;
    uint8_t nFlags;
};

#endif // ZELQUENT_BLOOM_H
