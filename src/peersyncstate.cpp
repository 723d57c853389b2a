#include "peersyncstate.h"

#include "addrman.h"
#include "chain.h"
#include "chainstate.h"
#include "logging.h"
#include "misbehaviour.h"
#include "net.h"
#include "orphantxs.h"
#include "utiltime.h"

#include <cstdlib>

std::map<NodeId, CPeerState> mapPeerStates;
std::map<uint256, std::pair<NodeId, std::list<InFlightBlock>::iterator>> mapInFlightBlocks;

CPeerState* FindPeerState(NodeId id)
{
    const auto it = mapPeerStates.find(id);
    return it == mapPeerStates.end() ? nullptr : &it->second;
}

CPeerState* PeerState(NodeId id)
{
    CPeerState* state = FindPeerState(id);
    if (state == nullptr) {
        LogFormatted("PeerState: state != NULL fails for peer=%d\n", id);
        std::abort();
    }
    return state;
}

void InitializePeerState(NodeId id, const CNode* pnode)
{
    LOCK(cs_main);
    CPeerState& state = mapPeerStates[id];
    state.strName = pnode->addrName;
    state.addrPeer = pnode->addr;
    state.pfBanPendingOnPeer = &pnode->fBanPending;
}

void FinalizePeerState(NodeId id)
{
    LOCK(cs_main);
    CPeerState* state = FindPeerState(id);
    if (state == nullptr) {
        // A peer made before message handling was connected has no record.
        LogFormatted("FinalizePeerState: no record of peer=%d\n", id);
        return;
    }
    if (state->fSyncRequested)
        nSyncRequestedPeers--;
    if (state->nMisbehaviour == 0 && state->fEstablished)
        AddressCurrentlyConnected(state->addrPeer);
    for (const InFlightBlock& entry : state->listInFlight) {
        mapInFlightBlocks.erase(entry.hashBlock);
        if (entry.fValidatedHeader)
            nValidatedInFlight--;
    }
    RemoveOrphansOfPeer(id);
    if (state->fPreferredSource)
        nPreferredSources--;
    mapPeerStates.erase(id);
}

bool GetNodeStateStats(NodeId id, CNodeStateStats& stats)
{
    LOCK(cs_main);
    const CPeerState* state = FindPeerState(id);
    if (state == nullptr)
        return false;
    stats.nBanScore = state->nMisbehaviour;
    stats.nSyncedHeaderHeight = state->pindexBestAnnounced ? state->pindexBestAnnounced->nHeight : -1;
    stats.nSyncedBlockHeight = state->pindexCommonBase ? state->pindexCommonBase->nHeight : -1;
    stats.vInFlightHeights.clear();
    for (const InFlightBlock& entry : state->listInFlight) {
        if (entry.pindex != nullptr)
            stats.vInFlightHeights.push_back(entry.pindex->nHeight);
    }
    return true;
}

namespace {
// Polled rather than waited for: the "version" build asks for the height while the
// caller may hold locks below cs_main.
bool TryActiveHeight(int& nHeight) NO_THREAD_SAFETY_ANALYSIS
{
    TRY_LOCK(cs_main, lockMain);
    if (!lockMain) return false;
    nHeight = chainActive.Height();
    return true;
}
} // namespace

int GetHeight()
{
    int nHeight = -1;
    while (!TryActiveHeight(nHeight))
        SleepMillis(50);
    return nHeight;
}

void MarkBlockAsReceivedByPeer(const uint256& hash)
{
    const auto it = mapInFlightBlocks.find(hash);
    if (it == mapInFlightBlocks.end())
        return;
    CPeerState* state = FindPeerState(it->second.first);
    if (state != nullptr) {
        if (it->second.second->fValidatedHeader)
            nValidatedInFlight--;
        state->listInFlight.erase(it->second.second);
        state->nInFlight--;
        state->nStallStart = 0;
    }
    mapInFlightBlocks.erase(it);
}

namespace {

class CMessagePeerStates : public CPeerStates
{
public:
    void MarkBlockAsReceived(const uint256& hash) override EXCLUSIVE_LOCKS_REQUIRED(cs_main)
    {
        MarkBlockAsReceivedByPeer(hash);
    }
    void Misbehaving(NodeId id, int nHowMuch, const std::string& strReason) override EXCLUSIVE_LOCKS_REQUIRED(cs_main)
    {
        ScoreMisbehaviour(id, nHowMuch, strReason);
    }
    CBlockSpamFilter* GetBlockSpamFilter(NodeId id) override EXCLUSIVE_LOCKS_REQUIRED(cs_main)
    {
        CPeerState* state = FindPeerState(id);
        return state ? &state->spamFilter : nullptr;
    }
    bool QueueBlockReject(NodeId id, const BlockRejectNotice& reject) override EXCLUSIVE_LOCKS_REQUIRED(cs_main)
    {
        CPeerState* state = FindPeerState(id);
        if (state == nullptr)
            return false;
        BlockRejectNotice notice = reject;
        if (notice.strReason.size() > MAX_REJECT_REASON_LENGTH)
            notice.strReason.resize(MAX_REJECT_REASON_LENGTH);
        state->vRejects.push_back(notice);
        return true;
    }
};

} // namespace

CPeerStates& MessagePeerStates()
{
    static CMessagePeerStates states;
    return states;
}

void UnloadPeerBlockState()
{
    for (auto& entry : mapPeerStates) {
        CPeerState& state = entry.second;
        state.pindexBestAnnounced = nullptr;
        state.pindexCommonBase = nullptr;
        state.listInFlight.clear();
        state.nInFlight = 0;
        state.nStallStart = 0;
    }
    mapInFlightBlocks.clear();
    nValidatedInFlight = 0;
}

void ClearPeerStates()
{
    LOCK(cs_main);
    mapPeerStates.clear();
    mapInFlightBlocks.clear();
    nPreferredSources = 0;
    nSyncRequestedPeers = 0;
    nValidatedInFlight = 0;
}
