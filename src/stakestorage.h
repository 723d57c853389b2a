#ifndef ZELQUENT_STAKESTORAGE_H
#define ZELQUENT_STAKESTORAGE_H

#include "diskblockpos.h"
#include "primitives/block.h"
#include "primitives/transaction.h"
#include "uint256.h"

/**
 * The block storage reads that proof of stake makes: the funding transaction of a stake
 * (slow search allowed) and the stored block it came from. The default source reads block
 * storage (blockrecords.h); tests install sources that keep blocks in memory.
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

/** Block storage: GetTransaction and ReadBlockFromDisk of blockrecords.h. */
class CDefaultStakeStorage : public CStakeStorage
{
public:
    bool GetTransaction(const uint256& hash, CTransaction& tx, uint256& hashBlock) const override;
    bool ReadBlockFromDisk(CBlock& block, const CDiskBlockPos& pos) const override;
};

/**
 * The installed source (the default one until something else is installed). Owner:
 * tests; the daemon keeps the default. The pointer is atomic; the object must
 * outlive its installation. Null reinstalls the default.
 */
CStakeStorage& GetStakeStorage();
void SetStakeStorage(CStakeStorage* pStorage);

#endif // ZELQUENT_STAKESTORAGE_H
