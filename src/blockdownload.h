#ifndef ZELQUENT_BLOCKDOWNLOAD_H
#define ZELQUENT_BLOCKDOWNLOAD_H

// Block download bookkeeping: which blocks each peer has announced, every outstanding
// block request, the choice of blocks to ask a peer for, and the peers that hold the
// download up. Everything is under cs_main, on the peer records.

#include "chainlocks.h"
#include "peernetwork.h"
#include "protocol.h"
#include "uint256.h"

#include <cstdint>
#include <vector>

class CBlockIndex;
class CNode;
struct CPeerState;

/** Most blocks in flight from one peer. */
static const int MAX_BLOCKS_IN_TRANSIT_PER_PEER = 16;
/** No block further than this above a peer's common base is requested. */
static const int BLOCK_DOWNLOAD_WINDOW = 1024;
/** A peer that holds the window up this long is disconnected (microseconds). */
static const int64_t BLOCK_STALLING_TIMEOUT = 2 * 1000 * 1000;
/** Microseconds per second of target spacing a request may take, times (4 + blocks ahead). */
static const int64_t BLOCK_DOWNLOAD_TIMEOUT_PER_SPACING = 500 * 1000;

/** The peer announced the block (an unknown hash is remembered for later). */
void NoteBlockAnnouncement(NodeId id, const uint256& hash) EXCLUSIVE_LOCKS_REQUIRED(cs_main);
/** Retries the peer's remembered unresolved announcement. */
void ResolvePendingAnnouncement(NodeId id) EXCLUSIVE_LOCKS_REQUIRED(cs_main);
/** Records a request of the block from the peer (dropping any earlier one for it). */
void MarkBlockAsRequested(NodeId id, const uint256& hash, const CBlockIndex* pindex) EXCLUSIVE_LOCKS_REQUIRED(cs_main);
/** Whether any peer has the block in flight. */
bool IsBlockInFlight(const uint256& hash) EXCLUSIVE_LOCKS_REQUIRED(cs_main);

const CBlockIndex* FindCommonAncestor(const CBlockIndex* pa, const CBlockIndex* pb);

/**
 * Up to nCount blocks of the peer's announced chain to request next, lowest first, from
 * its download window; nodeStaller names the peer whose in-flight block holds the window
 * up when nothing could be chosen (else it stays as the caller set it, -1).
 */
void SelectBlocksToFetch(NodeId id, unsigned int nCount, std::vector<const CBlockIndex*>& vBlocks,
                         NodeId& nodeStaller) EXCLUSIVE_LOCKS_REQUIRED(cs_main);

/** The microseconds a request may take: 500,000 x spacing x (4 + blocks ahead), in 64 bits. */
int64_t BlockDownloadTimeout(int64_t nTargetSpacing, int nValidatedAhead);

/** Marks the peer for disconnection when it stalls the window or its oldest request timed
 *  out; true when it did. */
bool CheckDownloadTimeouts(CNode* pto, const CPeerState& state, int64_t nNow) EXCLUSIVE_LOCKS_REQUIRED(cs_main);

/** Adds the peer's next block requests to vGetData and records them; starts the stall
 *  period of the peer that holds the window up when this one got nothing. */
void RequestBlocks(CNode* pto, CPeerState& state, bool fFetch, int64_t nNow, std::vector<CInv>& vGetData)
    EXCLUSIVE_LOCKS_REQUIRED(cs_main);

#endif // ZELQUENT_BLOCKDOWNLOAD_H
