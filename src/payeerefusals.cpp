#include "payeerefusals.h"

#include "blockchecks.h"
#include "blockrecords.h"
#include "blocktree.h"
#include "chain.h"
#include "chainstate.h"
#include "initialblockdownload.h"
#include "logging.h"
#include "masternode/masternodepayments.h"
#include "primitives/block.h"
#include "reorg.h"
#include "sync.h"
#include "utiltime.h"
#include "validationstate.h"

#include <algorithm>

std::map<uint256, CPayeeRefusal> mapPayeeRefusedBlocks;
std::atomic<uint64_t> nPayeeView{0};

namespace
{
/** The view of the last recheck, the wall-clock microseconds it started at (0: none yet),
 *  and the order number of the next refusal. Owner: the recheck and the refusals; the
 *  tests between cases put all three back to 0. */
uint64_t nRecheckedView GUARDED_BY(cs_main) = 0;
int64_t nLastRecheckMicros GUARDED_BY(cs_main) = 0;
uint64_t nNextRefusalOrder GUARDED_BY(cs_main) = 0;

bool WithinKeepWindow(const CPayeeRefusal& refusal, int64_t nNow)
{
    return nNow - refusal.nTime < REJECTED_BLOCK_KEEP_SECONDS;
}

bool Stands(const CPayeeRefusal& refusal, int64_t nNow)
{
    return refusal.nView == nPayeeView.load() && WithinKeepWindow(refusal, nNow);
}

void AddSource(CPayeeRefusal& refusal, NodeId idPeer)
{
    std::vector<NodeId>& vSources = refusal.vSources;
    const auto it = std::find(vSources.begin(), vSources.end(), idPeer);
    if (it != vSources.end())
        vSources.erase(it);
    else if (vSources.size() >= MAX_PAYEE_REFUSAL_SOURCES)
        vSources.erase(vSources.begin());
    vSources.push_back(idPeer);
}

/** A stored block refused for its payee or value when it was connected: whether it passes
 *  now (as the block checks and connection ask, not at all during the initial download). */
bool PassesPayeeCheckNow(const CBlockIndex* pindex, const CPayeeRefusal& refusal) EXCLUSIVE_LOCKS_REQUIRED(cs_main)
{
    CBlock block;
    if (!ReadBlockFromDisk(block, pindex))
        return false;
    if (IsInitialBlockDownload())
        return true;
    return IsBlockPayeeValid(block, pindex->nHeight) &&
           (!refusal.value || IsBlockValueValid(block, refusal.value->nExpected, refusal.value->nMinted));
}

/** Rechecks one refusal of an older view; false when it is done with and goes. */
bool RecheckRefusal(const uint256& hashBlock, CPayeeRefusal& refusal, uint64_t nView, CPayeeRecheck& recheck)
    EXCLUSIVE_LOCKS_REQUIRED(cs_main)
{
    CBlockIndex* pindex = LookupBlockIndex(hashBlock);
    if (pindex == nullptr || !(pindex->nStatus & BLOCK_HAVE_DATA)) {
        if (!refusal.vSources.empty())
            recheck.vFetch.emplace_back(hashBlock, refusal.vSources);
        return true;
    }
    if (!(pindex->nStatus & BLOCK_FAILED_VALID) || WouldUndoOperatorInvalidation(pindex))
        return false;
    if (!PassesPayeeCheckNow(pindex, refusal)) {
        refusal.nView = nView;
        return true;
    }
    LogFormatted("block %s at height %d, refused for its %s when connected, passes under the new budget or "
                 "masternode view: reconsidered\n",
                 hashBlock.ToString(), pindex->nHeight, refusal.value ? "value" : "payee");
    CValidationState state;
    ReconsiderBlock(state, pindex);
    recheck.fReconsidered = true;
    return false;
}
} // namespace

void NotePayeeViewChange()
{
    ++nPayeeView;
}

void RememberPayeeRefusal(const uint256& hashBlock, uint64_t nView, const std::optional<CRefusedValue>& value)
{
    AssertLockHeld(cs_main);
    const int64_t nNow = GetTimeOrMock();
    const auto itKnown = mapPayeeRefusedBlocks.find(hashBlock);
    if (itKnown != mapPayeeRefusedBlocks.end()) {
        // Refused again: the old view must not outlive this refusal, or the block would be
        // fetched on every announcement once more.
        CPayeeRefusal& refusal = itKnown->second;
        if (!WithinKeepWindow(refusal, nNow))
            refusal.nTime = nNow;
        if (nView == nPayeeView.load())
            refusal.nView = nView;
        if (value)
            refusal.value = value;
        return;
    }
    // Refusals that no longer stand make room once the map is full.
    for (auto it = mapPayeeRefusedBlocks.begin();
         mapPayeeRefusedBlocks.size() >= MAX_PAYEE_REFUSALS && it != mapPayeeRefusedBlocks.end();) {
        if (Stands(it->second, nNow))
            ++it;
        else
            it = mapPayeeRefusedBlocks.erase(it);
    }
    // A refusal made under a view that has passed meanwhile is not remembered.
    if (nView != nPayeeView.load() || mapPayeeRefusedBlocks.size() >= MAX_PAYEE_REFUSALS)
        return;
    mapPayeeRefusedBlocks.emplace(hashBlock, CPayeeRefusal{nNow, nView, nNextRefusalOrder++, {}, value});
}

