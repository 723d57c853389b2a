/*
 * Remembers refused blocks in memory, mirrors the judged payee and value refusals to the block
 * index database, and decides whether a refusal still stands. RememberRefusal and ForgetRefusal
 * change memory and database together, so other code should go through them and not alter
 * blockRefusals directly. A block that arrives on a refused one is entered unchecked and points to
 * a checked root, whose refusal decides its own. LoadBlockRefusals refills the memory from the
 * database at start-up.
 */
#include "blockrefusals.h"

#include "blocktreedb.h"
#include "chain.h"
#include "chainstate.h"
#include "logging.h"
#include "payeerefusals.h"
#include "refusalrecord.h"
#include "sync.h"
#include "validationstate.h"

#include <algorithm>
#include <utility>
#include <vector>

CRefusalMemory blockRefusals(MAX_REFUSED_BLOCKS_PER_POOL);

namespace
{
bool IsKept(const CRefusedBlock& refusal)
{
    // The one test for what belongs in the database; writing and erasing both use it, so the two
    // stay in step.
    return CRefusalMemory::PoolOf(refusal) == CRefusalMemory::JUDGED_VIEW;
}

CRefusalRecord ToRecord(const CRefusedBlock& refusal)
{
    CRefusalRecord record;
    // With two reasons on record, whatever is not VALUE is written as PAYEE. This relies on
    // callers passing only refusals that IsKept accepts.
    record.nReason = refusal.reason == BlockRefusal::VALUE ? CRefusalRecord::REASON_VALUE : CRefusalRecord::REASON_PAYEE;
    record.nOrder = refusal.nOrder;
    if (refusal.value) {
        record.fValue = true;
        record.nExpected = refusal.value->nExpected;
        record.nMinted = refusal.value->nMinted;
    }
    // A proof of work's maker is a peer of this run only.
    if (refusal.variant && !refusal.variant->stake.IsNull()) {
        record.fVariant = true;
        record.stake = refusal.variant->stake;
    }
    return record;
}

// Gives nothing for a reason it does not know, and LoadBlockRefusals then skips that record.
std::optional<CRefusedBlock> FromRecord(const CRefusalRecord& record)
{
    CRefusedBlock refusal;
    if (record.nReason == CRefusalRecord::REASON_PAYEE)
        refusal.reason = BlockRefusal::PAYEE;
    else if (record.nReason == CRefusalRecord::REASON_VALUE)
        refusal.reason = BlockRefusal::VALUE;
    else
        return std::nullopt;
    // Only judged refusals are written, so the flag needs no field in the record.
    refusal.fChecked = true;
    // The record holds no view number, so a loaded refusal counts as made under the view current
    // at loading.
    refusal.nView = nPayeeView.load();
    if (record.fValue)
        refusal.value = CRefusedValue{record.nExpected, record.nMinted};
    if (record.fVariant)
        refusal.variant = CBlockVariantKey{record.stake, -1, 0};
    return refusal;
}

/** A failed write only costs the refusal its life past a restart. */
void Keep(const uint256& hashBlock, const CRefusedBlock& refusal)
{
    if (pblocktree != nullptr && !pblocktree->WriteRefusal(hashBlock, ToRecord(refusal)))
        LogFormatted("%s: could not keep the refusal of block %s\n", "RememberRefusal", hashBlock.ToString());
}

void Unkeep(const uint256& hashBlock)
{
    if (pblocktree != nullptr)
        pblocktree->EraseRefusal(hashBlock);
}
} // namespace

bool RefusalStands(const uint256& hashBlock, const CRefusedBlock& refusal)
{
    AssertLockHeld(cs_main);
    if (!DependsOnPayeeView(refusal.reason))
        return true;
    if (!refusal.fChecked) {
        // Standing on its own view, a block on a refused one would be fetched at every new
        // vote while its parent stays refused, and every orphan after it asks for the branch.
        const CRefusedBlock* root = blockRefusals.Find(refusal.hashRoot);
        // The root must itself be checked, so the recursion goes one level deep at most. Once the
        // root is forgotten, the blocks resting on it no longer stand refused.
        return root != nullptr && root->fChecked && RefusalStands(refusal.hashRoot, *root);
    }
    const CBlockIndex* pindex = LookupBlockIndex(hashBlock);
    if (pindex != nullptr && (pindex->nStatus & BLOCK_HAVE_DATA))
        return (pindex->nStatus & BLOCK_FAILED_MASK) != 0;
    return PayeeRefusalStands(refusal);
}

bool IsRefusalStanding(const uint256& hashBlock)
{
    AssertLockHeld(cs_main);
    const CRefusedBlock* refusal = blockRefusals.Find(hashBlock);
    return refusal != nullptr && RefusalStands(hashBlock, *refusal);
}

