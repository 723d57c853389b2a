// The zerocoin stake's questions to the wallet: a stake input names its mint by the stake
// hash (the hash of the serial), and the mints of the new coin-stake wait by pubcoin hash
// until the stake input records them.

#include "chainlocks.h"
#include "logging.h"
#include "sync.h"
#include "wallet/deterministicmint.h"
#include "wallet/wallet.h"
#include "wallet/zerocoinmint.h"
#include "wallet/zzelqtracker.h"
#include "zerocoin/coinspend.h"
#include "zzelq/zerocoinrecords.h"

bool CWallet::GetMintSerialFromStakeHash(const uint256& hashStake, CBigNum& bnSerial) const
{
    // Each method here takes cs_main before cs_wallet; code that took them the other way round
    // could deadlock against these.
    LOCK2(cs_main, cs_wallet);
    CZerocoinMint mint;
    if (!GetMintFromStakeHash(hashStake, mint))
        return false;
    // Written only on success, so after false the caller's bnSerial is unchanged.
    bnSerial = mint.GetSerialNumber();
    return true;
}

// Turns the stake hash into a mint and hands that to the overload that builds the input. The
// receipt's message is copied to strStatus on success as well as on failure.
bool CWallet::MintToTxIn(const uint256& hashStake, const uint256& hashTxOut, CTxIn& txIn, std::string& strStatus,
                         uint8_t nSpendType, const CBlockIndex* pindexCheckpoint, bool fPublicSpend)
{
    LOCK2(cs_main, cs_wallet);
    CZerocoinMint mint;
    if (!GetMintFromStakeHash(hashStake, mint)) {
        strStatus = "failed to find the mint of the stake";
        return false;
    }
    CZerocoinSpendReceipt receipt;
    const bool fOk = MintToTxIn(mint, hashTxOut, txIn, receipt, static_cast<zerocoin::SpendType>(nSpendType),
                                pindexCheckpoint, fPublicSpend);
    strStatus = receipt.GetStatusMessage();
    return fOk;
}

// The new mint is only parked in mapStakeMints under its pubcoin hash; the caller passes hashMint
// to RecordNewMint once the stake input records it. On failure neither hashMint nor the map
// changes.
bool CWallet::CreateZerocoinOutput(ZerocoinDenomination denomination, CTxOut& out, uint256& hashMint)
{
    LOCK2(cs_main, cs_wallet);
    CDeterministicMint dMint;
    if (!CreateZZELQOutPut(denomination, out, dMint))
        return LogError("%s: failed to create new zzelq output", "CreateZerocoinOutput");
    hashMint = dMint.GetPubcoinHash();
    mapStakeMints[hashMint] = dMint;
    return true;
}

bool CWallet::RecordNewMint(const uint256& hashMint)
{
    LOCK2(cs_main, cs_wallet);
    auto it = mapStakeMints.find(hashMint);
    if (it == mapStakeMints.end())
        return LogError("%s: no new mint %s", "RecordNewMint", hashMint.GetHex());
    // Tested before the erase, so without a tracker the mint stays parked.
    if (zzelqTracker == nullptr)
        return LogError("%s: no mint tracker", "RecordNewMint");
    // A copy, since erasing the entry destroys the mint that the iterator points to.
    const CDeterministicMint dMint = it->second;
    mapStakeMints.erase(it);
    // The argument type selects the overload for a CDeterministicMint, so this is no recursion. A
    // second call with the same hash finds no entry and fails.
    return RecordNewMint(dMint);
}

bool CWallet::GetPubcoinHashFromStakeHash(const uint256& hashStake, uint256& hashPubcoin) const
{
    LOCK2(cs_main, cs_wallet);
    CMintMeta meta;
    if (zzelqTracker == nullptr || !zzelqTracker->GetMetaFromStakeHash(hashStake, meta))
        return false;
    hashPubcoin = meta.hashPubcoin;
    return true;
}

bool CWallet::SetPubcoinUsed(const uint256& hashPubcoin, const uint256& txid)
{
    LOCK2(cs_main, cs_wallet);
    // The tracker is asked first, so an unknown pubcoin hash gives false and marks nothing.
    if (zzelqTracker == nullptr || !zzelqTracker->HasPubcoinHash(hashPubcoin))
        return false;
    zzelqTracker->SetPubcoinUsed(hashPubcoin, txid);
    return true;
}
