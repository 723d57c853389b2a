#ifndef ZELQUENT_STAKESTORAGE_H
#define ZELQUENT_STAKESTORAGE_H

#include "chainlocks.h"
#include "primitives/transaction.h"
#include "uint256.h"

class CBlock;
class CBlockIndex;

/**
 * The reads that proof of stake makes: the staked output as the tip's coins hold it, the
 * funding transaction of a stake (slow search allowed) where they do not hold it or where
 * the wallet looks up the block a stake comes from, and the blocks of a fork's branch,
 * which neither the coins nor the transaction index cover. The default source reads the
 * tip's coins and block storage (blockrecords.h); tests install sources that keep
 * transactions and blocks in memory.
 */
class CStakeStorage
{
public:
    virtual ~CStakeStorage() = default;

    /**
     * The unspent output outpoint names in the tip's coins and the height of the block its
     * transaction is in; false when the coins have no such output, or when the memory pool
     * holds that transaction (the whole-transaction lookup finds it there first). This
     * base keeps no coins: false.
     */
    virtual bool GetUnspentOutput(const COutPoint& outpoint, CTxOut& txout, int& nHeight) const
        EXCLUSIVE_LOCKS_REQUIRED(cs_main);

    /**
     * The transaction with that hash from the memory pool, the transaction index or
     * (slow search) the block its coins point to, and the hash of its block (left as it
     * was for a memory-pool hit). False when it is not found.
     */
    virtual bool GetTransaction(const uint256& hash, CTransaction& tx, uint256& hashBlock) const = 0;

    /** Whether GetTransaction finds every transaction of the active chain, spent or not (a
     *  transaction index is kept); without one it misses those whose outputs are spent. */
    virtual bool FindsEveryChainTransaction() const = 0;

    /** The stored block of an entry; false when it cannot be read. */
    virtual bool ReadBlock(const CBlockIndex* pindex, CBlock& block) const = 0;
};

/** The tip's coins (pcoinsTip) and block storage (GetTransaction of blockrecords.h). */
class CDefaultStakeStorage : public CStakeStorage
{
public:
    bool GetUnspentOutput(const COutPoint& outpoint, CTxOut& txout, int& nHeight) const override
        EXCLUSIVE_LOCKS_REQUIRED(cs_main);
    bool GetTransaction(const uint256& hash, CTransaction& tx, uint256& hashBlock) const override;
    /** fTxIndex. */
    bool FindsEveryChainTransaction() const override;
    bool ReadBlock(const CBlockIndex* pindex, CBlock& block) const override;
};

/**
 * The installed source (the default one until something else is installed). Owner:
 * tests; the daemon keeps the default. The pointer is atomic; the object must
 * outlive its installation. Null reinstalls the default.
 */
CStakeStorage& GetStakeStorage();
void SetStakeStorage(CStakeStorage* pStorage);

#endif // ZELQUENT_STAKESTORAGE_H
