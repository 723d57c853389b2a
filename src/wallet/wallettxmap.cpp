#include "wallet/wallettxmap.h"

#include <algorithm>

std::size_t CWalletTxMap::Position(const uint256& hash) const
{
    const auto it = std::lower_bound(vEntries.begin(), vEntries.end(), hash,
                                     [](const value_type* entry, const uint256& key) { return entry->first < key; });
    return static_cast<std::size_t>(it - vEntries.begin());
}

void CWalletTxMap::Listed(const_iterator it)
{
    vEntries.insert(vEntries.begin() + Position(it->first), &*it);
}

CWalletTxMap::iterator CWalletTxMap::erase(const_iterator it)
{
    if (pobserver != nullptr)
        pobserver->Erasing(it->second);
    vEntries.erase(vEntries.begin() + Position(it->first));
    return mapTx.erase(it);
}

void CWalletTxMap::clear()
{
    if (pobserver != nullptr)
        pobserver->Cleared();
    vEntries.clear();
    mapTx.clear();
}
