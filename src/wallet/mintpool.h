#ifndef ZELQUENT_WALLET_MINTPOOL_H
#define ZELQUENT_WALLET_MINTPOOL_H

// The deterministic zerocoin wallet's look-ahead pool: pubcoin hash -> count of the mints
// derived from the master seed and not yet seen on the chain. Every entry the wallet
// derives is also stored as a "mintpool" record (seed hash, count) that is never erased.
//
// No lock of its own: the zerocoin wallet that owns it is used under cs_main then
// cs_wallet only.

#include "uint256.h"
#include "zerocoin/bignum.h"

#include <cstdint>
#include <list>
#include <map>
#include <utility>

/** One pool entry: pubcoin hash and the count it was derived with. */
typedef std::pair<uint256, uint32_t> MintPoolEntry;

class CMintPool : public std::map<uint256, uint32_t>
{
public:
    CMintPool();
    /** An empty pool whose two counts are nCount. */
    explicit CMintPool(uint32_t nCount);

    /** Inserts unless the hash is present (which keeps its count); the last generated
     *  count rises to the entry's count either way. */
    void Add(const MintPoolEntry& entry, bool fVerbose = false);
    void Add(const CBigNum& bnValue, const uint32_t& nCount);
    bool Has(const CBigNum& bnValue) const;
    /** The entry of the value; the caller has found it with Has. */
    MintPoolEntry GetEntry(const CBigNum& bnValue) const;
    void Remove(const uint256& hashPubcoin);
    void Remove(const CBigNum& bnValue);
    /** Every entry by count ascending; equal counts in hash order. */
    std::list<MintPoolEntry> ListByCount() const;
    bool First(MintPoolEntry& entry) const;
    /** The entry with the next larger hash; false (entry untouched) at the last or for a
     *  hash that is not pooled. */
    bool NextAfter(MintPoolEntry& entry) const;
    /** Whether some entry has count nCount (a scan of every entry). */
    bool HasCount(uint32_t nCount) const;
    void Clear();

    uint32_t CountOfLastGenerated() const { return nCountLastGenerated; }
    uint32_t CountOfLastRemoved() const { return nCountLastRemoved; }

private:
    uint32_t nCountLastGenerated;
    uint32_t nCountLastRemoved;
};

#endif // ZELQUENT_WALLET_MINTPOOL_H
