#ifndef ZELQUENT_BLOCKMESSAGE_H
#define ZELQUENT_BLOCKMESSAGE_H

// "block": a full block from a peer. A block whose parent we know goes to block
// processing unless we hold its data already; an invalid one is answered with one
// "reject" and scored once. A block whose parent we lack makes us ask the peer for the
// stretch of chain up to it; the block itself is not kept.

#include "chainlocks.h"
#include "primitives/block.h"
#include "streams.h"
#include "uint256.h"

#include <string>

class CNode;

/** The dispatcher hands "block" here only while neither importing nor reindexing. */
bool ProcessBlockMessage(CNode* pfrom, const std::string& strCommand, CDataStream& vRecv) LOCKS_EXCLUDED(cs_main);

/**
 * The peer sent hashBlock, whose parent hashPrevBlock we lack: "getblocks" with the
 * locator, without a stop hash the first time (the answer then announces the block too,
 * which is not kept), and stopping at the parent when the block is in the peer's
 * setBlockRequested already; the block's hash, or then the parent's, joins that set (its
 * oldest entry goes at MAX_BLOCKS_REQUESTED_BEFORE). Message thread.
 */
void AskPeerForBlocksBefore(CNode* pfrom, const CBlockLocator& locator, const uint256& hashBlock,
                            const uint256& hashPrevBlock);

#endif // ZELQUENT_BLOCKMESSAGE_H
