/*
 * Answers the wallet's questions about its zerocoin mints from an in-memory map keyed by serial
 * hash. Init fills that map through a listing that reads the wallet database; after that the
 * lookups here touch memory only. A question by serial hash goes straight to the key, while one by
 * public coin, transaction or stake hash walks the map through a shared helper. Listings and
 * balances skip used and archived records and share one confirmation test at the current chain
 * tip. The witness cache stands apart, with its own lock.
 */
#include "wallet/zzelqtracker.h"

#include "chainparams.h"
#include "chainstate.h"
#include "wallet/deterministicmint.h"
#include "wallet/walletdb.h"
#include "wallet/zerocoinmint.h"
#include "wallet/zzelqwallet.h"
#include "zerocoin/denominations.h"
#include "zerocoindb.h"
#include "zzelq/coinwitnessdata.h"

#include <functional>

CzZELQTracker::CzZELQTracker(const std::string& strWalletFileIn)
    : fInitialized(false), strWalletFile(strWalletFileIn), pzwallet(nullptr)
{
}

CzZELQTracker::~CzZELQTracker()
{
    mapMetaBySerialHash.clear();
    mapPendingSpendTx.clear();
    // The witness cache may be in use under this lock alone, so it is not cleared without it.
    LOCK(cs_spendcache);
    mapWitnessCache.clear();
}

void CzZELQTracker::Init()
{
    if (fInitialized)
        return;
    ListMints(false, false, true);
    // Set after the listing returns, so an exception out of it leaves the next call to load again.
    fInitialized = true;
}

bool CzZELQTracker::HasSerialHash(const uint256& hashSerial) const
{
    return mapMetaBySerialHash.count(hashSerial) != 0;
}

bool CzZELQTracker::HasSerial(const CBigNum& bnSerial) const
{
    return HasSerialHash(ZerocoinValueHash(bnSerial));
}

namespace {

/** What the lookups return when they find nothing: every field 0 or false. */
CMintMeta EmptyMeta()
{
    CMintMeta empty;
    empty.nVersion = 0;
    return empty;
}

} // namespace

// The pointer aims into the map and lasts only while its entry does, so the callers test it or
// copy the record at once.
const CMintMeta* CzZELQTracker::FindFirst(const std::function<bool(const CMintMeta&)>& fMatches) const
{
    for (const auto& item : mapMetaBySerialHash) {
        if (fMatches(item.second))
            return &item.second;
    }
    return nullptr;
}

bool CzZELQTracker::HasPubcoinHash(const uint256& hashPubcoin) const
{
    return FindFirst([&](const CMintMeta& meta) { return meta.hashPubcoin == hashPubcoin; }) != nullptr;
}

bool CzZELQTracker::HasPubcoinValue(const CBigNum& bnValue) const
{
    return HasPubcoinHash(GetPubCoinHash(bnValue));
}

bool CzZELQTracker::HasMintTxid(const uint256& txid) const
{
    return FindFirst([&](const CMintMeta& meta) { return meta.txid == txid; }) != nullptr;
}

CMintMeta CzZELQTracker::Get(const uint256& hashSerial) const
{
    auto it = mapMetaBySerialHash.find(hashSerial);
    return it == mapMetaBySerialHash.end() ? EmptyMeta() : it->second;
}

CMintMeta CzZELQTracker::GetMetaFromPubcoin(const uint256& hashPubcoin) const
{
    const CMintMeta* pmeta = FindFirst([&](const CMintMeta& meta) { return meta.hashPubcoin == hashPubcoin; });
    return pmeta == nullptr ? EmptyMeta() : *pmeta;
}

bool CzZELQTracker::GetMetaFromStakeHash(const uint256& hashStake, CMintMeta& meta) const
{
    const CMintMeta* pmeta = FindFirst([&](const CMintMeta& other) { return other.hashStake == hashStake; });
    if (pmeta == nullptr)
        return false;
    meta = *pmeta;
    return true;
}

std::vector<uint256> CzZELQTracker::GetActiveSerialHashes() const
{
    std::vector<uint256> vHashes;
    for (const auto& item : mapMetaBySerialHash) {
        if (!item.second.isArchived)
            vHashes.push_back(item.first);
    }
    return vHashes;
}

bool CzZELQTracker::IsConfirmed(const CMintMeta& meta, int nHeightTip)
{
    // With 20 required confirmations and the tip at 1000, height 979 is confirmed and 980 is not;
    // height 0, to which an orphaned mint is reset, never is.
    return meta.nHeight > 0 && meta.nHeight < nHeightTip - Params().ZerocoinMintRequiredConfirmations();
}

std::vector<CMintMeta> CzZELQTracker::GetMints(bool fConfirmedOnly) const
{
    const int nHeightTip = chainActive.Height();
    std::vector<CMintMeta> vMints;
    for (const auto& item : mapMetaBySerialHash) {
        const CMintMeta& meta = item.second;
        if (meta.isUsed || meta.isArchived)
            continue;
        if (fConfirmedOnly && !IsConfirmed(meta, nHeightTip))
            continue;
        vMints.push_back(meta);
    }
    return vMints;
}

CAmount CzZELQTracker::GetBalance(bool fConfirmedOnly, bool fUnconfirmedOnly) const
{
    const int nHeightTip = chainActive.Height();
    CAmount nTotal = 0;
    for (const auto& item : mapMetaBySerialHash) {
        const CMintMeta& meta = item.second;
        if (meta.isUsed || meta.isArchived)
            continue;
        const bool fConfirmed = IsConfirmed(meta, nHeightTip);
        // With neither flag both kinds count; both flags together rule out every record and give
        // 0.
        if ((fConfirmedOnly && !fConfirmed) || (fUnconfirmedOnly && fConfirmed))
            continue;
        nTotal += ZerocoinDenominationToAmount(meta.denom);
    }
    return nTotal < 0 ? 0 : nTotal;
}

CAmount CzZELQTracker::GetUnconfirmedBalance() const
{
    return GetBalance(false, true);
}

const uint256* CzZELQTracker::GetPendingSpend(const uint256& hashSerial) const
{
    auto it = mapPendingSpendTx.find(hashSerial);
    return it == mapPendingSpendTx.end() ? nullptr : &it->second;
}

CoinWitnessData* CzZELQTracker::GetSpendCache(const uint256& hashStake)
{
    // operator[] inserts a null pointer for a new hash, filled in below; the data lives on the
    // heap, so the returned pointer stays good while other entries are added.
    std::unique_ptr<CoinWitnessData>& pEntry = mapWitnessCache[hashStake];
    if (!pEntry)
        pEntry.reset(new CoinWitnessData());
    return pEntry.get();
}

bool CzZELQTracker::ClearWitnessCache()
{
    if (mapWitnessCache.empty())
        return false;
    mapWitnessCache.clear();
    return true;
}
