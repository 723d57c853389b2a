/*
 * Keeps refused blocks in a map by hash, with one list per pool for age and an index from a
 * block's maker to its refusal. Each entry holds its own position in its pool's list, so removal
 * needs no search there. Remember and Erase change the three structures together; PoolOf decides
 * the list from the refusal's reason and fChecked, so those fields and the list must always agree.
 */
#include "refusalmemory.h"

#include <algorithm>
#include <tuple>

bool DependsOnPayeeView(BlockRefusal reason)
{
    return reason == BlockRefusal::PAYEE || reason == BlockRefusal::VALUE;
}

bool operator<(const CBlockVariantKey& a, const CBlockVariantKey& b)
{
    // Map lookups treat keys as equal only when all three fields match, so a staked block is found
    // again only if its key carries the same idSender and nHeight as before.
    return std::tie(a.stake, a.idSender, a.nHeight) < std::tie(b.stake, b.idSender, b.nHeight);
}

CRefusalMemory::Pool CRefusalMemory::PoolOf(const CRefusedBlock& refusal)
{
    if (!refusal.fChecked)
        return UNCHECKED;
    return DependsOnPayeeView(refusal.reason) ? JUDGED_VIEW : JUDGED_LASTING;
}

CRefusalMemory::CRefusalMemory(size_t nMaxPerPoolIn) : nMaxPerPool(std::max<size_t>(nMaxPerPoolIn, 1)) {}

const CRefusedBlock* CRefusalMemory::Find(const uint256& hashBlock) const
{
    const auto it = mapEntries.find(hashBlock);
    return it == mapEntries.end() ? nullptr : &it->second.refusal;
}

// Callers may change the entry through this pointer, but not its reason's pool, fChecked or
// variant: Erase derives the list and the index key from them. Such changes go through Remember.
CRefusedBlock* CRefusalMemory::Find(const uint256& hashBlock)
{
    const auto it = mapEntries.find(hashBlock);
    return it == mapEntries.end() ? nullptr : &it->second.refusal;
}

void CRefusalMemory::UnindexVariant(std::map<uint256, Entry>::iterator it)
{
    const CRefusedBlock& refusal = it->second.refusal;
    if (!refusal.variant)
        return;
    const auto itVariant = mapVariants.find(*refusal.variant);
    // Two entries can share a maker, and the index names the one indexed last. Removing the other
    // must leave that link alone.
    if (itVariant != mapVariants.end() && itVariant->second == it->first)
        mapVariants.erase(itVariant);
}

void CRefusalMemory::IndexVariant(std::map<uint256, Entry>::iterator it)
{
    const CRefusedBlock& refusal = it->second.refusal;
    if (refusal.variant && PoolOf(refusal) == JUDGED_VIEW)
        mapVariants[*refusal.variant] = it->first;
}

void CRefusalMemory::Erase(std::map<uint256, Entry>::iterator it)
{
    UnindexVariant(it);
    lists[PoolOf(it->second.refusal)].erase(it->second.itPool);
    mapEntries.erase(it);
}

CRefusedBlock& CRefusalMemory::Remember(const uint256& hashBlock, const CRefusedBlock& refusal,
                                        std::optional<std::pair<uint256, CRefusedBlock>>& evicted)
{
    evicted.reset();
    auto it = mapEntries.find(hashBlock);
    if (it != mapEntries.end()) {
        CRefusedBlock& entry = it->second.refusal;
        const Pool poolBefore = PoolOf(entry);
        // Must run while the entry still holds its old variant; once it is overwritten, the old
        // key can no longer be looked up.
        UnindexVariant(it);
        CRefusedBlock updated = refusal;
        // Judged once, a block stays judged: its own refusal outweighs its parent's.
        updated.fChecked = refusal.fChecked || entry.fChecked;
        updated.nOrder = entry.nOrder;
        updated.vSources = std::move(entry.vSources);
        entry = std::move(updated);
        if (PoolOf(entry) == poolBefore) {
            IndexVariant(it);
            return entry;
        }
        // A block that changes pool joins the new one as its newest entry, though it keeps its
        // nOrder, and may push out the oldest there.
        lists[poolBefore].erase(it->second.itPool);
    } else {
        it = mapEntries.emplace(hashBlock, Entry{refusal, {}}).first;
        it->second.refusal.nOrder = nNextOrder++;
        it->second.refusal.vSources.clear();
    }
    std::list<uint256>& list = lists[PoolOf(it->second.refusal)];
    if (list.size() >= nMaxPerPool) {
        const auto itOldest = mapEntries.find(list.front());
        // Copied before Erase destroys the entry. The block being added is not in the list yet, so
        // it cannot evict itself: with a bound of 2, [A, B] and a new C hand out A and leave [B,
        // C].
        evicted.emplace(itOldest->first, itOldest->second.refusal);
        Erase(itOldest);
    }
    it->second.itPool = list.insert(list.end(), hashBlock);
    IndexVariant(it);
    return it->second.refusal;
}

void CRefusalMemory::AddSource(const uint256& hashBlock, NodeId idPeer)
{
    CRefusedBlock* refusal = Find(hashBlock);
    if (refusal == nullptr)
        return;
    std::vector<NodeId>& vSources = refusal->vSources;
    // A known peer moves to the end without pushing another out: with sources 1, 2, 3, 4, peer 2
    // gives 1, 3, 4, 2, while peer 5 gives 2, 3, 4, 5.
    const auto it = std::find(vSources.begin(), vSources.end(), idPeer);
    if (it != vSources.end())
        vSources.erase(it);
    else if (vSources.size() >= MAX_REFUSAL_SOURCES)
        vSources.erase(vSources.begin());
    vSources.push_back(idPeer);
}

void CRefusalMemory::Forget(const uint256& hashBlock)
{
    const auto it = mapEntries.find(hashBlock);
    if (it != mapEntries.end())
        Erase(it);
}

const uint256* CRefusalMemory::FindVariant(const CBlockVariantKey& key) const
{
    const auto it = mapVariants.find(key);
    return it == mapVariants.end() ? nullptr : &it->second;
}

std::vector<uint256> CRefusalMemory::PoolEntries(Pool pool) const
{
    // A copy, so the caller can forget or remember blocks while walking it.
    return std::vector<uint256>(lists[pool].begin(), lists[pool].end());
}

void CRefusalMemory::clear()
{
    mapEntries.clear();
    for (std::list<uint256>& list : lists)
        list.clear();
    mapVariants.clear();
    nNextOrder = 0;
}
