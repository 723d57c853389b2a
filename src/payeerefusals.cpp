#include "payeerefusals.h"

#include "blockrecords.h"
#include "blockrefusals.h"
#include "blocktree.h"
#include "chain.h"
#include "chainstate.h"
#include "initialblockdownload.h"
#include "logging.h"
#include "masternode/masternodepayments.h"
#include "primitives/block.h"
#include "reorg.h"
#include "sync.h"
#include "validationstate.h"

#include <algorithm>

std::atomic<uint64_t> nPayeeView{0};

namespace
{
/** The view of the last recheck and the wall-clock microseconds it started at (0: none
 *  yet). Owner: the recheck; the tests between cases put both back to 0. */
uint64_t nRecheckedView GUARDED_BY(cs_main) = 0;
int64_t nLastRecheckMicros GUARDED_BY(cs_main) = 0;

const char* ReasonText(const CRefusedBlock& refusal)
{
    return refusal.reason == BlockRefusal::VALUE ? "value" : "payee";
}

/** A stored block refused for its payee or value when it was connected: whether it passes
 *  now, as the block checks and connection ask. */
bool PassesPayeeCheckNow(const CBlockIndex* pindex, const CRefusedBlock& refusal) EXCLUSIVE_LOCKS_REQUIRED(cs_main)
{
    CBlock block;
    if (!ReadBlockFromDisk(block, pindex))
        return false;
    return IsBlockPayeeValid(block, pindex->nHeight) &&
           (!refusal.value || IsBlockValueValid(block, refusal.value->nExpected, refusal.value->nMinted));
}

/** Rechecks one refusal of an older view; false when it is done with and goes. */
bool RecheckRefusal(const uint256& hashBlock, CRefusedBlock& refusal, uint64_t nView, CPayeeRecheck& recheck)
    EXCLUSIVE_LOCKS_REQUIRED(cs_main)
{
    CBlockIndex* pindex = LookupBlockIndex(hashBlock);
    if (pindex == nullptr || !(pindex->nStatus & BLOCK_HAVE_DATA)) {
        if (!refusal.vSources.empty())
            recheck.vFetch.emplace_back(hashBlock, refusal.vSources);
        return true;
    }
    if (!refusal.fChecked || !(pindex->nStatus & BLOCK_FAILED_VALID) || WouldUndoOperatorInvalidation(pindex))
        return false;
    if (!PassesPayeeCheckNow(pindex, refusal)) {
        refusal.nView = nView;
        return true;
    }
    LogFormatted("block %s at height %d, refused for its %s when connected, passes under the new budget or "
                 "masternode view: reconsidered\n",
                 hashBlock.ToString(), pindex->nHeight, ReasonText(refusal));
    CValidationState state;
    ReconsiderBlock(state, pindex);
    recheck.fReconsidered = true;
    return false;
}

/** The remembered refusals that rest on the view and were made under an older one than
 *  nView, in the order they were first made. */
std::vector<uint256> OlderViewRefusals(uint64_t nView) EXCLUSIVE_LOCKS_REQUIRED(cs_main)
{
    std::vector<std::pair<uint64_t, uint256>> vOlder;
    for (CRefusalMemory::Pool pool : {CRefusalMemory::JUDGED_VIEW, CRefusalMemory::UNCHECKED}) {
        for (const uint256& hash : blockRefusals.PoolEntries(pool)) {
            const CRefusedBlock* refusal = blockRefusals.Find(hash);
            if (DependsOnPayeeView(refusal->reason) && refusal->nView < nView)
                vOlder.emplace_back(refusal->nOrder, hash);
        }
    }
    std::sort(vOlder.begin(), vOlder.end());
    std::vector<uint256> vHashes;
    vHashes.reserve(vOlder.size());
    for (const auto& older : vOlder)
        vHashes.push_back(older.second);
    return vHashes;
}
} // namespace

void NotePayeeViewChange()
{
    ++nPayeeView;
}

bool SynchronisedPayeeRulesInForce()
{
    return !IsInitialBlockDownload() && ArePaymentRulesSynchronised();
}

bool PayeeRefusalStands(const CRefusedBlock& refusal)
{
    return refusal.nView == nPayeeView.load() || !SynchronisedPayeeRulesInForce();
}

void RememberPayeeRefusal(const uint256& hashBlock, uint64_t nView, const std::optional<CRefusedValue>& value,
                          const std::optional<CBlockVariantKey>& variant)
{
    AssertLockHeld(cs_main);
    CRefusedBlock refusal;
    refusal.fChecked = true;
    refusal.nView = nView;
    refusal.value = value;
    refusal.variant = variant;
    if (const CRefusedBlock* known = blockRefusals.Find(hashBlock)) {
        // Refused again: an older view must not come back, nor the amounts and maker go.
        refusal.nView = std::max(known->nView, nView);
        if (!refusal.value)
            refusal.value = known->value;
        if (!refusal.variant)
            refusal.variant = known->variant;
    }
    refusal.reason = refusal.value ? BlockRefusal::VALUE : BlockRefusal::PAYEE;
    RememberRefusal(hashBlock, refusal);
}

