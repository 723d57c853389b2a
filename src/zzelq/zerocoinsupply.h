#ifndef ZELQUENT_ZZELQ_ZEROCOINSUPPLY_H
#define ZELQUENT_ZZELQ_ZEROCOINSUPPLY_H

// The zerocoin supply each block-index entry carries (the denominations its block minted,
// and the coins of each denomination in circulation after it), and the start-up passes
// that recount it from the stored blocks.

#include <list>
#include <string>

#include "chainlocks.h"
#include "primitives/block.h"
#include "uint256.h"

class CBlockIndex;

namespace zerocoin
{
class ZerocoinParams;
}

namespace zzelq
{
/**
 * The entry's minted denominations and counts: the parent's counts (zero above a parent
 * before header version 4, so a reconnect never counts twice), plus the block's mints,
 * minus its spends; false (logged) when a count would drop below zero. Unless fJustCheck
 * the wallet learns of its own mints. On the main network the block one above the
 * wrapped-serial height also gets the wrapped serials, once.
 */
bool UpdateZZELQSupply(const CBlock& block, CBlockIndex* pindex, bool fJustCheck) EXCLUSIVE_LOCKS_REQUIRED(cs_main);
/** Parses every zerocoin spend of the block; std::runtime_error ("Failed to parse public
 *  spend") for a public spend that does not parse. Keeps nothing. */
void RecordInvalidZerocoinSpends(const CBlock& block) EXCLUSIVE_LOCKS_REQUIRED(cs_main);

/** The start-up progress of height h in a pass from nStart to the tip: 1 to 99. */
int PassProgress(int h, int nStart, int nTip);

/** Rebuild every active-chain entry's minted denominations from its block (in memory;
 *  the spent recount that follows writes them). An unreadable block aborts the node. */
void RecalculateZZELQMinted() EXCLUSIVE_LOCKS_REQUIRED(cs_main);
/** Rebuild and write every entry's counts from its parent's, its mints and its spends. */
void RecalculateZZELQSpent() EXCLUSIVE_LOCKS_REQUIRED(cs_main);
/** Adds the wrapped serials to every entry from the wrapped-serial height on. */
void AddWrappedSerialsInflation() EXCLUSIVE_LOCKS_REQUIRED(cs_main);
/**
 * Recomputes the listed checkpoints that the active chain carries and stores their
 * values, removing each from the list; false with strError when one cannot be computed or
 * differs from the chain's. A shutdown request ends it early with false, strError as it
 * was and the list kept.
 */
bool ReindexAccumulators(std::list<uint256>& listCheckpoints, std::string& strError) EXCLUSIVE_LOCKS_REQUIRED(cs_main);
} // namespace zzelq

#endif // ZELQUENT_ZZELQ_ZEROCOINSUPPLY_H
