/*
 * Checks transactions signed by listed masternodes and keeps a capped store of the accepted ones.
 * Check only reads the list; Accepted, meant for a transaction the pool has taken, spends the
 * allowance and then stores the record. Prune later drops records by age first, then by absence
 * from the pool. The store's cs is never held during a call to the list or the pool.
 */
#include "masternode/masternodesignedtxs.h"

#include "masternode/masternodeman.h"
#include "masternode/obfuscationsigner.h"
#include "txmempool.h"
#include "utiltime.h"

#include <algorithm>
#include <vector>

CMasternodeSignedTxs masternodeSignedTxs;

std::string MasternodeSignedTxText(const uint256& txid, int64_t nSigTime)
{
    return txid.ToString() + std::to_string(nSigTime);
}

MasternodeTxCheck CMasternodeSignedTxs::Check(const CTransaction& tx, const CMasternodeTxSignature& sig) const
{
    const std::optional<CMasternode> mn = masternodeMan.Find(sig.vin);
    if (!mn)
        return MasternodeTxCheck::NotInList;
    // Tested before the signature, so a spent allowance is reported as such even when the
    // signature is bad too.
    if (!mn->fFreeTxAllowed)
        return MasternodeTxCheck::AllowanceSpent;
    std::string strError;
    if (!CObfuScationSigner::VerifyMessage(mn->pubKeyMasternode, sig.vchSig, MasternodeSignedTxText(tx.GetHash(), sig.nSigTime),
                                           strError))
        return MasternodeTxCheck::BadSignature;
    return MasternodeTxCheck::Signed;
}

void CMasternodeSignedTxs::Accepted(const CTransaction& tx, const CMasternodeTxSignature& sig)
{
    // The allowance goes only with the key that signed: an entry given a new operating key
    // since the check keeps it.
    const std::string strText = MasternodeSignedTxText(tx.GetHash(), sig.nSigTime);
    // The signature is verified a second time here, against the key the entry has at this moment.
    // This runs even when the record is already stored.
    masternodeMan.Modify(sig.vin, [&](CMasternode& mn) {
        std::string strError;
        if (CObfuScationSigner::VerifyMessage(mn.pubKeyMasternode, sig.vchSig, strText, strError))
            mn.fFreeTxAllowed = false;
    });

    LOCK(cs);
    // Must precede the eviction below, or a repeated transaction would push out another record for
    // nothing.
    if (mapMasternodeSignedTxs.count(tx.GetHash()))
        return;
    if (mapMasternodeSignedTxs.size() >= MAX_RECORDS) {
        // The map is ordered by transaction id, so the oldest record takes a full scan. Evicting
        // before the insert keeps the size at MAX_RECORDS or less.
        const auto itOldest = std::min_element(mapMasternodeSignedTxs.begin(), mapMasternodeSignedTxs.end(),
                                               [](const auto& a, const auto& b) {
                                                   return a.second.nTimeReceived < b.second.nTimeReceived;
                                               });
        mapMasternodeSignedTxs.erase(itOldest);
    }
    mapMasternodeSignedTxs.emplace(tx.GetHash(), CMasternodeSignedTx{tx, sig, GetTimeOrMock()});
}

bool CMasternodeSignedTxs::IsMixingBroadcastTx(const uint256& txid) const
{
    LOCK(cs);
    return mapMasternodeSignedTxs.count(txid) != 0;
}

std::optional<CMasternodeSignedTx> CMasternodeSignedTxs::Get(const uint256& txid) const
{
    LOCK(cs);
    const auto it = mapMasternodeSignedTxs.find(txid);
    if (it == mapMasternodeSignedTxs.end())
        return std::nullopt;
    return it->second;
}

void CMasternodeSignedTxs::Prune()
{
    const int64_t nNow = GetTimeOrMock();
    std::vector<uint256> vHeld;
    {
        LOCK(cs);
        for (auto it = mapMasternodeSignedTxs.begin(); it != mapMasternodeSignedTxs.end();) {
            // A record taken at 1000 is kept at 4600 and dropped at 4601.
            if (nNow - it->second.nTimeReceived > RECORD_SECONDS) {
                it = mapMasternodeSignedTxs.erase(it);
            } else {
                vHeld.push_back(it->first);
                ++it;
            }
        }
    }
    // The pool is asked without our lock: its lock comes first in the order.
    std::vector<uint256> vGone;
    for (const uint256& txid : vHeld) {
        if (!mempool.Exists(txid))
            vGone.push_back(txid);
    }
    LOCK(cs);
    // The store may have changed while the pool was asked. Erasing by id is harmless for a record
    // already gone, and one added meanwhile is not in vGone.
    for (const uint256& txid : vGone)
        mapMasternodeSignedTxs.erase(txid);
}

void CMasternodeSignedTxs::Clear()
{
    LOCK(cs);
    mapMasternodeSignedTxs.clear();
}

size_t CMasternodeSignedTxs::size() const
{
    LOCK(cs);
    return mapMasternodeSignedTxs.size();
}
