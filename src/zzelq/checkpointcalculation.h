#ifndef ZELQUENT_ZZELQ_CHECKPOINTCALCULATION_H
#define ZELQUENT_ZZELQ_CHECKPOINTCALCULATION_H

// The accumulator checkpoint a block must carry. Below the version-2 height it is zero;
// off multiples of 10 it repeats the previous block's; at a multiple of 10, H, it adds the
// mints of blocks H-20 to H-11 to the accumulators of the previous checkpoint, and stays
// the previous one when that window holds no mint.

#include <cstdint>
#include <functional>

#include "chainlocks.h"
#include "primitives/block.h"
#include "uint256.h"
#include "zerocoin/bignum.h"
#include "zerocoin/denominations.h"
#include "zzelq/accumulatormap.h"
#include "zzelq/accumulators.h"

class CBlockIndex;

namespace zzelq
{
/** Reads the block at a height of the chain being accumulated; false when it cannot. */
typedef std::function<bool(int nHeight, CBlock& block)> BlockAtHeightReader;

/**
 * The window of the checkpoint at nHeight, from nHeightStart - 20 while below nHeight - 10
 * and at or above the zerocoin start height: each block's mints (fFilter skips the
 * built-in invalid outpoints) raised into map, unchecked; nMints counts them. False
 * (logged) when a block cannot be read, a mint does not convert, or shutdown is
 * requested (no message). The chain tool runs the same window over its own blocks.
 */
bool AccumulateCheckpointWindow(int nHeight, int nHeightStart, const BlockAtHeightReader& readBlock, bool fFilter,
                                AccumulatorMap& map, int& nMints);

/** The accumulators the checkpoint at nHeight starts from, and the window's start. A
 *  previous checkpoint whose values are missing is queued in listMissingCheckpoints. */
bool InitializeAccumulators(int nHeight, int& nHeightStart, AccumulatorMap& map) EXCLUSIVE_LOCKS_REQUIRED(cs_main);
/** The checkpoint a block at nHeight on the active chain's tip carries; map holds its
 *  accumulators when it was computed. */
bool CalculateAccumulatorCheckpoint(int nHeight, uint256& nCheckpoint, AccumulatorMap& map)
    EXCLUSIVE_LOCKS_REQUIRED(cs_main);
/** Whether the block of pindex (whose parent is the tip) carries the checkpoint its height
 *  requires; UNAVAILABLE when it cannot be computed here. */
AccumulatorCheckpointCheck ValidateAccumulatorCheckpoint(const CBlock& block, const CBlockIndex* pindex,
                                                         AccumulatorMap& map) EXCLUSIVE_LOCKS_REQUIRED(cs_main);
/** The denomination's accumulator value at nHeight; up to 20 above the version-2 height
 *  it comes from the embedded table (nHeight becomes the entry's height). False for the
 *  error denomination (what a peer's number that names none maps to). */
bool GetAccumulatorValue(int& nHeight, ZerocoinDenomination denomination, CBigNum& bnValue)
    EXCLUSIVE_LOCKS_REQUIRED(cs_main);
/** The height of the first block from the zerocoin start of the chain that ends at
 *  pindexTip whose checkpoint carries the checksum, in ten-block steps once on a multiple
 *  of 10; 0 when none. */
int GetChecksumHeight(uint32_t nChecksum, ZerocoinDenomination denomination, const CBlockIndex* pindexTip)
    EXCLUSIVE_LOCKS_REQUIRED(cs_main);
/** The same on the active chain. */
int GetChecksumHeight(uint32_t nChecksum, ZerocoinDenomination denomination) EXCLUSIVE_LOCKS_REQUIRED(cs_main);
} // namespace zzelq

#endif // ZELQUENT_ZZELQ_CHECKPOINTCALCULATION_H
