#ifndef ZELQUENT_PEERSYNCSTATE_H
#define ZELQUENT_PEERSYNCSTATE_H

// Message handling's record of every connected peer: what block download, misbehaviour
// scoring and reject reporting need to know about it, with the process-wide counters that
// summarise the records, the statistics the network commands read, and the height getter
// of the node signals. Every record and counter is under cs_main.

#include "blockspamfilter.h"
#include "chainlocks.h"
#include "chainstate.h"
#include "netbase.h"
#include "peernetwork.h"
#include "peerstate.h"
#include "uint256.h"

#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <utility>
#include <vector>

class CBlockIndex;
class CNode;

/** One block requested from a peer and not yet received. */
struct InFlightBlock {
    uint256 hashBlock;
    const CBlockIndex* pindex;
    int64_t nRequestTime;  // microseconds
    int nValidatedAhead;   // nValidatedInFlight just before this request
    bool fValidatedHeader;
};

struct CPeerState {
    CService addrPeer;
    bool fEstablished = false;
    int nMisbehaviour = 0;
    bool fBanPending = false;
    std::string strName;
    std::vector<BlockRejectNotice> vRejects;
    const CBlockIndex* pindexBestAnnounced = nullptr;
    uint256 hashUnresolvedAnnounced;
    const CBlockIndex* pindexCommonBase = nullptr;
    bool fSyncRequested = false;
    int64_t nStallStart = 0; // microseconds; 0 while the peer holds nothing up
    std::list<InFlightBlock> listInFlight;
    int nInFlight = 0;
    bool fPreferredSource = false;
    CBlockSpamFilter spamFilter;
    // The peer's own flag, which stops its message processing at once; the record goes
    // before the peer object does.
    std::atomic<bool>* pfBanPendingOnPeer = nullptr;

    CPeerState() : spamFilter(CBlockSpamFilter::FromOptions()) {}
};

/** What getpeerinfo shows of a peer's record. */
struct CNodeStateStats {
    int nBanScore = 0;
    int nSyncedHeaderHeight = -1;
    int nSyncedBlockHeight = -1;
    std::vector<int> vInFlightHeights;
};

/**
 * The records by peer id, from InitializePeerState to FinalizePeerState, and every
 * in-flight request by block hash (peer, place in that peer's list); their counters
 * (nPreferredSources, nSyncRequestedPeers, nValidatedInFlight) are the chain state's.
 * Owner: the node signal handlers create and drop records, message handling and block
 * processing change them; the tests empty them between cases.
 */
extern std::map<NodeId, CPeerState> mapPeerStates GUARDED_BY(cs_main);
extern std::map<uint256, std::pair<NodeId, std::list<InFlightBlock>::iterator>> mapInFlightBlocks GUARDED_BY(cs_main);

/** The record of a connected peer; a peer without one is a broken invariant (abort). */
CPeerState* PeerState(NodeId id) EXCLUSIVE_LOCKS_REQUIRED(cs_main);
/** The record, or null for an id without one. */
CPeerState* FindPeerState(NodeId id) EXCLUSIVE_LOCKS_REQUIRED(cs_main);

/** Node signal: makes the peer's record (an existing one keeps everything but its name
 *  and address). */
void InitializePeerState(NodeId id, const CNode* pnode) LOCKS_EXCLUDED(cs_main);
/** Node signal: drops the peer's record, its in-flight requests and orphans, and its share
 *  of the counters. A peer without a record is logged and passed over. */
void FinalizePeerState(NodeId id) LOCKS_EXCLUDED(cs_main);

/** Fills stats from the peer's record; false, with nothing filled, when it has none. */
bool GetNodeStateStats(NodeId id, CNodeStateStats& stats) LOCKS_EXCLUDED(cs_main);

/** Node signal: the active chain's height (-1 when empty). Only tries cs_main, every
 *  50 ms, so that it may run where other locks are held. */
int GetHeight();

/** Forgets the in-flight request of the block (nothing when none). */
void MarkBlockAsReceivedByPeer(const uint256& hash) EXCLUSIVE_LOCKS_REQUIRED(cs_main);

/** The peer records as block processing reaches them (installed at start-up). */
CPeerStates& MessagePeerStates();

/** Unload step of the block index: the records forget every entry they point at (best
 *  announced, common base, in-flight requests). */
void UnloadPeerBlockState() EXCLUSIVE_LOCKS_REQUIRED(cs_main);

/** Tests: no record, every counter 0. */
void ClearPeerStates();

#endif // ZELQUENT_PEERSYNCSTATE_H
