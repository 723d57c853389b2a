#ifndef ZELQUENT_TEST_STORAGECHAIN_H
#define ZELQUENT_TEST_STORAGECHAIN_H

// A synthetic chain kept the way block acceptance and connection keep it: each block is
// written to a block file and indexed, and connecting it spends output 1 of the previous
// block's coinbase (leaving undo data) and adds its own outputs to pcoinsTip. Used by the
// storage tests and by the child process of the crash test.

#include <cstdint>

#include "blockundo.h"
#include "chain.h"
#include "chainlocks.h"
#include "primitives/block.h"

/**
 * Block nHeight on top of hashPrev: a coinbase whose output 1 carries a script of
 * nSpendScriptBytes bytes (the undo data when it is spent), then, above height 1, a
 * transaction spending output 1 of prevCoinbase with an output of nPaddingBytes bytes.
 */
CBlock MakeTestBlock(const uint256& hashPrev, int nHeight, const CTransaction* prevCoinbase,
                     size_t nSpendScriptBytes = 40, size_t nPaddingBytes = 0);

/**
 * Stores the block (FindBlockPos, WriteBlockToDisk) and indexes it on top of pprev (null
 * for the first block), marked dirty. Null when something could not be written.
 */
CBlockIndex* StoreTestBlock(const CBlock& block, CBlockIndex* pprev) EXCLUSIVE_LOCKS_REQUIRED(cs_main);

/**
 * Applies the block to pcoinsTip, writes its undo data with the parent's hash, marks the
 * entry as having undo data, and makes it the tip of chainActive and the coins' best block.
 */
bool ConnectTestBlock(const CBlock& block, CBlockIndex* pindex) EXCLUSIVE_LOCKS_REQUIRED(cs_main);

#endif // ZELQUENT_TEST_STORAGECHAIN_H
