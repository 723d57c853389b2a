#ifndef ZELQUENT_LOADBLOCKINDEX_H
#define ZELQUENT_LOADBLOCKINDEX_H

#include "chainlocks.h"

#include <string>

/**
 * Rebuilds the in-memory block index from the block tree database at start-up, after the
 * block tree and chain-state databases are open and before the chain is activated: every
 * stored entry and the kept refusals of payee and value (blockrefusals.h), then what is
 * not stored (chain work, chain transaction counts with the unlinked map, skip pointers,
 * tip candidates, the best header, the best invalid entry), the block-file bookkeeping,
 * the stored flags (fReindex, fTxIndex) and the active tip at the coins' best block.
 * Writes the flag "shutdown" as false, so that a false value at the next start tells that
 * this run did not shut down cleanly.
 *
 * False (logged) when the stored index cannot be read, is damaged (an entry not one above
 * its parent, a parentless entry other than genesis, counts or validity that do not fit
 * an entry's status or its parent's, a failed child without an invalid ancestor, chain
 * work or transaction totals that overflow, a last block file below 0 or beyond the
 * files on disk + 1), the coins' best block is not a complete entry, or a blk file
 * holding block data cannot be opened; the partly filled index stays for start-up to
 * report. A coins' best block marked failed (a stopped invalidation) is kept as the tip
 * candidate for ResumeInvalidation. True with an empty active chain when the coins have
 * no best block yet, and at once, with nothing derived, when the index lacks the
 * network's genesis block.
 *
 * An index that lost what the files and the coins still hold is refused, with strError
 * naming -reindex for the user: a coins' best block the index does not hold (connecting
 * the genesis block over those coins cannot work), and an empty index over block files
 * holding more than the genesis block (its first block would be written over them).
 */
bool LoadBlockIndexDB(std::string& strError) EXCLUSIVE_LOCKS_REQUIRED(cs_main);

/** True at once while reindexing (the index is rebuilt from the block files instead),
 *  else LoadBlockIndexDB. */
bool LoadBlockIndexUnlessReindex(std::string& strError) EXCLUSIVE_LOCKS_REQUIRED(cs_main);

#endif // ZELQUENT_LOADBLOCKINDEX_H
