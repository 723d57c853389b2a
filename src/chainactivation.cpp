#include "chainactivation.h"

#include "abortnode.h"
#include "blockconnect.h"
#include "blockdisconnect.h"
#include "blockrecords.h"
#include "blocktree.h"
#include "chainstate.h"
#include "checkpoints.h"
#include "coins.h"
#include "flushstate.h"
#include "initialblockdownload.h"
#include "logging.h"
#include "mempoolaccept.h"
#include "networkclock.h"
#include "parentsfirst.h"
#include "peernetwork.h"
#include "peerstate.h"
#include "primitives/block.h"
#include "serialize.h"
#include "tipupdate.h"
#include "txmempool.h"
#include "ui_interface.h"
#include "utiltime.h"
#include "validationinterface.h"
#include "validationstate.h"
#include "version.h"

#include <boost/thread/thread.hpp>

#include <algorithm>
#include <cassert>
#include <list>
#include <vector>

namespace {

/** Most blocks connected in one step of ActivateBestChain. */
const int MAX_BLOCKS_PER_STEP = 32;
/** A new tip's block bigger than this (network form) is announced on the UI hub... */
const unsigned int BLOCK_SIZE_NOTICE_BYTES = 1000000;
/** ...when its time is at most this many seconds before the adjusted time. */
const int64_t BLOCK_SIZE_NOTICE_MAX_AGE = 299;
/** A peer is sent a new tip whose height is above its starting height less this. */
const int RELAY_HEIGHT_MARGIN = 2000;

// Accumulated times of block connection (microseconds), for the "bench" log lines only.
int64_t nTimeReadFromDisk GUARDED_BY(cs_main) = 0;
int64_t nTimeConnectTotal GUARDED_BY(cs_main) = 0;
int64_t nTimeFlush GUARDED_BY(cs_main) = 0;
int64_t nTimeChainState GUARDED_BY(cs_main) = 0;
int64_t nTimePostConnect GUARDED_BY(cs_main) = 0;
int64_t nTimeTotal GUARDED_BY(cs_main) = 0;

double Millis(int64_t nMicros) { return static_cast<double>(nMicros) * 0.001; }
double Seconds(int64_t nMicros) { return static_cast<double>(nMicros) * 0.000001; }

/**
 * The candidate with the most work whose branch down to the active chain is complete and
 * not failed. Candidates whose branch holds a failed entry are marked BLOCK_FAILED_CHILD
 * and dropped; those whose branch lacks data are dropped and filed in mapBlocksUnlinked,
 * to come back when the data arrives. Null when no candidate is left.
 */
CBlockIndex* FindMostWorkChain() EXCLUSIVE_LOCKS_REQUIRED(cs_main)
{
    for (;;) {
        if (setBlockIndexCandidates.empty())
            return nullptr;
        CBlockIndex* pindexNew = *setBlockIndexCandidates.rbegin();

        CBlockIndex* pindexTest = pindexNew;
        bool fBranchBroken = false;
        while (pindexTest != nullptr && !chainActive.Contains(pindexTest)) {
            assert(pindexTest->nChainTx || pindexTest->nHeight == 0);
            const bool fFailed = (pindexTest->nStatus & BLOCK_FAILED_MASK) != 0;
            const bool fMissing = !(pindexTest->nStatus & BLOCK_HAVE_DATA);
            if (fFailed || fMissing) {
                if (fFailed && (pindexBestInvalid == nullptr || pindexNew->nChainWork > pindexBestInvalid->nChainWork))
                    pindexBestInvalid = pindexNew;
                for (CBlockIndex* pindexFailed = pindexNew; pindexFailed != pindexTest;
                     pindexFailed = pindexFailed->pprev) {
                    if (fFailed) {
                        pindexFailed->nStatus |= BLOCK_FAILED_CHILD;
                        setDirtyBlockIndex.insert(pindexFailed);
                    } else {
                        mapBlocksUnlinked.insert(std::make_pair(pindexFailed->pprev, pindexFailed));
                    }
                    setBlockIndexCandidates.erase(pindexFailed);
                }
                setBlockIndexCandidates.erase(pindexTest);
                fBranchBroken = true;
                break;
            }
            pindexTest = pindexTest->pprev;
        }
        if (!fBranchBroken)
            return pindexNew;
    }
}

/**
 * A block that broke a rule while being connected: with fTellSource, its sender (when
 * known and still connected) gets a reject and the score; without it the caller, which
 * is handed the state, answers the sender. Either way its source entry goes; unless the
 * failure may come from corrupted data, the entry is marked failed and leaves the
 * candidates.
 */
void InvalidBlockFound(CBlockIndex* pindex, const CValidationState& state, bool fTellSource)
    EXCLUSIVE_LOCKS_REQUIRED(cs_main)
{
    int nDoS = 0;
    if (state.IsInvalid(nDoS)) {
        std::map<uint256, int>::iterator it = mapBlockSource.find(pindex->GetBlockHash());
        if (it != mapBlockSource.end()) {
            const BlockRejectNotice reject{state.GetRejectCode(),
                                           state.GetRejectReason().substr(0, MAX_REJECT_REASON_LENGTH),
                                           pindex->GetBlockHash()};
            if (fTellSource && GetPeerStates().QueueBlockReject(it->second, reject) && nDoS > 0)
                Misbehaving(it->second, nDoS, "invalid block " + pindex->GetBlockHash().ToString() + ": " +
                                                  state.GetLogReason());
            mapBlockSource.erase(it);
        }
    }
    if (!state.CorruptionPossible()) {
        pindex->nStatus |= BLOCK_FAILED_VALID;
        setDirtyBlockIndex.insert(pindex);
        setBlockIndexCandidates.erase(pindex);
        InvalidChainFound(pindex);
    }
}

/**
 * The stored copy of pindex failed in a way damaged data could explain. Trying it again
 * would fail again for as long as the copy stays as it is, so the entry forgets its data
 * (and undo data, which lies in the same file number) as if it had never arrived: it and
 * its descendants leave the candidates and lose their chain transaction counts, and the
 * descendants that have data wait in mapBlocksUnlinked, so that storing the block again
 * links them all once more.
 */
void ForgetCorruptBlockData(CBlockIndex* pindex) EXCLUSIVE_LOCKS_REQUIRED(cs_main)
{
    LogFormatted("%s: block %s at height %d failed in a way damaged stored data may explain; its data is "
                 "dropped so that it can be stored again\n",
                 "ForgetCorruptBlockData", pindex->GetBlockHash().ToString(), pindex->nHeight);

    pindex->nStatus &= ~static_cast<uint32_t>(BLOCK_HAVE_DATA | BLOCK_HAVE_UNDO | BLOCK_VALID_MASK);
    pindex->nStatus |= BLOCK_VALID_TREE;
    pindex->nTx = 0;
    pindex->nChainTx = 0;
    pindex->nSequenceId = 0;
    pindex->nFile = 0;
    pindex->nDataPos = 0;
    pindex->nUndoPos = 0;
    setBlockIndexCandidates.erase(pindex);
    setDirtyBlockIndex.insert(pindex);

    // Its descendants: their ancestry now lacks data.
    for (BlockMap::value_type& entry : mapBlockIndex) {
        CBlockIndex* pindexDesc = entry.second;
        if (pindexDesc->nHeight <= pindex->nHeight ||
            pindexDesc->GetAncestor(pindex->nHeight) != pindex)
            continue;
        setBlockIndexCandidates.erase(pindexDesc);
        if (pindexDesc->nChainTx != 0) {
            pindexDesc->nChainTx = 0;
            pindexDesc->nSequenceId = 0;
            if (pindexDesc->nStatus & BLOCK_HAVE_DATA)
                mapBlocksUnlinked.insert(std::make_pair(pindexDesc->pprev, pindexDesc));
        }
    }
}

/**
 * Offers again, parents first, what the pool lost while the active chain went down to a
 * fork. On the way down the pool stands at lower heights, where spends of coinbase and
 * coinstake outputs that had only just matured are immature; on the new branch they are
 * valid again, and without this nothing would offer them (the wallet's among them) again.
 */
void ReturnDroppedToPool(const std::list<CTransaction>& dropped) EXCLUSIVE_LOCKS_REQUIRED(cs_main)
{
    if (dropped.empty())
        return;
    std::vector<const CTransaction*> vtx;
    vtx.reserve(dropped.size());
    for (const CTransaction& tx : dropped)
        vtx.push_back(&tx);
    for (const size_t nPos : ParentsFirstOrder(vtx)) {
        // Those the new branch confirmed or conflicts with are refused.
        CValidationState stateDummy;
        AcceptToMemoryPool(mempool, stateDummy, *vtx[nPos], false, nullptr);
    }
    mempool.Check(pcoinsTip);
}

} // namespace

