#ifndef ZELQUENT_BLOCKMESSAGE_H
#define ZELQUENT_BLOCKMESSAGE_H

// "block": a full block from a peer. A block whose parent we know goes to block
// processing unless we hold its data already; an invalid one is answered with one
// "reject" and scored once. A block whose parent we lack makes us ask the peer for the
// chain after our tip; the block itself is not kept. A block on a parent whose refusal
// stands (blockrefusals.h) is remembered with it instead, and nothing is asked.

#include "chainlocks.h"
#include "primitives/block.h"
#include "streams.h"

#include <string>

class CNode;

/** The dispatcher hands "block" here only while neither importing nor reindexing. */
bool ProcessBlockMessage(CNode* pfrom, const std::string& strCommand, CDataStream& vRecv) LOCKS_EXCLUDED(cs_main);

/**
 * The peer sent a block whose parent we lack: "getblocks" with the locator of our tip and
 * no stop hash, every time. The block is not kept, so the answer must announce it and
 * its parent too: a stop at the block or its parent would leave the last one or two
 * blocks of a sync unannounced for good, since no further batch announces them.
 * Message thread.
 */
void AskPeerForBlocksAfterTip(CNode* pfrom, const CBlockLocator& locator);

#endif // ZELQUENT_BLOCKMESSAGE_H
