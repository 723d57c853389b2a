#include "blockdownload.h"

#include "chain.h"
#include "chainparams.h"
#include "chainstate.h"
#include "logging.h"
#include "net.h"
#include "peersyncstate.h"
#include "protocol.h"
#include "utiltime.h"

#include <algorithm>
#include <cstdlib>

namespace {

bool UsableAnnouncement(const CBlockIndex* pindex) { return pindex != nullptr && pindex->nChainWork > uint256(); }

void ImproveBestAnnounced(CPeerState& state, const CBlockIndex* pindex)
{
    if (state.pindexBestAnnounced == nullptr || pindex->nChainWork >= state.pindexBestAnnounced->nChainWork)
        state.pindexBestAnnounced = pindex;
}

const CBlockIndex* FindIndex(const uint256& hash) EXCLUSIVE_LOCKS_REQUIRED(cs_main)
{
    const auto it = mapBlockIndex.find(hash);
    return it == mapBlockIndex.end() ? nullptr : it->second;
}

} // namespace

void ResolvePendingAnnouncement(NodeId id)
{
    CPeerState* state = PeerState(id);
    if (state->hashUnresolvedAnnounced == uint256())
        return;
    const CBlockIndex* pindex = FindIndex(state->hashUnresolvedAnnounced);
    if (!UsableAnnouncement(pindex))
        return;
    ImproveBestAnnounced(*state, pindex);
    state->hashUnresolvedAnnounced = uint256();
}

void NoteBlockAnnouncement(NodeId id, const uint256& hash)
{
    CPeerState* state = PeerState(id);
    ResolvePendingAnnouncement(id);
    const CBlockIndex* pindex = FindIndex(hash);
    if (UsableAnnouncement(pindex))
        ImproveBestAnnounced(*state, pindex);
    else
        state->hashUnresolvedAnnounced = hash;
}

void MarkBlockAsRequested(NodeId id, const uint256& hash, const CBlockIndex* pindex)
{
    CPeerState* state = PeerState(id);
    MarkBlockAsReceivedByPeer(hash);
    state->listInFlight.push_back(InFlightBlock{hash, pindex, GetTimeMicroseconds(), nValidatedInFlight, true});
    nValidatedInFlight++;
    state->nInFlight++;
    mapInFlightBlocks[hash] = std::make_pair(id, std::prev(state->listInFlight.end()));
}

bool IsBlockInFlight(const uint256& hash) { return mapInFlightBlocks.count(hash) != 0; }

const CBlockIndex* FindCommonAncestor(const CBlockIndex* pa, const CBlockIndex* pb)
{
    if (pa->nHeight > pb->nHeight)
        pa = pa->GetAncestor(pb->nHeight);
    else if (pb->nHeight > pa->nHeight)
        pb = pb->GetAncestor(pa->nHeight);
    while (pa != pb && pa != nullptr && pb != nullptr) {
        pa = pa->pprev;
        pb = pb->pprev;
    }
    if (pa != pb) {
        LogFormatted("FindCommonAncestor: pa == pb fails\n");
        std::abort();
    }
    return pa;
}

