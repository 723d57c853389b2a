#include "wallet/wallettxmap.h"

#include <algorithm>

std::size_t CWalletTxMap::Position(const uint256& hash) const
{
    const auto it = std::lower_bound(vEntries.begin(), vEntries.end(), hash,
                                     [](const value_type* entry, const uint256& key) { return entry->first < key; });
    return static_cast<std::size_t>(it - vEntries.begin());
}

void CWalletTxMap::MergeInserted() const
{
    if (vInserted.empty())
        return;
    // Many at once (a load): one walk of the tree lists every entry in order. A few: each
    // one's place found by a search, and the vector moved once, in place.
    if (vInserted.size() > vEntries.size() / 16) {
        vEntries.clear();
        vEntries.reserve(mapTx.size());
        for (const value_type& entry : mapTx)
            vEntries.push_back(&entry);
        vInserted.clear();
        return;
    }
    std::sort(vInserted.begin(), vInserted.end(),
              [](const value_type* a, const value_type* b) { return a->first < b->first; });
    std::vector<std::size_t> vPositions;
    vPositions.reserve(vInserted.size());
    for (const value_type* entry : vInserted)
        vPositions.push_back(Position(entry->first));
    // From the back: the old entries from the j-th new one's place on move up by j + 1.
    std::size_t nEnd = vEntries.size();
    vEntries.resize(nEnd + vInserted.size());
    for (std::size_t j = vInserted.size(); j-- > 0;) {
        std::move_backward(vEntries.begin() + vPositions[j], vEntries.begin() + nEnd,
                           vEntries.begin() + nEnd + j + 1);
        vEntries[vPositions[j] + j] = vInserted[j];
        nEnd = vPositions[j];
    }
    vInserted.clear();
}

CWalletTxMap::iterator CWalletTxMap::erase(const_iterator it)
{
    if (pobserver != nullptr)
        pobserver->Erasing(it->second);
    MergeInserted();
    vEntries.erase(vEntries.begin() + Position(it->first));
    return mapTx.erase(it);
}

void CWalletTxMap::clear()
{
    if (pobserver != nullptr)
        pobserver->Cleared();
    vEntries.clear();
    vInserted.clear();
    mapTx.clear();
}
