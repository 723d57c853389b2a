#include "payeerefusals.h"

#include "blockchecks.h"
#include "sync.h"
#include "utiltime.h"

std::map<uint256, CPayeeRefusal> mapPayeeRefusedBlocks;
std::atomic<uint64_t> nPayeeView{0};

namespace
{
bool Stands(const CPayeeRefusal& refusal, int64_t nNow)
{
    return refusal.nView == nPayeeView.load() && nNow - refusal.nTime < REJECTED_BLOCK_KEEP_SECONDS;
}
} // namespace

void NotePayeeViewChange()
{
    ++nPayeeView;
}

void RememberPayeeRefusal(const uint256& hashBlock, uint64_t nView)
{
    AssertLockHeld(cs_main);
    const int64_t nNow = GetTimeOrMock();
    const auto itKnown = mapPayeeRefusedBlocks.find(hashBlock);
    if (itKnown != mapPayeeRefusedBlocks.end()) {
        // Refused again: the old view must not outlive this refusal, or the block would be
        // fetched on every announcement once more.
        CPayeeRefusal& refusal = itKnown->second;
        if (nNow - refusal.nTime >= REJECTED_BLOCK_KEEP_SECONDS)
            refusal.nTime = nNow;
        if (nView == nPayeeView.load())
            refusal.nView = nView;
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
    mapPayeeRefusedBlocks.emplace(hashBlock, CPayeeRefusal{nNow, nView});
}

bool IsRefusedForPayee(const uint256& hashBlock)
{
    AssertLockHeld(cs_main);
    const auto it = mapPayeeRefusedBlocks.find(hashBlock);
    return it != mapPayeeRefusedBlocks.end() && Stands(it->second, GetTimeOrMock());
}

bool RememberIfOnRefusedBlock(const uint256& hashBlock, const uint256& hashPrevBlock)
{
    AssertLockHeld(cs_main);
    const auto it = mapPayeeRefusedBlocks.find(hashPrevBlock);
    if (it == mapPayeeRefusedBlocks.end() || !Stands(it->second, GetTimeOrMock()))
        return false;
    const uint64_t nView = it->second.nView;
    RememberPayeeRefusal(hashBlock, nView);
    return true;
}

void ForgetPayeeRefusals()
{
    LOCK(cs_main);
    mapPayeeRefusedBlocks.clear();
    nPayeeView = 0;
}
