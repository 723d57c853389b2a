#ifndef ZELQUENT_STAKEMODIFIER_H
#define ZELQUENT_STAKEMODIFIER_H

#include "chainlocks.h"
#include "uint256.h"

#include <cstdint>

class CBlockIndex;

/**
 * The stake modifier: a 64-bit value carried by every block index entry and mixed into
 * every kernel hash. A new one is generated at most once per modifier interval, one bit
 * per selection round from the entropy bits of up to 64 blocks of the last selection
 * interval, chosen by a hash lottery seeded with the previous modifier; other blocks
 * inherit the last one. Everything here reads mapBlockIndex, chainActive and the entries
 * under cs_main, held by the caller.
 */

/** A new modifier is generated at most once per this many seconds (on every network). */
static const int64_t MODIFIER_INTERVAL = 60;

/**
 * The modifier of the block at height 1: the first 8 bytes of SHA-256 of the ASCII text
 * "stakemodifier", read little endian. Every later modifier depends on it, so it is fixed
 * for every network and release.
 */
static const uint64_t STAKE_MODIFIER_START_VALUE = 0xa95a63f3a6fbc801ULL;

/** Length in seconds of selection section nSection (0 to 63): 3780 / (189 - 2 nSection),
 *  from 20 s up to 60 s. Any other section stops the program. */
int64_t SelectionIntervalSection(int nSection);

/** The sum of the 64 sections: 2,087 seconds. */
int64_t SelectionInterval();

/**
 * The modifier of the entry being added on top of pindexPrev (null for the genesis
 * block) and whether that entry generates it. False, with the outputs partly set, when
 * no earlier entry generated a modifier or a candidate block is missing from the index.
 */
bool ComputeNextStakeModifier(const CBlockIndex* pindexPrev, uint64_t& nStakeModifier,
                              bool& fGeneratedStakeModifier) EXCLUSIVE_LOCKS_REQUIRED(cs_main);

/**
 * The modifier a kernel staking a coin of block hashBlockFrom must use on the chain that
 * ends at pindexChainTip (the parent of the block that stakes it; the coin's block lies on
 * that chain): on the regression-test network that block's own; elsewhere the one of the
 * first later block of that chain that generated a modifier at least a selection interval
 * after it, with that block's height and time. False while no such block is on that chain
 * ("Null pindexNext\n") or when the block is not indexed.
 */
bool GetKernelStakeModifier(const uint256& hashBlockFrom, uint64_t& nStakeModifier, int& nStakeModifierHeight,
                            int64_t& nStakeModifierTime, const CBlockIndex* pindexChainTip)
    EXCLUSIVE_LOCKS_REQUIRED(cs_main);

/**
 * The chained checksum of an entry's stake data: the last four bytes, read little endian,
 * of the double SHA-256 over the parent's checksum (left out for the genesis block), then
 * nFlags, hashProofOfStake and nStakeModifier, little endian. An entry without a parent
 * must be the genesis block.
 */
uint32_t StakeModifierChecksum(const CBlockIndex* pindex);

/** False only when a modifier checkpoint exists for the height and differs from the
 *  checksum. */
bool CheckModifierCheckpoint(int nHeight, uint32_t nStakeModifierChecksum);

#endif // ZELQUENT_STAKEMODIFIER_H