void ForgetPayeeRefusal(const uint256& hashBlock)
{
    AssertLockHeld(cs_main);
    const CRefusedBlock* refusal = blockRefusals.Find(hashBlock);
    if (refusal != nullptr && DependsOnPayeeView(refusal->reason))
        ForgetRefusal(hashBlock);
}

bool RefuseWhileUnsynchronised(const uint256& hashBlock, CValidationState& state)
{
    AssertLockHeld(cs_main);
    const CRefusedBlock* refusal = blockRefusals.Find(hashBlock);
    if (refusal == nullptr || !refusal->fChecked || !DependsOnPayeeView(refusal->reason) ||
        SynchronisedPayeeRulesInForce())
        return false;
    LogFormatted("block %s, refused for its %s under the synchronised payee rules, waits until they are in force "
                 "again\n",
                 hashBlock.ToString(), ReasonText(*refusal));
    state.Invalid(false, REJECT_INVALID, refusal->value ? "bad-cb-amount" : "bad-cb-payee");
    return true;
}

std::optional<CBlockVariantKey> MakerOf(const CBlock& block, int nHeight, NodeId idFrom)
{
    if (idFrom < 0)
        return std::nullopt;
    if (block.IsProofOfStake())
        return CBlockVariantKey{block.vtx[1].vin[0].prevout, -1, 0};
    return CBlockVariantKey{COutPoint(), idFrom, nHeight};
}

bool IsVariantOfPayeeRefusal(const uint256& hashBlock, const CBlockVariantKey& key)
{
    AssertLockHeld(cs_main);
    const uint256* pRefused = blockRefusals.FindVariant(key);
    if (pRefused == nullptr || *pRefused == hashBlock)
        return false;
    const CRefusedBlock* refused = blockRefusals.Find(*pRefused);
    if (refused != nullptr && blockRefusals.Find(hashBlock) == nullptr) {
        CRefusedBlock variant;
        variant.reason = refused->reason;
        variant.nView = refused->nView;
        variant.hashRoot = *pRefused;
        RememberRefusal(hashBlock, variant);
    }
    return true;
}

bool RememberIfOnPayeeRefusedBranch(const uint256& hashBlock, const CBlockIndex* pindexPrev)
{
    AssertLockHeld(cs_main);
    if (WouldUndoOperatorInvalidation(pindexPrev))
        return false;
    uint64_t nView = nPayeeView.load();
    const CBlockIndex* pindexRoot = nullptr;
    BlockRefusal reason = BlockRefusal::PAYEE;
    for (const CBlockIndex* pindex = pindexPrev; pindex != nullptr && (pindex->nStatus & BLOCK_FAILED_MASK);
         pindex = pindex->pprev) {
        if (!(pindex->nStatus & BLOCK_FAILED_VALID))
            continue;
        // Any view counts: the view changes with every vote, and a refusal waits for the
        // next recheck to be made again under the new one.
        const CRefusedBlock* refusal = blockRefusals.Find(pindex->GetBlockHash());
        if (refusal == nullptr || !refusal->fChecked || !DependsOnPayeeView(refusal->reason))
            return false;
        nView = std::min(nView, refusal->nView);
        if (pindexRoot == nullptr) {
            pindexRoot = pindex;
            reason = refusal->reason;
        }
    }
    if (pindexRoot != nullptr && blockRefusals.Find(hashBlock) == nullptr) {
        CRefusedBlock refusal;
        refusal.reason = reason;
        refusal.nView = nView;
        refusal.hashRoot = pindexRoot->GetBlockHash();
        RememberRefusal(hashBlock, refusal);
    }
    return pindexRoot != nullptr;
}

bool StartPayeeRecheck(int64_t nNowMicros, CPayeeRecheck& recheck)
{
    AssertLockHeld(cs_main);
    const uint64_t nView = nPayeeView.load();
    // Judged while the synchronised rules are not in force, a refused block could be taken
    // under rules its refusal was made to hold it to: the recheck waits for them.
    if (nView == nRecheckedView || !SynchronisedPayeeRulesInForce())
        return false;
    const std::vector<uint256> vOlder = OlderViewRefusals(nView);
    if (vOlder.empty()) {
        // Nothing to recheck: a refusal made next is judged under this view already.
        nRecheckedView = nView;
        return false;
    }
    if (nLastRecheckMicros != 0 && nNowMicros >= nLastRecheckMicros &&
        nNowMicros - nLastRecheckMicros < PAYEE_RECHECK_INTERVAL_MICROS)
        return false;
    nRecheckedView = nView;
    nLastRecheckMicros = nNowMicros;
    for (const uint256& hash : vOlder) {
        CRefusedBlock* refusal = blockRefusals.Find(hash);
        if (refusal != nullptr && !RecheckRefusal(hash, *refusal, nView, recheck))
            ForgetRefusal(hash);
    }
    return true;
}

void ResetPayeeView()
{
    LOCK(cs_main);
    nPayeeView = 0;
    nRecheckedView = 0;
    nLastRecheckMicros = 0;
}
