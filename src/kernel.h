#ifndef ZELQUENT_KERNEL_H
#define ZELQUENT_KERNEL_H

#include "amount.h"
#include "chainlocks.h"
#include "streams.h"
#include "uint256.h"

#include <cstdint>
#include <map>
#include <memory>

class CBlock;
class CStakeInput;
class CValidationState;

/**
 * The stake kernel: a staked coin proves stake when the double SHA-256 of
 *
 *   stake modifier (8 bytes) | nTimeBlockFrom (4) | uniqueness bytes (36 or 32) | nTimeTx (4)
 *
 * (little endian, no length prefixes; 52 bytes for a plain stake, 48 for a zerocoin) is
 * below the block target times the coin's value / 100, computed in 256 bits with the
 * part above 2^256 dropped (that wrap-around is a consensus rule).
 */

/** Kernel search width: timestamps tried per search. */
static const int KERNEL_SEARCH_TIMESTAMPS = 60;

/**
 * Height of the active tip -> time (GetTimeOrMock) of the last kernel search on it.
 * Rewritten to exactly that one entry by every search that gets past the modifier;
 * starts empty; read by the staking loop to pace its searches. Guarded by cs_main.
 * Owner: the kernel search; the tests between cases empty it.
 */
extern std::map<unsigned int, unsigned int> mapKernelSearchTimes GUARDED_BY(cs_main);

/** hashKernel < (nValueIn / 100) x bnTarget, as 256-bit numbers. */
bool IsStakeTargetHit(const uint256& hashKernel, CAmount nValueIn, const uint256& bnTarget);

/** Computes the kernel hash into hashProofOfStake and tests it against the target. */
bool CheckKernelHash(const CDataStream& ssUniqueness, CAmount nValueIn, uint64_t nStakeModifier,
                     const uint256& bnTarget, uint32_t nTimeBlockFrom, uint32_t nTimeTx,
                     uint256& hashProofOfStake);

/**
 * Whether a plain stake on top of the block at nPrevHeight must be timed no earlier than
 * its own block and at least nStakeMinAge after it: from the height before the public
 * spends on (on the main and test networks from the start). Block validation and the
 * wallet's stake selection and search read this one rule.
 */
bool StakeTimeRulesApply(int nPrevHeight);

/**
 * The wallet's search for one stake input: tries the times nTimeTx + 60 down to
 * nTimeTx + 1 and stops at the first (latest) that hits, leaving it in nTimeTx and its
 * kernel hash in hashProofOfStake. Stops without success as soon as the active chain
 * height moves. Where the time rules apply on the tip, the stake must be at least
 * nStakeMinAge old at nTimeTx.
 */
bool CheckStakeKernelHash(CStakeInput* stakeInput, uint32_t nBits, uint32_t nTimeBlockFrom, uint32_t& nTimeTx,
                          uint256& hashProofOfStake) EXCLUSIVE_LOCKS_REQUIRED(cs_main);

/** The extra rules of a zerocoin stake: start height, depth and the accumulator
 *  checksum of the block ZerocoinRequiredStakeDepth below the previous block. */
bool ContextualCheckZerocoinStake(int nPreviousBlockHeight, CStakeInput* stake) EXCLUSIVE_LOCKS_REQUIRED(cs_main);

/**
 * Verifies the coin-stake of a proof-of-stake block on top of the block at
 * nPreviousBlockHeight: the stake input, the signature of its first input, its age, the
 * modifier and the kernel hash against the block's target. The stake, its origin, the
 * modifier and the times are read on the block's own chain (the one that ends at its
 * parent), so the verdict does not depend on this node's tip. Whatever stake held is
 * replaced by the input built here once it is parsed; the caller keeps it, and
 * hashProofOfStake receives the kernel hash.
 *
 * The state tells the caller how to treat a failure: a broken rule scores 100 (reject
 * code REJECT_INVALID, a "bad-cs-" reason); a failure that this node's own state may
 * cause for an honest block (its records may miss the stake off the tip, its copy of the
 * origin block is gone, it has no zerocoin chain state: a "cs-" reason) puts the state in
 * error mode, with no score.
 */
bool CheckProofOfStake(const CBlock& block, uint256& hashProofOfStake, std::unique_ptr<CStakeInput>& stake,
                       int nPreviousBlockHeight, CValidationState& state) EXCLUSIVE_LOCKS_REQUIRED(cs_main);

#endif // ZELQUENT_KERNEL_H