void SelectBlocksToFetch(NodeId id, unsigned int nCount, std::vector<const CBlockIndex*>& vBlocks,
                         NodeId& nodeStaller)
{
    if (nCount == 0)
        return;
    vBlocks.reserve(vBlocks.size() + nCount);
    CPeerState* state = PeerState(id);
    ResolvePendingAnnouncement(id);
    if (state->pindexBestAnnounced == nullptr || chainActive.Tip() == nullptr ||
        state->pindexBestAnnounced->nChainWork < chainActive.Tip()->nChainWork)
        return;
    if (state->pindexCommonBase == nullptr)
        state->pindexCommonBase = chainActive[std::min(state->pindexBestAnnounced->nHeight, chainActive.Height())];
    state->pindexCommonBase = FindCommonAncestor(state->pindexCommonBase, state->pindexBestAnnounced);
    if (state->pindexCommonBase == state->pindexBestAnnounced)
        return;

    std::vector<const CBlockIndex*> vToFetch;
    const CBlockIndex* pindexWalk = state->pindexCommonBase;
    const int nWindowEnd = state->pindexCommonBase->nHeight + BLOCK_DOWNLOAD_WINDOW;
    const int nMaxHeight = std::min(state->pindexBestAnnounced->nHeight, nWindowEnd + 1);
    NodeId waitingFor = -1;
    while (pindexWalk->nHeight < nMaxHeight) {
        const int nToFetch = std::min(nMaxHeight - pindexWalk->nHeight,
                                      std::max<int>(int(nCount) - int(vBlocks.size()), 128));
        vToFetch.resize(nToFetch);
        pindexWalk = state->pindexBestAnnounced->GetAncestor(pindexWalk->nHeight + nToFetch);
        vToFetch[nToFetch - 1] = pindexWalk;
        for (int i = nToFetch - 1; i > 0; i--)
            vToFetch[i - 1] = vToFetch[i]->pprev;

        for (const CBlockIndex* pindex : vToFetch) {
            if ((pindex->nStatus & BLOCK_FAILED_MASK) || !pindex->IsValid(BLOCK_VALID_TREE))
                return; // the peer's chain is invalid
            if (pindex->nStatus & BLOCK_HAVE_DATA) {
                if (pindex->nChainTx != 0)
                    state->pindexCommonBase = pindex;
                continue;
            }
            const auto itInFlight = mapInFlightBlocks.find(pindex->GetBlockHash());
            if (itInFlight == mapInFlightBlocks.end()) {
                if (pindex->nHeight > nWindowEnd) {
                    if (vBlocks.empty() && waitingFor != id)
                        nodeStaller = waitingFor;
                    return;
                }
                vBlocks.push_back(pindex);
                if (vBlocks.size() == nCount)
                    return;
            } else if (waitingFor == -1) {
                waitingFor = itInFlight->second.first;
            }
        }
    }
}

int64_t BlockDownloadTimeout(int64_t nTargetSpacing, int nValidatedAhead)
{
    return BLOCK_DOWNLOAD_TIMEOUT_PER_SPACING * nTargetSpacing * (4 + int64_t(nValidatedAhead));
}

bool CheckDownloadTimeouts(CNode* pto, const CPeerState& state, int64_t nNow)
{
    if (state.nStallStart != 0 && state.nStallStart < nNow - BLOCK_STALLING_TIMEOUT) {
        LogFormatted("Peer=%d is stalling block download, disconnecting\n", pto->GetId());
        pto->fDisconnect = true;
        return true;
    }
    if (!state.listInFlight.empty()) {
        const InFlightBlock& oldest = state.listInFlight.front();
        if (oldest.nRequestTime < nNow - BlockDownloadTimeout(Params().TargetSpacing(), oldest.nValidatedAhead)) {
            LogFormatted("Timeout downloading block %s from peer=%d, disconnecting\n", oldest.hashBlock.ToString(),
                         pto->GetId());
            pto->fDisconnect = true;
            return true;
        }
    }
    return false;
}

void RequestBlocks(CNode* pto, CPeerState& state, bool fFetch, int64_t nNow, std::vector<CInv>& vGetData)
{
    if (pto->fDisconnect || pto->fClient || !fFetch || state.nInFlight >= MAX_BLOCKS_IN_TRANSIT_PER_PEER)
        return;
    std::vector<const CBlockIndex*> vToDownload;
    NodeId staller = -1;
    SelectBlocksToFetch(pto->GetId(), MAX_BLOCKS_IN_TRANSIT_PER_PEER - state.nInFlight, vToDownload, staller);
    for (const CBlockIndex* pindex : vToDownload) {
        vGetData.push_back(CInv(MSG_BLOCK, pindex->GetBlockHash()));
        MarkBlockAsRequested(pto->GetId(), pindex->GetBlockHash(), pindex);
        LogFormatted("Requesting block %s (%d) peer=%d\n", pindex->GetBlockHash().ToString(), pindex->nHeight,
                     pto->GetId());
    }
    if (state.nInFlight == 0 && staller != -1) {
        CPeerState* stallerState = PeerState(staller);
        if (stallerState->nStallStart == 0) {
            stallerState->nStallStart = nNow;
            LogIfCategory("net", "Stall started peer=%d\n", staller);
        }
    }
}