bool DisconnectTip(CValidationState& state, std::list<CTransaction>* pDropped)
{
    AssertLockHeld(cs_main);
    CBlockIndex* pindexDelete = chainActive.Tip();
    assert(pindexDelete);
    mempool.Check(pcoinsTip);

    CBlock block;
    if (!ReadBlockFromDisk(block, pindexDelete))
        return AbortNode(state, "Failed to read block");

    const int64_t nStart = GetTimeMicroseconds();
    {
        CCoinsViewCache view(pcoinsTip);
        if (!DisconnectBlock(block, state, pindexDelete, view))
            return LogError("DisconnectTip() : DisconnectBlock %s failed", pindexDelete->GetBlockHash().ToString());
        const bool fFlushed = view.Flush();
        assert(fFlushed);
    }
    LogIfCategory("bench", "- Disconnect block: %.2fms\n", Millis(GetTimeMicroseconds() - nStart));

    if (!FlushStateToDisk(state, FLUSH_ALWAYS))
        return false;

    // The block's transactions go back to the pool when they are still valid there;
    // anything in the pool that builds on one that is not goes too.
    std::list<CTransaction> dropped;
    for (const CTransaction& tx : block.vtx) {
        CValidationState stateDummy;
        const bool fReward = tx.IsCoinBase() || tx.IsCoinStake();
        if (fReward || !AcceptToMemoryPool(mempool, stateDummy, tx, false, nullptr)) {
            if (!fReward)
                dropped.push_back(tx);
            mempool.Remove(tx, dropped, true);
        }
    }
    mempool.RemoveCoinbaseSpends(pcoinsTip, static_cast<unsigned int>(pindexDelete->nHeight), dropped);
    mempool.Check(pcoinsTip);
    if (pDropped != nullptr)
        pDropped->splice(pDropped->end(), dropped);

    UpdateTip(pindexDelete->pprev);

    for (const CTransaction& tx : block.vtx)
        SyncWithWallets(tx, nullptr);
    return true;
}