void NotePayeeRefusalSource(const uint256& hashBlock, NodeId idPeer)
{
    AssertLockHeld(cs_main);
    const auto it = mapPayeeRefusedBlocks.find(hashBlock);
    if (it != mapPayeeRefusedBlocks.end())
        AddSource(it->second, idPeer);
}

bool IsRefusedForPayee(const uint256& hashBlock)
{
    AssertLockHeld(cs_main);
    const auto it = mapPayeeRefusedBlocks.find(hashBlock);
    return it != mapPayeeRefusedBlocks.end() && Stands(it->second, GetTimeOrMock());
}

bool RememberIfOnRefusedBlock(const uint256& hashBlock, const uint256& hashPrevBlock, NodeId idFrom)
{
    AssertLockHeld(cs_main);
    const auto it = mapPayeeRefusedBlocks.find(hashPrevBlock);
    if (it == mapPayeeRefusedBlocks.end() || !Stands(it->second, GetTimeOrMock()))
        return false;
    const uint64_t nView = it->second.nView;
    RememberPayeeRefusal(hashBlock, nView);
    NotePayeeRefusalSource(hashBlock, idFrom);
    return true;
}

bool RememberIfOnPayeeRefusedBranch(const uint256& hashBlock, const CBlockIndex* pindexPrev)
{
    AssertLockHeld(cs_main);
    if (WouldUndoOperatorInvalidation(pindexPrev))
        return false;
    const int64_t nNow = GetTimeOrMock();
    uint64_t nView = nPayeeView.load();
    bool fRefused = false;
    for (const CBlockIndex* pindex = pindexPrev; pindex != nullptr && (pindex->nStatus & BLOCK_FAILED_MASK);
         pindex = pindex->pprev) {
        if (!(pindex->nStatus & BLOCK_FAILED_VALID))
            continue;
        // Any view counts: the view changes with every vote, and a refusal waits for the
        // next recheck to be made again under the new one.
        const auto it = mapPayeeRefusedBlocks.find(pindex->GetBlockHash());
        if (it == mapPayeeRefusedBlocks.end() || !WithinKeepWindow(it->second, nNow))
            return false;
        nView = std::min(nView, it->second.nView);
        fRefused = true;
    }
    if (fRefused)
        RememberPayeeRefusal(hashBlock, nView);
    return fRefused;
}

bool StartPayeeRecheck(int64_t nNowMicros, CPayeeRecheck& recheck)
{
    AssertLockHeld(cs_main);
    const uint64_t nView = nPayeeView.load();
    if (nView == nRecheckedView)
        return false;
    if (mapPayeeRefusedBlocks.empty()) {
        // Nothing to recheck: a refusal made next is judged under this view already.
        nRecheckedView = nView;
        return false;
    }
    if (nLastRecheckMicros != 0 && nNowMicros >= nLastRecheckMicros &&
        nNowMicros - nLastRecheckMicros < PAYEE_RECHECK_INTERVAL_MICROS)
        return false;
    nRecheckedView = nView;
    nLastRecheckMicros = nNowMicros;

    const int64_t nNow = GetTimeOrMock();
    std::vector<std::map<uint256, CPayeeRefusal>::iterator> vOlder;
    for (auto it = mapPayeeRefusedBlocks.begin(); it != mapPayeeRefusedBlocks.end();) {
        if (!WithinKeepWindow(it->second, nNow)) {
            it = mapPayeeRefusedBlocks.erase(it);
            continue;
        }
        if (it->second.nView < nView)
            vOlder.push_back(it);
        ++it;
    }
    std::sort(vOlder.begin(), vOlder.end(),
              [](const auto& a, const auto& b) { return a->second.nOrder < b->second.nOrder; });
    for (const auto& it : vOlder) {
        if (!RecheckRefusal(it->first, it->second, nView, recheck))
            mapPayeeRefusedBlocks.erase(it);
    }
    return true;
}

void ForgetPayeeRefusals()
{
    LOCK(cs_main);
    mapPayeeRefusedBlocks.clear();
    nPayeeView = 0;
    nRecheckedView = 0;
    nLastRecheckMicros = 0;
    nNextRefusalOrder = 0;
}
