/*
 * Keeps derived mints in a map from pubcoin hash to derivation count; the CBigNum overloads hash
 * the value first and then use the same map. Two counters live beside the map and do not follow
 * its contents: removing an entry leaves the last generated count where it was, and only Clear
 * sets both back to 0.
 */
#include "wallet/mintpool.h"

#include "logging.h"
#include "wallet/walletdb.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

std::string FirstSix(const std::string& strHex)
{
    return strHex.substr(0, 6);
}

} // namespace

CMintPool::CMintPool() : nCountLastGenerated(0), nCountLastRemoved(0) {}

CMintPool::CMintPool(uint32_t nCount) : nCountLastGenerated(nCount), nCountLastRemoved(nCount) {}

void CMintPool::Add(const MintPoolEntry& entry, bool fVerbose)
{
    // The map's insert does not overwrite. The counter below only rises, so adding count 5 after
    // count 9 leaves it at 9.
    insert(entry);
    if (entry.second > nCountLastGenerated)
        nCountLastGenerated = entry.second;
    if (fVerbose)
        LogFormatted("%s : add %s count %d to mint pool\n", "Add", FirstSix(entry.first.GetHex()), entry.second);
}

void CMintPool::Add(const CBigNum& bnValue, const uint32_t& nCount)
{
    Add(MintPoolEntry(GetPubCoinHash(bnValue), nCount));
    LogFormatted("%s : add %s to mint pool, nCountLastGenerated=%d\n", "Add", FirstSix(bnValue.GetHex()),
                 nCountLastGenerated);
}

bool CMintPool::Has(const CBigNum& bnValue) const
{
    return count(GetPubCoinHash(bnValue)) != 0;
}

MintPoolEntry CMintPool::GetEntry(const CBigNum& bnValue) const
{
    const uint256 hash = GetPubCoinHash(bnValue);
    // at() throws std::out_of_range for a value that is not pooled.
    return MintPoolEntry(hash, at(hash));
}

void CMintPool::Remove(const uint256& hashPubcoin)
{
    auto it = find(hashPubcoin);
    if (it == end())
        return;
    // This is the count of the latest removal, not the highest one: removing 7 and then 3 leaves
    // 3. An unknown hash changes nothing.
    nCountLastRemoved = it->second;
    erase(it);
}

void CMintPool::Remove(const CBigNum& bnValue)
{
    Remove(GetPubCoinHash(bnValue));
    LogFormatted("%s : remove %s from mint pool\n", "Remove", FirstSix(bnValue.GetHex()));
}

std::list<MintPoolEntry> CMintPool::ListByCount() const
{
    std::vector<MintPoolEntry> vEntries(begin(), end());
    // The vector starts in the map's hash order, and the stable sort keeps that order among equal
    // counts.
    std::stable_sort(vEntries.begin(), vEntries.end(),
                     [](const MintPoolEntry& a, const MintPoolEntry& b) { return a.second < b.second; });
    return std::list<MintPoolEntry>(vEntries.begin(), vEntries.end());
}

bool CMintPool::First(MintPoolEntry& entry) const
{
    if (empty())
        return false;
    entry = *begin();
    return true;
}

bool CMintPool::NextAfter(MintPoolEntry& entry) const
{
    auto it = find(entry.first);
    // The increment runs only for a hash that was found, since end() must not be advanced.
    if (it == end() || ++it == end())
        return false;
    entry = *it;
    return true;
}

bool CMintPool::HasCount(uint32_t nCount) const
{
    return std::any_of(begin(), end(), [nCount](const value_type& item) { return item.second == nCount; });
}

void CMintPool::Clear()
{
    clear();
    nCountLastGenerated = 0;
    nCountLastRemoved = 0;
}
