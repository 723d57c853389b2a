#ifndef ZELQUENT_BLOCKSTAKECHECKS_H
#define ZELQUENT_BLOCKSTAKECHECKS_H

// The checks of a proof-of-stake block that need the chain around it, made by block
// acceptance after the contextual checks: nothing in the block spends what its coinstake
// stakes, no zerocoin serial is spent twice in it, and the stake is still unspent where the
// block would attach: on the active chain, or, for a block on a fork, along the fork and
// in the active chain below the split.

#include "chainlocks.h"

class CBlock;
class CBlockIndex;
class CValidationState;

/**
 * For the proof-of-stake block of entry pindex (its header accepted). Rule breaks score
 * 100 in the state; the failures that blame no one (the fork too deep, a fork block not on
 * disk, stake inputs missing or spent in the main chain, a coinstake input spent twice in
 * the block) only log and leave the state valid.
 */
bool CheckBlockStakeSpends(const CBlock& block, CValidationState& state, const CBlockIndex* pindex)
    EXCLUSIVE_LOCKS_REQUIRED(cs_main);

/**
 * Whether a proof-of-stake block on pindexPrev would fork off the active chain by a branch
 * of the reorganisation limit or more (or meet it nowhere), which CheckBlockStakeSpends
 * refuses as "forked chain longer than maximum reorg limit". Reads no block.
 */
bool IsStakeBranchTooLong(const CBlockIndex* pindexPrev) EXCLUSIVE_LOCKS_REQUIRED(cs_main);

#endif // ZELQUENT_BLOCKSTAKECHECKS_H
