#ifndef ZELQUENT_BLOCKDISCONNECT_H
#define ZELQUENT_BLOCKDISCONNECT_H

#include "chainlocks.h"

class CBlock;
class CBlockIndex;
class CCoinsViewCache;
class CValidationState;

/**
 * Undoes what connecting the block did to view, whose best block must be the block: the
 * block's outputs go, the outputs it spent come back from its undo record, the best block
 * becomes the predecessor. Then, unless blocks are being verified (fVerifyingBlocks), the
 * zerocoin serials and mints the block recorded are erased, the wallet's own mints spent
 * in it are marked unspent, and the accumulator checksums of a checkpoint the block
 * introduced are erased. Those records go only after every coin was restored, and
 * verification never touches them: it disconnects into a scratch view and must leave
 * the zerocoin database and the wallet as they are, whichever way it ends.
 *
 * Failure (false, logged): no or unreadable undo data, undo data that does not fit the
 * block, a zerocoin spend or mint that cannot be read or whose record cannot be erased.
 * The view keeps what was changed; the caller drops it. The state is only handed to the
 * mint reader.
 *
 * Unclean: the view did not hold what the block left (logged once per call) but the
 * undo went on to the end. With pfClean the result is true and *pfClean tells clean
 * from unclean (false on failure); without it only a clean undo returns true, and an
 * unclean one leaves the zerocoin records, the wallet and the checksums as they were.
 *
 * The entry and the undo file are not changed, so the block can be connected again
 * without writing new undo data.
 */
bool DisconnectBlock(const CBlock& block, CValidationState& state, const CBlockIndex* pindex, CCoinsViewCache& view,
                     bool* pfClean = nullptr) EXCLUSIVE_LOCKS_REQUIRED(cs_main);

#endif // ZELQUENT_BLOCKDISCONNECT_H