bool ConnectTip(CValidationState& state, CBlockIndex* pindexNew, const CBlock* pblock, bool fAlreadyChecked,
                bool fTellSource)
{
    AssertLockHeld(cs_main);
    assert(pindexNew->pprev == chainActive.Tip());
    mempool.Check(pcoinsTip);

    const int64_t nTime1 = GetTimeMicroseconds();
    CBlock block;
    if (pblock == nullptr) {
        if (!ReadBlockFromDisk(block, pindexNew))
            return AbortNode(state, "Failed to read block");
        pblock = &block;
        fAlreadyChecked = false;
    }
    const int64_t nTime2 = GetTimeMicroseconds();
    nTimeReadFromDisk += nTime2 - nTime1;
    LogIfCategory("bench", "  - Load block from disk: %.2fms [%.2fs]\n", Millis(nTime2 - nTime1),
                  Seconds(nTimeReadFromDisk));

    int64_t nTime3;
    {
        CCoinsViewCache view(pcoinsTip);
        const bool fConnected = ConnectBlock(*pblock, state, pindexNew, view, false, fAlreadyChecked);
        GetMainSignals().BlockChecked(*pblock, state);
        if (!fConnected) {
            if (state.IsInvalid())
                InvalidBlockFound(pindexNew, state, fTellSource);
            return LogError("ConnectTip() : ConnectBlock %s failed", pindexNew->GetBlockHash().ToString());
        }
        mapBlockSource.erase(pindexNew->GetBlockHash());
        nTime3 = GetTimeMicroseconds();
        nTimeConnectTotal += nTime3 - nTime2;
        LogIfCategory("bench", "  - Connect total: %.2fms [%.2fs]\n", Millis(nTime3 - nTime2),
                      Seconds(nTimeConnectTotal));
        const bool fFlushed = view.Flush();
        assert(fFlushed);
    }
    const int64_t nTime4 = GetTimeMicroseconds();
    nTimeFlush += nTime4 - nTime3;
    LogIfCategory("bench", "  - Flush: %.2fms [%.2fs]\n", Millis(nTime4 - nTime3), Seconds(nTimeFlush));

    // A block in another file than its parent: the parent's file is complete, so commit now.
    const int nFileNew = (pindexNew->nStatus & BLOCK_HAVE_DATA) ? pindexNew->nFile : -1;
    const int nFilePrev = pindexNew->pprev == nullptr ? nFileNew
                          : (pindexNew->pprev->nStatus & BLOCK_HAVE_DATA) ? pindexNew->pprev->nFile
                                                                          : -1;
    const FlushMode mode = (pindexNew->pprev != nullptr && nFileNew != nFilePrev) ? FLUSH_ALWAYS : FLUSH_IF_NEEDED;
    if (!FlushStateToDisk(state, mode))
        return false;
    const int64_t nTime5 = GetTimeMicroseconds();
    nTimeChainState += nTime5 - nTime4;
    LogIfCategory("bench", "  - Writing chainstate: %.2fms [%.2fs]\n", Millis(nTime5 - nTime4),
                  Seconds(nTimeChainState));

    std::list<CTransaction> txConflicted;
    mempool.RemoveForBlock(pblock->vtx, static_cast<unsigned int>(pindexNew->nHeight), txConflicted);
    mempool.RemoveSerials(BlockZerocoinSerials(*pblock), txConflicted);
    mempool.RemoveMints(BlockZerocoinMints(*pblock), txConflicted);
    mempool.Check(pcoinsTip);

    UpdateTip(pindexNew);

    for (const CTransaction& tx : txConflicted)
        SyncWithWallets(tx, nullptr);
    for (const CTransaction& tx : pblock->vtx)
        SyncWithWallets(tx, pblock);

    const int64_t nTime6 = GetTimeMicroseconds();
    nTimePostConnect += nTime6 - nTime5;
    nTimeTotal += nTime6 - nTime1;
    LogIfCategory("bench", "  - Connect postprocess: %.2fms [%.2fs]\n", Millis(nTime6 - nTime5),
                  Seconds(nTimePostConnect));
    LogIfCategory("bench", "- Connect block: %.2fms [%.2fs]\n", Millis(nTime6 - nTime1), Seconds(nTimeTotal));
    return true;
}

