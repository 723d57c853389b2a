#ifndef ZELQUENT_LOADBLOCKINDEX_H
#define ZELQUENT_LOADBLOCKINDEX_H

#include "chainlocks.h"

/**
 * Rebuilds the in-memory block index from the block tree database at start-up, after the
 * block tree and chain-state databases are open and before the chain is activated: every
 * stored entry, then what is not stored (chain work, chain transaction counts with the
 * unlinked map, skip pointers, tip candidates, the best header, the best invalid entry),
 * the block-file bookkeeping, the stored flags (fReindex, fTxIndex) and the active tip
 * at the coins' best block. Writes the flag "shutdown" as false, so that a false value at
 * the next start tells that this run did not shut down cleanly.
 *
 * False when the stored index cannot be read or a blk file holding block data cannot be
 * opened; the partly filled index stays for start-up to report. True with an empty
 * active chain when the coins' best block is not in the index.
 */
bool LoadBlockIndexDB() EXCLUSIVE_LOCKS_REQUIRED(cs_main);

/** True at once while reindexing (the index is rebuilt from the block files instead),
 *  else LoadBlockIndexDB. */
bool LoadBlockIndexUnlessReindex() EXCLUSIVE_LOCKS_REQUIRED(cs_main);

#endif // ZELQUENT_LOADBLOCKINDEX_H
