#ifndef ZELQUENT_POOLZEROCOININDEX_H
#define ZELQUENT_POOLZEROCOININDEX_H

// One kind of zerocoin value that memory-pool transactions hold (the serials their spends
// spend, the coin values their mints create), with the one pool transaction holding each.
// The pool's lock guards it (txmempool.h); it has no lock of its own.

#include <map>
#include <vector>

#include "uint256.h"
#include "zerocoin/bignum.h"

/**
 * Invariant: every value of mapHolder is listed once under its holder in mapValuesOf, so a
 * removal finds a transaction's values without a scan. A value entered again for another
 * transaction moves to it (acceptance never does that); the first holder's list keeps it,
 * and its removal leaves the value with the new holder.
 */
class CPoolZerocoinIndex
{
public:
    void Add(const uint256& hash, const std::vector<CBigNum>& vValues);
    // The pool transaction holding the value; false when none does.
    bool Lookup(const CBigNum& bnValue, uint256& hashTx) const;
    // Forgets the values that hash entered and still holds.
    void Erase(const uint256& hash);
    void Clear();

    const std::map<CBigNum, uint256>& Holders() const { return mapHolder; }
    // Whether hash entered the value exactly once.
    bool Lists(const uint256& hash, const CBigNum& bnValue) const;

private:
    std::map<CBigNum, uint256> mapHolder;
    std::map<uint256, std::vector<CBigNum>> mapValuesOf;
};

#endif // ZELQUENT_POOLZEROCOININDEX_H
