/*
 * Adding writes both maps, lookups read only the value-to-holder one, and erasing walks a
 * transaction's own list to clean that map.
 */
#include "poolzerocoinindex.h"

#include <algorithm>

void CPoolZerocoinIndex::Add(const uint256& hash, const std::vector<CBigNum>& vValues)
{
    if (vValues.empty())
        return;
    for (const CBigNum& bnValue : vValues)
        mapHolder[bnValue] = hash;
    mapValuesOf[hash] = vValues;
}

bool CPoolZerocoinIndex::Lookup(const CBigNum& bnValue, uint256& hashTx) const
{
    const auto it = mapHolder.find(bnValue);
    if (it == mapHolder.end())
        return false;
    hashTx = it->second;
    return true;
}

void CPoolZerocoinIndex::Erase(const uint256& hash)
{
    const auto itValues = mapValuesOf.find(hash);
    if (itValues == mapValuesOf.end())
        return;
    for (const CBigNum& bnValue : itValues->second) {
        const auto it = mapHolder.find(bnValue);
        // After Add(A, {5}) and Add(B, {5}), Erase(A) finds B here and keeps 5. A value listed
        // twice is already gone on its second pass.
        if (it != mapHolder.end() && it->second == hash)
            mapHolder.erase(it);
    }
    // Last, because the loop above reads the list through itValues.
    mapValuesOf.erase(itValues);
}

void CPoolZerocoinIndex::Clear()
{
    mapHolder.clear();
    mapValuesOf.clear();
}

bool CPoolZerocoinIndex::Lists(const uint256& hash, const CBigNum& bnValue) const
{
    const auto it = mapValuesOf.find(hash);
    return it != mapValuesOf.end() && std::count(it->second.begin(), it->second.end(), bnValue) == 1;
}
