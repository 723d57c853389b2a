#ifndef ZELQUENT_BLOCKRECORDS_H
#define ZELQUENT_BLOCKRECORDS_H

// Blocks in the block files, and transactions found through them.
//
// Record of one block in blk%05u.dat (records follow one another; after the last the
// file may hold zeros up to its pre-allocated end):
//   offset 0  4 bytes  the network's message start
//   offset 4  4 bytes  N, the length of the serialized block, little endian
//   offset 8  N bytes  the block in its disk serialization   <- stored positions point here

#include <cstdint>
#include <vector>

#include "diskblockpos.h"
#include "primitives/block.h"
#include "primitives/transaction.h"
#include "uint256.h"

class CBlockIndex;
class CValidationState;

/**
 * Appends the block at pos (chosen by FindBlockPos); on return pos.nPos is the offset of
 * the serialized block. Nothing is committed to disk here. False (logged) when the file
 * cannot be opened or written.
 */
bool WriteBlockToDisk(const CBlock& block, CDiskBlockPos& pos);

/** Reads the block serialized at pos; a proof-of-work block must meet its own target. */
bool ReadBlockFromDisk(CBlock& block, const CDiskBlockPos& pos);
/** Reads the block of an entry (none without BLOCK_HAVE_DATA) and checks it is that block. */
bool ReadBlockFromDisk(CBlock& block, const CBlockIndex* pindex);
/**
 * The block of an entry as its record stores it, which is its network serialization too,
 * without parsing the transactions: for callers that only pass the bytes on. False (logged)
 * without data, for a record length beyond MAX_SIZE, a read failure or a header that does
 * not hash to the entry.
 */
bool ReadRawBlockFromDisk(std::vector<unsigned char>& vchBlock, const CBlockIndex* pindex);

/**
 * Finds a transaction: in the block of pindexSlow when given; else in the memory pool
 * (hashBlock then left as it was), else through the transaction index when it is kept,
 * else (fAllowSlow) in the block that its coins record points to. Takes cs_main (with or
 * without the caller holding it).
 */
bool GetTransaction(const uint256& hash, CTransaction& tx, uint256& hashBlock, bool fAllowSlow,
                    const CBlockIndex* pindexSlow = nullptr);

/**
 * Whether the transaction is in a stored block, on the active chain or not (the memory
 * pool is not searched), with that block's height. A block off the active chain is found
 * through the transaction index only. Takes cs_main.
 */
bool FindTransactionInChain(const uint256& hash, int& nHeightTx);

/** Output nIndex of transaction hash; an unknown output scores 100 in the state. */
bool GetOutput(const uint256& hash, unsigned int nIndex, CValidationState& state, CTxOut& out);

/**
 * The memory pool as transaction lookups see it. The pool belongs to a layer above this
 * one; start-up installs the process-wide pool's lookup (InstallSeams). Until one is
 * installed the pool is empty.
 */
class CMempoolTxSource
{
public:
    virtual ~CMempoolTxSource() {}
    /** The pool's transaction with this id; false when the pool has none. */
    virtual bool Lookup(const uint256& hash, CTransaction& tx) const = 0;
};

/**
 * The installed lookup (the empty pool until another is installed). Owner: start-up,
 * once the memory pool exists and before other threads look transactions up; tests
 * install fakes. The pointer is atomic; the object must outlive its installation. Null
 * reinstalls the empty pool.
 */
CMempoolTxSource& GetMempoolTxSource();
void SetMempoolTxSource(CMempoolTxSource* source);

#endif // ZELQUENT_BLOCKRECORDS_H
