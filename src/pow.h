#ifndef ZELQUENT_POW_H
#define ZELQUENT_POW_H

#include "uint256.h"

#include <cstdint>

class CBlockHeader;
class CBlockIndex;

/**
 * Difficulty rules. All targets are 256-bit unsigned values (multiplications by 32-bit
 * factors, full long division, bits beyond 256 lost); compact targets are the nBits form
 * of uint256::SetCompact / GetCompact. Pure functions of their arguments and the selected
 * network's parameters; callers read the entries under cs_main.
 */

/**
 * The compact target of the block after pindexLast (pblock is not read):
 * - regression-test network: pindexLast's nBits;
 * - no pindexLast, or its height below 24: the proof-of-work limit;
 * - above the last proof-of-work height: target * (2340 + 2 * spacing) / 2460 with the
 *   spacing to the parent (negative counts as 1), capped at (2^256 - 1) >> 24;
 * - otherwise the running average of the last 24 targets scaled by the clamped actual
 *   timespan over 24 target spacings, at most the proof-of-work limit.
 */
uint32_t GetNextWorkRequired(const CBlockIndex* pindexLast, const CBlockHeader* pblock);

/** Whether hash is at most the target nBits; false (logged) for a negative, zero,
 *  overflowing or too-easy target. Always true where the network skips the check. */
bool CheckProofOfWork(const uint256& hash, uint32_t nBits);

/** The work of one block: floor(2^256 / (target + 1)), 0 for a negative, zero or
 *  overflowing target. */
uint256 GetBlockProof(const CBlockIndex& block);

#endif // ZELQUENT_POW_H