bool ActivateBestChainStep(CValidationState& state, CBlockIndex* pindexMostWork, const CBlock* pblock,
                           bool fAlreadyChecked, CValidationState* pstateBlock)
{
    AssertLockHeld(cs_main);
    if (pblock == nullptr)
        fAlreadyChecked = false;
    const CBlockIndex* pindexOldTip = chainActive.Tip();
    const CBlockIndex* pindexFork = chainActive.FindFork(pindexMostWork);

    std::list<CTransaction> dropped;
    while (chainActive.Tip() != nullptr && chainActive.Tip() != pindexFork) {
        if (!DisconnectTip(state, &dropped))
            return false;
    }

    int nHeight = pindexFork != nullptr ? pindexFork->nHeight : -1;
    std::vector<CBlockIndex*> vpindexToConnect;
    bool fContinue = true;
    while (fContinue && nHeight != pindexMostWork->nHeight) {
        // The next batch, collected from its top down to just above nHeight.
        const int nTargetHeight = std::min(nHeight + MAX_BLOCKS_PER_STEP, pindexMostWork->nHeight);
        vpindexToConnect.clear();
        for (CBlockIndex* pindexIter = pindexMostWork->GetAncestor(nTargetHeight);
             pindexIter != nullptr && pindexIter->nHeight != nHeight; pindexIter = pindexIter->pprev)
            vpindexToConnect.push_back(pindexIter);
        nHeight = nTargetHeight;

        for (std::vector<CBlockIndex*>::reverse_iterator it = vpindexToConnect.rbegin();
             it != vpindexToConnect.rend(); ++it) {
            CBlockIndex* pindexConnect = *it;
            const bool fMostWork = pindexConnect == pindexMostWork;
            const bool fCallersBlock = fMostWork && pblock != nullptr && pstateBlock != nullptr;
            if (!ConnectTip(state, pindexConnect, fMostWork ? pblock : nullptr, fMostWork && fAlreadyChecked,
                            !fCallersBlock)) {
                if (!state.IsInvalid())
                    return false; // an internal error, or a failure that blames nobody
                if (fCallersBlock)
                    *pstateBlock = state;
                if (state.CorruptionPossible())
                    ForgetCorruptBlockData(pindexConnect);
                else
                    InvalidChainFound(vpindexToConnect.back());
                state = CValidationState();
                CheckForkWarningConditionsOnNewFork(vpindexToConnect.back());
                ReturnDroppedToPool(dropped);
                return true;
            }
            PruneBlockIndexCandidates();
            if (pindexOldTip == nullptr || chainActive.Tip()->nChainWork > pindexOldTip->nChainWork) {
                // The tip gained work: the rest waits for the next round.
                fContinue = false;
                break;
            }
        }
    }

    ReturnDroppedToPool(dropped);
    CheckForkWarningConditions();
    return true;
}

