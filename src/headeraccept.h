#ifndef ZELQUENT_HEADERACCEPT_H
#define ZELQUENT_HEADERACCEPT_H

// Entering a block's header into the block tree: the checks a header passes on its way
// in, and the new entry with its chain work, chain trust, stake fields and the advance of
// pindexBestHeader.

#include "chainlocks.h"

class CBlock;
class CBlockIndex;
class CValidationState;

/**
 * Accepts the header of block into the tree: a known hash hands out its entry (refused
 * with "duplicate" when the entry failed); otherwise the context-free header rules
 * without the proof of work, a known parent that has not failed ("bad-prevblk"), the
 * contextual header rules, then AddToBlockIndex. *ppindex (when given) receives the
 * entry whenever there is one.
 */
bool AcceptBlockHeader(const CBlock& block, CValidationState& state, CBlockIndex** ppindex = nullptr)
    EXCLUSIVE_LOCKS_REQUIRED(cs_main);

/**
 * The entry of block's hash, created when new: the header fields, the stake outpoint and
 * time of a proof-of-stake block, linked under a known parent (height, skip pointer,
 * chain trust, stake entropy bit, proof-of-stake hash, stake modifier and its checksum),
 * chain work, validity BLOCK_VALID_TREE, sequence id 0, marked dirty. The stake
 * bookkeeping never refuses a header: what goes wrong there is only logged. Only the
 * header and, for the proof-of-stake fields, the transactions of block are read.
 */
CBlockIndex* AddToBlockIndex(const CBlock& block) EXCLUSIVE_LOCKS_REQUIRED(cs_main);

#endif // ZELQUENT_HEADERACCEPT_H
