#ifndef ZELQUENT_CHECKPOINTS_H
#define ZELQUENT_CHECKPOINTS_H

#include "chainlocks.h"
#include "chainparams.h"
#include "uint256.h"

#include <atomic>
#include <cstdint>

class CBlockIndex;

/**
 * Questions against the selected network's checkpoint record (CChainParams::
 * GetCheckpointData): a map of heights to block hashes the chain must pass through, and
 * the figures that estimate the verification work left.
 */

/** The three checkpoint lookups answer as if there were none while false (-checkpoints);
 *  true at start, set once by start-up. */
extern std::atomic<bool> fCheckpointsEnabled;

/**
 * True when checkpoints are off; at a height without a checkpoint, !fMatchesCheckpoint (an
 * ordinary check passes, an exact-match test fails); else whether hash is the checkpoint's.
 */
bool CheckBlockAgainstCheckpoints(int nHeight, const uint256& hash, bool fMatchesCheckpoint);

/** The highest checkpoint height; 0 when checkpoints are off. */
int GetLastCheckpointHeight();

/** The entry of the highest checkpoint that mapBlockIndex holds (on the active chain or
 *  not), or null; null when checkpoints are off. */
CBlockIndex* GetLastCheckpointIndex() EXCLUSIVE_LOCKS_REQUIRED(cs_main);

/**
 * The estimated share, 0 to 1, of all verification work done at pindex (0 for null):
 * transactions up to the last checkpoint count 1 each, later ones (and the expected ones
 * since) fSigchecks ? 5 : 1 each.
 */
double GuessVerificationProgress(const CBlockIndex* pindex, bool fSigchecks = true);

/** The same estimate over a given checkpoint record at the time nNow (seconds). */
double GuessVerificationProgress(const CCheckpointData& data, const CBlockIndex* pindex, bool fSigchecks,
                                 int64_t nNow);

#endif // ZELQUENT_CHECKPOINTS_H
