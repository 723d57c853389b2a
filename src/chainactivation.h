#ifndef ZELQUENT_CHAINACTIVATION_H
#define ZELQUENT_CHAINACTIVATION_H

// Best-chain activation: the active chain follows the most-work block whose whole branch is
// stored and not known to be invalid. Activation finds that block among the tip
// candidates, disconnects the active blocks that are not on its branch and connects the
// branch's blocks, at most 32 per step, releasing cs_main between steps; after each step
// that moved the tip it announces the tip to peers, the UI hub and the validation
// listeners (not during initial block download).
//
// A block that breaks a rule while being connected is marked failed and its sender is
// told and scored; the search then goes on with the remaining candidates. A block whose
// connection failed in a way that stored data damaged on disk could explain (the state
// marked corruption-possible) loses its stored data instead, so that it is not tried again
// until it has been fetched and stored anew.

#include "chainlocks.h"

#include <list>

class CBlock;
class CBlockIndex;
class CTransaction;
class CValidationState;

/**
 * Moves the active chain to the most-work candidate. pblock, when given, is a block the
 * caller holds (used instead of reading it when it is the most-work candidate);
 * fAlreadyChecked says that CheckBlock passed on it. Takes cs_main itself, by try-lock
 * with 50 ms interruptible sleeps; the caller may hold it. False on an internal error
 * (the state then says why); blocks that break a rule are absorbed (the state is reset)
 * and true is returned. With pstateBlock, a failure of pblock itself while it is
 * connected is copied there and its sender is not told: the caller answers it.
 */
bool ActivateBestChain(CValidationState& state, const CBlock* pblock = nullptr, bool fAlreadyChecked = false,
                       CValidationState* pstateBlock = nullptr);

/**
 * One step toward pindexMostWork: disconnects down to the fork, then connects at most 32
 * blocks, stopping as soon as the tip has gained work, and offers the pool again what it
 * lost on the way down. True also when a block broke a rule (the state is then reset to
 * valid; pstateBlock as for ActivateBestChain); false on an internal error.
 */
bool ActivateBestChainStep(CValidationState& state, CBlockIndex* pindexMostWork, const CBlock* pblock,
                           bool fAlreadyChecked, CValidationState* pstateBlock = nullptr)
    EXCLUSIVE_LOCKS_REQUIRED(cs_main);

/**
 * Connects pindexNew, whose parent is the active tip: the block is applied to the coins,
 * the chain state flushed as needed, its transactions removed from the memory pool, the
 * tip moved and the transactions sent to the validation listeners. False, with nothing
 * applied, when the block fails (a block breaking a rule is marked failed, and its
 * sender told and scored unless fTellSource is false).
 */
bool ConnectTip(CValidationState& state, CBlockIndex* pindexNew, const CBlock* pblock, bool fAlreadyChecked,
                bool fTellSource = true) EXCLUSIVE_LOCKS_REQUIRED(cs_main);

/**
 * Disconnects the active tip, which must exist: undoes it on the coins, flushes the chain
 * state, returns its transactions to the memory pool (except coinbase, coinstake and
 * those no longer valid) and moves the tip to the parent. False when the block cannot be
 * read or undone cleanly; nothing of the tip is then changed. pDropped, when given,
 * receives the block's transactions that the pool refused and the pool transactions
 * removed with them or as spends of coins no longer there or no longer mature.
 */
bool DisconnectTip(CValidationState& state, std::list<CTransaction>* pDropped = nullptr)
    EXCLUSIVE_LOCKS_REQUIRED(cs_main);

#endif // ZELQUENT_CHAINACTIVATION_H