bool ActivateBestChain(CValidationState& state, const CBlock* pblock, bool fAlreadyChecked,
                       CValidationState* pstateBlock)
{
    const uint256 hashBlock = pblock != nullptr ? pblock->GetHash() : uint256();
    for (;;) {
        boost::this_thread::interruption_point();

        CBlockIndex* pindexNewTip = nullptr;
        bool fInitialDownload = false;
        bool fReachedMostWork = false;
        for (;;) {
            TRY_LOCK(cs_main, lockMain);
            if (!lockMain) {
                SleepMillis(50);
                continue;
            }
            // A failed start-up load deletes the chain state under cs_main; a block submitted
            // just before finds none to connect to.
            if (pcoinsTip == nullptr) {
                LogError("%s: the chain state is not loaded", "ActivateBestChain");
                return state.Error("chain-state-not-loaded");
            }
            CBlockIndex* pindexMostWork = FindMostWorkChain();
            if (pindexMostWork == nullptr || pindexMostWork == chainActive.Tip())
                return true;
            const CBlock* pblockStep =
                (pblock != nullptr && hashBlock == pindexMostWork->GetBlockHash()) ? pblock : nullptr;
            if (!ActivateBestChainStep(state, pindexMostWork, pblockStep, fAlreadyChecked, pstateBlock))
                return false;
            pindexNewTip = chainActive.Tip();
            fReachedMostWork = pindexMostWork == pindexNewTip;
            fInitialDownload = IsInitialBlockDownload();
            break;
        }
        // The notifications run without cs_main.

        if (!fInitialDownload && pindexNewTip != nullptr) {
            const uint256 hashNewTip = pindexNewTip->GetBlockHash();
            const int nNewHeight = pindexNewTip->nHeight;
            const int nUnknownPeerThreshold = GetLastCheckpointHeight();
            CPeerNetwork& network = GetPeerNetwork();
            network.ForEachNode([&](CNode& node) {
                const int nStartingHeight = network.GetStartingHeight(node);
                const int nThreshold =
                    nStartingHeight != -1 ? nStartingHeight - RELAY_HEIGHT_MARGIN : nUnknownPeerThreshold;
                if (nNewHeight > nThreshold)
                    network.PushInventory(node, CInv("block", hashNewTip));
            });

            uiSignals.ChainTipChanged(hashNewTip);
            GetMainSignals().UpdatedBlockTip(pindexNewTip);

            if (pblock != nullptr) {
                const unsigned int nSize =
                    static_cast<unsigned int>(pblock->GetSerializeSize(SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION));
                if (nSize > BLOCK_SIZE_NOTICE_BYTES &&
                    static_cast<int64_t>(pblock->nTime) >= GetAdjustedTime() - BLOCK_SIZE_NOTICE_MAX_AGE)
                    uiSignals.BlockSizeNotice(static_cast<int>(nSize), hashNewTip);
            }
        }

        if (fReachedMostWork) {
            CheckBlockIndex();
            return FlushStateToDisk(state, FLUSH_PERIODIC);
        }
    }
}
