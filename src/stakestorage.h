#ifndef ZELQUENT_STAKESTORAGE_H
#define ZELQUENT_STAKESTORAGE_H

#include "diskblockpos.h"
#include "primitives/block.h"
#include "primitives/transaction.h"
#include "uint256.h"

/**
 * The block storage reads that proof of stake makes: the funding transaction of a stake
 * and the stored block it came from. Block storage is a layer of its own; until it is
 * part of this build the default source fails closed ("%s: block storage not available"),
 * so no stake is accepted on data that was never read. Tests install sources that keep
 * blocks in memory.
 */
class CStakeStorage
{
public:
    virtual ~CStakeStorage() = default;

    /**
     * The transaction with that hash from the memory pool, the transaction index or
     * (slow search) the block its coins point to, and the hash of its block (left as it
     * was for a memory-pool hit). False when it is not found.
     */
    virtual bool GetTransaction(const uint256& hash, CTransaction& tx, uint256& hashBlock) const = 0;

    /** The block stored at pos; false for the null position or on a read error. */
    virtual bool ReadBlockFromDisk(CBlock& block, const CDiskBlockPos& pos) const = 0;
};

/** No block storage: nothing is found and nothing can be read. */
class CDefaultStakeStorage : public CStakeStorage
{
public:
    bool GetTransaction(const uint256& hash, CTransaction& tx, uint256& hashBlock) const override;
    bool ReadBlockFromDisk(CBlock& block, const CDiskBlockPos& pos) const override;
};

/**
 * The installed source (the default one until something else is installed). Owner:
 * start-up, once block storage is open; tests. The pointer is atomic; the object must
 * outlive its installation. Null reinstalls the default.
 */
CStakeStorage& GetStakeStorage();
void SetStakeStorage(CStakeStorage* pStorage);

#endif // ZELQUENT_STAKESTORAGE_H
