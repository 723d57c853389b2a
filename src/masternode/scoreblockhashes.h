#ifndef ZELQUENT_MASTERNODE_SCOREBLOCKHASHES_H
#define ZELQUENT_MASTERNODE_SCOREBLOCKHASHES_H

// The block hash by which every masternode score of a height is computed: for a height h
// with 2 <= h <= tip height + 1 the hash of the active-chain block at h - 1; height 0
// stands for the tip's height (so the block below the tip), a negative height gives the
// tip; height 1, heights above tip height + 1 and the genesis block fail.

#include "chainlocks.h"
#include "uint256.h"

#include <cstdint>

/** Answers cached per height are kept while their block is on the active chain, at most
 *  this many, the lowest heights dropped first. */
static const size_t MAX_SCORE_BLOCK_HASHES = 20000;

bool GetBlockHashForScore(uint256& hashRet, int64_t nBlockHeight) EXCLUSIVE_LOCKS_REQUIRED(cs_main);

/** Forgets every cached answer (the tests, between cases). */
void ClearScoreBlockHashes() EXCLUSIVE_LOCKS_REQUIRED(cs_main);

#endif // ZELQUENT_MASTERNODE_SCOREBLOCKHASHES_H
