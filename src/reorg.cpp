#include "reorg.h"

#include "chain.h"
#include "chainactivation.h"
#include "chainstate.h"
#include "logging.h"
#include "tipupdate.h"
#include "validationstate.h"

#include <set>

namespace {

/** Hashes of the blocks the operator invalidated (hashes, not entries, so that an unload
 *  of the block index leaves nothing dangling). */
std::set<uint256> setOperatorInvalidated GUARDED_BY(cs_main);

} // namespace

bool WouldUndoOperatorInvalidation(const CBlockIndex* pindex)
{
    AssertLockHeld(cs_main);
    for (const uint256& hash : setOperatorInvalidated) {
        const CBlockIndex* pindexInvalid = LookupBlockIndex(hash);
        if (pindexInvalid == nullptr || !(pindexInvalid->nStatus & BLOCK_FAILED_VALID))
            continue; // unknown now, or reconsidered since
        if (pindex->GetAncestor(pindexInvalid->nHeight) == pindexInvalid ||
            pindexInvalid->GetAncestor(pindex->nHeight) == pindex)
            return true;
    }
    return false;
}

void ForgetOperatorInvalidations()
{
    LOCK(cs_main);
    setOperatorInvalidated.clear();
}

namespace {

/**
 * Disconnects the active chain down to pindex's parent, marking each disconnected block a
 * failed child, then puts back the candidates that the new tip no longer orders above.
 */
bool DisconnectFailedBranch(CValidationState& state, CBlockIndex* pindex) EXCLUSIVE_LOCKS_REQUIRED(cs_main)
{
    while (chainActive.Contains(pindex)) {
        CBlockIndex* pindexWalk = chainActive.Tip();
        pindexWalk->nStatus |= BLOCK_FAILED_CHILD;
        setDirtyBlockIndex.insert(pindexWalk);
        setBlockIndexCandidates.erase(pindexWalk);
        if (!DisconnectTip(state))
            return false;
    }

    // The new tip and others may have left the candidates earlier, when they were below
    // the tip that is now gone.
    for (BlockMap::value_type& entry : mapBlockIndex) {
        CBlockIndex* pindexEntry = entry.second;
        if (pindexEntry->IsValid(BLOCK_VALID_TRANSACTIONS) && pindexEntry->nChainTx &&
            !CBlockIndexWorkComparator()(pindexEntry, chainActive.Tip()))
            setBlockIndexCandidates.insert(pindexEntry);
    }

    InvalidChainFound(pindex);
    return true;
}

} // namespace

bool InvalidateBlock(CValidationState& state, CBlockIndex* pindex)
{
    AssertLockHeld(cs_main);
    if (pindex->pprev == nullptr)
        return state.Error("InvalidateBlock() : the genesis block cannot be invalidated");

    pindex->nStatus |= BLOCK_FAILED_VALID;
    setDirtyBlockIndex.insert(pindex);
    setBlockIndexCandidates.erase(pindex);
    setOperatorInvalidated.insert(pindex->GetBlockHash());
    return DisconnectFailedBranch(state, pindex);
}

bool ResumeInvalidation(CValidationState& state)
{
    AssertLockHeld(cs_main);
    CBlockIndex* pindexFailed = nullptr;
    for (CBlockIndex* pindex = chainActive.Tip(); pindex != nullptr; pindex = pindex->pprev) {
        if (pindex->nStatus & BLOCK_FAILED_MASK)
            pindexFailed = pindex;
    }
    if (pindexFailed == nullptr)
        return true;
    if (pindexFailed->pprev == nullptr)
        return state.Error("ResumeInvalidation() : the genesis block is marked failed");
    LogFormatted("ResumeInvalidation: block %s at height %d in the active chain is marked failed; "
                 "disconnecting down to its parent\n",
                 pindexFailed->GetBlockHash().ToString(), pindexFailed->nHeight);
    return DisconnectFailedBranch(state, pindexFailed);
}

bool DisconnectBlocksAndReprocess(int nCount)
{
    LOCK(cs_main);
    CValidationState state;
    LogFormatted("DisconnectBlocksAndReprocess: Got command to replay %d blocks\n", nCount);

    // nCount + 1 disconnections must leave the genesis block as the tip at least.
    if (nCount >= chainActive.Height()) {
        return LogError("DisconnectBlocksAndReprocess() : %d blocks to replay at height %d would leave no tip", nCount,
                        chainActive.Height());
    }
    for (int i = 0; i <= nCount; i++) {
        if (!DisconnectTip(state))
            return LogError("DisconnectBlocksAndReprocess() : disconnecting the tip failed: %s",
                            state.GetRejectReason());
    }
    return true;
}
