#ifndef ZELQUENT_REORG_H
#define ZELQUENT_REORG_H

// Forcing the active chain backwards: the operator's invalidation of a block, and the
// replay of the last blocks that the reprocessing of refused blocks asks for. Both leave
// the new tip to ActivateBestChain, which their callers run afterwards.

#include "chainlocks.h"
#include "uint256.h"

class CBlockIndex;
class CValidationState;

/**
 * Marks pindex failed (BLOCK_FAILED_VALID) and disconnects the active chain down to its
 * parent, marking every disconnected block BLOCK_FAILED_CHILD; then puts back every
 * complete, valid entry that does not order below the new tip into the candidates and
 * records the block as invalid. The data and undo data stay. The genesis block is
 * refused (state error, nothing changed): no chain would be left. False when a
 * disconnection failed; the blocks disconnected so far stay disconnected.
 */
bool InvalidateBlock(CValidationState& state, CBlockIndex* pindex) EXCLUSIVE_LOCKS_REQUIRED(cs_main);

/**
 * Completes an invalidation that a stop cut short: when a block of the active chain is
 * marked failed (the coins were flushed with the marks while the chain was being
 * disconnected), disconnects the chain down to the parent of the lowest such block as
 * InvalidateBlock would (logged). True when nothing was marked or all was disconnected;
 * false (state error) when a disconnection failed or the genesis block is marked.
 */
bool ResumeInvalidation(CValidationState& state) EXCLUSIVE_LOCKS_REQUIRED(cs_main);

/**
 * Whether reconsidering pindex (ReconsiderBlock clears the failure of the entry, its
 * ancestors and its descendants) would clear the failure of a block that the operator
 * invalidated with InvalidateBlock and that is still marked failed. Block acceptance never
 * does that on a peer's behalf. The operator's invalidations are remembered for the life
 * of the process; only the tests between cases forget them (ForgetOperatorInvalidations,
 * which takes cs_main itself).
 */
bool WouldUndoOperatorInvalidation(const CBlockIndex* pindex) EXCLUSIVE_LOCKS_REQUIRED(cs_main);
void ForgetOperatorInvalidations();

/**
 * Takes cs_main and disconnects the tip nCount + 1 times, so that the blocks are connected
 * again by the next activation. Refused (logged, nothing disconnected) when that would
 * reach the genesis block; stops at the first disconnection that fails. True when all
 * were disconnected.
 */
bool DisconnectBlocksAndReprocess(int nCount);

#endif // ZELQUENT_REORG_H
