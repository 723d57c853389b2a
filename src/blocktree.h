#ifndef ZELQUENT_BLOCKTREE_H
#define ZELQUENT_BLOCKTREE_H

#include "chain.h"
#include "chainlocks.h"
#include "diskblockpos.h"
#include "primitives/block.h"
#include "uint256.h"
#include "validationstate.h"

#include <functional>

/**
 * Bookkeeping of the in-memory block tree (the globals of chainstate.h): entries by hash,
 * linking blocks whose data arrives before their parents' data, reconsidering failed
 * blocks, unloading, and the optional full consistency check.
 */

/** The entry for a hash, created empty (and keyed) when new; null for the zero hash. */
CBlockIndex* InsertBlockIndex(const uint256& hash) EXCLUSIVE_LOCKS_REQUIRED(cs_main);

/** Whether the hash is known and its entry lies on the active chain (false for zero). */
bool IsBlockHashInChain(const uint256& hash) EXCLUSIVE_LOCKS_REQUIRED(cs_main);

/**
 * The height a block on top of hashPrevBlock gets: the tip's height + 1 when it is the
 * tip's hash, else the height + 1 of its entry in mapBlockIndex, else 0 (unknown).
 */
int GetHeightAfter(const uint256& hashPrevBlock) EXCLUSIVE_LOCKS_REQUIRED(cs_main);

/** Drops the candidates that order below the active tip; the set must not become empty. */
void PruneBlockIndexCandidates() EXCLUSIVE_LOCKS_REQUIRED(cs_main);

/**
 * Records that the block of pindexNew is stored at pos (nTx, position, BLOCK_HAVE_DATA,
 * validity BLOCK_VALID_TRANSACTIONS, dirty) and links what became linkable: when the
 * parent is linked (or there is none) the entry and, breadth first, its waiting
 * descendants from mapBlocksUnlinked get nChainTx and a sequence id and become
 * candidates unless they order below the tip; otherwise the entry waits in
 * mapBlocksUnlinked under a parent that has not failed. The state is not touched.
 * Returns true.
 */
bool ReceivedBlockTransactions(const CBlock& block, CValidationState& state, CBlockIndex* pindexNew,
                               const CDiskBlockPos& pos) EXCLUSIVE_LOCKS_REQUIRED(cs_main);

/**
 * Clears both failed bits of pindex, of every entry with pindex as ancestor and of its
 * ancestors (marking them dirty), makes the descendants that are then valid, linked and
 * better than the tip candidates again, and forgets pindexBestInvalid when it was one of
 * them. The active chain must have a tip; best-chain activation runs afterwards. The
 * state is not touched. Returns true.
 */
bool ReconsiderBlock(CValidationState& state, CBlockIndex* pindex) EXCLUSIVE_LOCKS_REQUIRED(cs_main);

/**
 * Takes cs_main and empties the in-memory chain state: the candidates, the active chain,
 * pindexBestInvalid, pindexBestHeader and the fork-warning entries, mapBlocksUnlinked,
 * the sequence counter (back to 1), mapBlockSource and the download counts,
 * setDirtyBlockIndex, then runs the unload steps of the higher layers and finally deletes
 * every entry of mapBlockIndex.
 */
void UnloadBlockIndex();

/**
 * An unload step of a layer above this one (the block-file bookkeeping, the memory pool,
 * the peers' synchronisation records): runs inside UnloadBlockIndex, under cs_main, before
 * the entries are deleted, in the order added. A plain function already added is not
 * added again. Owner: each of those subsystems adds its step when it is set up (start-up,
 * or a test fixture); the tests between cases remove them all (ClearUnloadBlockIndexSteps).
 */
void AddUnloadBlockIndexStep(std::function<void()> fnStep);
void ClearUnloadBlockIndexSteps();

/**
 * With fCheckBlockIndex set, takes cs_main and checks every invariant of the block index,
 * the candidates, the active chain and mapBlocksUnlinked, stopping the program with the
 * failed condition on a violation; otherwise does nothing. Walks the tree without
 * recursion, so deep chains are fine.
 */
void CheckBlockIndex();

#endif // ZELQUENT_BLOCKTREE_H