CRefusedBlock& RememberRefusal(const uint256& hashBlock, const CRefusedBlock& refusal)
{
    AssertLockHeld(cs_main);
    std::optional<std::pair<uint256, CRefusedBlock>> evicted;
    CRefusedBlock& entry = blockRefusals.Remember(hashBlock, refusal, evicted);
    // Without this the record would outlive its entry, and the next start would load the refusal
    // again.
    if (evicted && IsKept(evicted->second))
        Unkeep(evicted->first);
    // Judges and writes the entry as the memory now holds it, not the argument.
    if (IsKept(entry))
        Keep(hashBlock, entry);
    return entry;
}

void ForgetRefusal(const uint256& hashBlock)
{
    AssertLockHeld(cs_main);
    const CRefusedBlock* refusal = blockRefusals.Find(hashBlock);
    if (refusal == nullptr)
        return;
    // Comes before Forget, because the pointer refers to the entry that Forget removes.
    if (IsKept(*refusal))
        Unkeep(hashBlock);
    blockRefusals.Forget(hashBlock);
}

void NoteRefusalSource(const uint256& hashBlock, NodeId idPeer)
{
    AssertLockHeld(cs_main);
    blockRefusals.AddSource(hashBlock, idPeer);
}

bool RememberIfOnRefusedBlock(const uint256& hashBlock, const uint256& hashPrevBlock, NodeId idFrom)
{
    AssertLockHeld(cs_main);
    const CRefusedBlock* parent = blockRefusals.Find(hashPrevBlock);
    if (parent == nullptr || !RefusalStands(hashPrevBlock, *parent))
        return false;
    // Everything needed from the parent is copied before RememberRefusal, which may push entries
    // out of the memory and leave the pointer dangling.
    CRefusedBlock refusal;
    refusal.reason = parent->reason;
    refusal.nView = parent->nView;
    // Keeps chains flat: if A was checked and refused, B on A gets root A, and C on B also gets A,
    // not B.
    refusal.hashRoot = parent->fChecked ? hashPrevBlock : parent->hashRoot;
    // An existing entry, perhaps with a judgement of its own, is not replaced by this unchecked
    // one; the peer is still added to its sources.
    if (blockRefusals.Find(hashBlock) == nullptr)
        RememberRefusal(hashBlock, refusal);
    NoteRefusalSource(hashBlock, idFrom);
    return true;
}

bool RefuseAgainIfStanding(const uint256& hashBlock, CValidationState& state)
{
    AssertLockHeld(cs_main);
    const CRefusedBlock* refusal = blockRefusals.Find(hashBlock);
    if (refusal == nullptr || !RefusalStands(hashBlock, *refusal))
        return false;
    // The state says nothing about the refusal here, so the caller has to go by the return value.
    if (!refusal->fChecked)
        return true;
    switch (refusal->reason) {
    case BlockRefusal::PAYEE:
        state.Invalid(false, REJECT_INVALID, "bad-cb-payee");
        break;
    case BlockRefusal::VALUE:
        state.Invalid(false, REJECT_INVALID, "bad-cb-amount");
        break;
    case BlockRefusal::DEEP_FORK:
        state.Invalid(false, 0, "");
        break;
    case BlockRefusal::LONG_BRANCH:
        break;
    }
    return true;
}

bool LoadBlockRefusals()
{
    AssertLockHeld(cs_main);
    std::vector<std::pair<uint256, CRefusalRecord>> vRecords;
    // Needs the block tree database open: the pointer is used without the null test that Keep and
    // Unkeep make.
    if (!pblocktree->ReadRefusals(vRecords))
        return false;
    // In the order they were first made, so that parents stay before the blocks on them.
    std::sort(vRecords.begin(), vRecords.end(),
              [](const auto& a, const auto& b) { return a.second.nOrder < b.second.nOrder; });
    for (const auto& record : vRecords) {
        const std::optional<CRefusedBlock> refusal = FromRecord(record.second);
        // Goes the normal way in, so the pool bound applies and the refusal is written back under
        // the current run's entry.
        if (refusal)
            RememberRefusal(record.first, *refusal);
    }
    // The count comes from the pool, as records with an unknown reason or beyond the bound are not
    // in it.
    if (!vRecords.empty())
        LogFormatted("%s: %u blocks refused for their payee or value, judged again once the masternode "
                     "synchronisation is done\n",
                     "LoadBlockRefusals", blockRefusals.PoolSize(CRefusalMemory::JUDGED_VIEW));
    return true;
}

void ForgetBlockRefusals()
{
    LOCK(cs_main);
    // Bypasses Unkeep, so a later LoadBlockRefusals brings the kept refusals back.
    blockRefusals.clear();
}
