// The wallet's zerocoin members: its mints as the chain code, the block producer and the
// zerocoin commands see them, through the zerocoin wallet and the mint tracker.

#include "wallet/wallet.h"

#include "blockrecords.h"
#include "chainstate.h"
#include "key.h"
#include "logging.h"
#include "wallet/deterministicmint.h"
#include "wallet/walletdb.h"
#include "wallet/zerocoinmint.h"
#include "wallet/zzelqtracker.h"
#include "wallet/zzelqwallet.h"
#include "zerocoindb.h"
#include "zzelq/zerocoinlookups.h"

#include <exception>

// Resolves the pubcoin hash to a transaction id, the transaction to its block, and the block to a
// place in the active chain; failing any step gives false. nHeight is written only on success,
// while txid may already be set when a later step fails, so callers use both only after true.
bool IsMintInActiveChain(const uint256& hashPubcoin, uint256& txid, int& nHeight)
{
    AssertLockHeld(cs_main);
    if (!zzelq::IsPubcoinInBlockchain(hashPubcoin, txid))
        return false;
    uint256 hashBlock;
    CTransaction tx;
    if (!GetTransaction(txid, tx, hashBlock, false))
        return false;
    // A zero hashBlock names no block, so it counts as not in the chain. Finding the index entry
    // is not enough either: the block index also keeps blocks of abandoned branches, hence the
    // Contains test.
    const CBlockIndex* pindex = hashBlock == uint256() ? nullptr : LookupBlockIndex(hashBlock);
    if (pindex == nullptr || !chainActive.Contains(pindex))
        return false;
    nHeight = pindex->nHeight;
    return true;
}

// A mint is the wallet's when the tracker holds it or, failing that, when its value is in the
// zerocoin wallet's mint pool. Either object may be null and then simply contributes no match.
bool CWallet::IsMyMint(const CBigNum& bnValue) const
{
    if (zzelqTracker != nullptr && zzelqTracker->HasPubcoinValue(bnValue))
        return true;
    return zwalletMain != nullptr && zwalletMain->GetMintPool().Has(bnValue);
}

// Looks in the same order as IsMyMint. A tracked mint gets its height and transaction id replaced
// and denom is not used; a value found only in the pool goes to SetMintSeen with all four
// arguments. False when neither knows the value.
bool CWallet::UpdateMint(const CBigNum& bnValue, const int& nHeight, const uint256& txid,
                         const ZerocoinDenomination& denom)
{
    if (zzelqTracker != nullptr && zzelqTracker->HasPubcoinValue(bnValue)) {
        // meta is a local copy, so the new height and id reach the tracker only through
        // UpdateState.
        CMintMeta meta = zzelqTracker->GetMetaFromPubcoin(GetPubCoinHash(bnValue));
        meta.nHeight = nHeight;
        meta.txid = txid;
        return zzelqTracker->UpdateState(meta);
    }
    if (zwalletMain != nullptr && zwalletMain->GetMintPool().Has(bnValue))
        return zwalletMain->SetMintSeen(bnValue, nHeight, txid, denom);
    return false;
}

CAmount CWallet::GetZerocoinBalance(bool fMatureOnly) const
{
    if (zzelqTracker == nullptr)
        return 0;
    LOCK2(cs_main, cs_wallet);
    if (!fMatureOnly)
        return zzelqTracker->GetBalance(false, false);
    // Mature is what a spend can select, by the listing the spend selects from: confirmed
    // is not enough for a mint with no later one of its denomination accumulated, or for
    // one of another seed, whose secrets this wallet cannot derive.
    CAmount nTotal = 0;
    // Each mint counts for the amount of its denomination: two listed mints worth 10 and 50 give
    // 60.
    for (const CMintMeta& meta : zzelqTracker->ListMints(true, true, false))
        nTotal += ZerocoinDenominationToAmount(meta.denom);
    return nTotal;
}

CAmount CWallet::GetUnconfirmedZerocoinBalance() const
{
    if (zzelqTracker == nullptr)
        return 0;
    LOCK2(cs_main, cs_wallet);
    return zzelqTracker->GetUnconfirmedBalance();
}

// What remains of the full balance once the spendable and the unconfirmed parts are taken off: 100
// in all with 60 mature and 10 unconfirmed leaves 30. Without a tracker all three terms are 0.
CAmount CWallet::GetImmatureZerocoinBalance() const
{
    return GetZerocoinBalance(false) - GetZerocoinBalance(true) - GetUnconfirmedZerocoinBalance();
}

// The tracker's entry for the serial hash tells which kind of record to read and supplies the
// pubcoin hash that keys it. Every failure is logged and returned as false, so mint is meaningful
// only after true.
bool CWallet::GetMint(const uint256& hashSerial, CZerocoinMint& mint) const
{
    if (zzelqTracker == nullptr || !zzelqTracker->HasSerialHash(hashSerial))
        return LogError("%s: serialhash %s is not in tracker", "GetMint", hashSerial.GetHex());
    const CMintMeta meta = zzelqTracker->Get(hashSerial);
    try {
        CWalletDB walletdb(strWalletFile);
        // A deterministic mint's record is only the input for rebuilding the mint, which needs the
        // zerocoin wallet; any other mint is read from the database directly.
        if (meta.isDeterministic) {
            CDeterministicMint dMint;
            if (!walletdb.ReadDeterministicMint(meta.hashPubcoin, dMint))
                return LogError("%s: failed to read deterministic mint", "GetMint");
            if (zwalletMain == nullptr || !zwalletMain->RegenerateMint(dMint, mint))
                return LogError("%s: failed to generate mint", "GetMint");
            return true;
        }
        if (!walletdb.ReadZerocoinMint(meta.hashPubcoin, mint))
            return LogError("%s: failed to read zerocoinmint from database", "GetMint");
    } catch (const std::exception& e) {
        return LogError("%s: %s", "GetMint", e.what());
    }
    return true;
}

bool CWallet::GetMintFromStakeHash(const uint256& hashStake, CZerocoinMint& mint) const
{
    CMintMeta meta;
    if (zzelqTracker == nullptr || !zzelqTracker->GetMetaFromStakeHash(hashStake, meta))
        return LogError("%s: failed to find meta associated with hashStake", "GetMintFromStakeHash");
    return GetMint(meta.hashSerial, mint);
}

// The tracker is searched by the hash of the serial, not the serial itself, so it is hashed before
// GetMint. The key then comes from the mint, and a failure of GetKeyPair is passed on.
bool CWallet::GetZerocoinKey(const CBigNum& bnSerial, CKey& key) const
{
    CZerocoinMint mint;
    if (!GetMint(ZerocoinValueHash(bnSerial), mint))
        return LogError("%s: could not find serial %s in walletdb!", "GetZerocoinKey", bnSerial.GetHex());
    return mint.GetKeyPair(key);
}

// Asks the tracker alone; unlike IsMyMint it does not fall back to the mint pool.
bool CWallet::IsMyZerocoinSpend(const CBigNum& bnSerial) const
{
    return zzelqTracker != nullptr && zzelqTracker->HasSerial(bnSerial);
}

bool CWallet::SetMintUnspent(const CBigNum& bnSerial)
{
    const uint256 hashSerial = ZerocoinValueHash(bnSerial);
    if (zzelqTracker == nullptr || !zzelqTracker->HasSerialHash(hashSerial))
        return LogError("%s: did not find mint", "SetMintUnspent");
    zzelqTracker->SetPubcoinNotUsed(zzelqTracker->Get(hashSerial).hashPubcoin);
    return true;
}

// Goes through the archived mints and brings back those whose pubcoin is in the active chain,
// appending them to the caller's lists; the others stay archived. The caller holds cs_main, which
// IsMintInActiveChain asserts.
void CWallet::ReconsiderZerocoins(std::list<CZerocoinMint>& listMintsRestored,
                                  std::list<CDeterministicMint>& listDMintsRestored)
{
    if (zzelqTracker == nullptr)
        return;
    std::list<CZerocoinMint> listMints;
    std::list<CDeterministicMint> listDMints;
    {
        // The inner scope closes this handle once both lists are read, before the tracker is
        // changed below.
        CWalletDB walletdb(strWalletFile);
        listMints = walletdb.ListArchivedZerocoins();
        listDMints = walletdb.ListArchivedDeterministicMints();
    }
    for (CZerocoinMint mint : listMints) {
        uint256 txid;
        int nHeight = 0;
        if (!IsMintInActiveChain(GetPubCoinHash(mint.GetValue()), txid, nHeight))
            continue;
        int nHeightSpend = 0;
        mint.SetTxHash(txid);
        mint.SetHeight(nHeight);
        // The used flag is worked out again from the chain, as are the id and height above,
        // instead of relying on what was archived.
        mint.SetUsed(zzelq::IsSerialInBlockchain(mint.GetSerialNumber(), nHeightSpend));
        if (zzelqTracker->UnArchive(GetPubCoinHash(mint.GetValue()), false))
            zzelqTracker->UpdateZerocoinMint(mint);
        else
            LogFormatted("%s : failed to unarchive mint %s\n", "ReconsiderZerocoins", mint.GetValue().GetHex());
        listMintsRestored.push_back(mint);
    }
    for (CDeterministicMint dMint : listDMints) {
        uint256 txid;
        int nHeight = 0;
        if (!IsMintInActiveChain(dMint.GetPubcoinHash(), txid, nHeight))
            continue;
        int nHeightSpend = 0;
        uint256 txidSpend;
        dMint.SetTxHash(txid);
        dMint.SetHeight(nHeight);
        // Here the search goes by the serial's hash, where the loop above had the serial number
        // itself.
        dMint.SetUsed(zzelq::IsSerialInBlockchain(dMint.GetSerialHash(), nHeightSpend, txidSpend));
        if (zzelqTracker->UnArchive(dMint.GetPubcoinHash(), true))
            zzelqTracker->Add(dMint, true, false);
        else
            LogFormatted("%s : failed to unarchive deterministic mint %s\n", "ReconsiderZerocoins",
                         dMint.GetPubcoinHash().GetHex());
        listDMintsRestored.push_back(dMint);
    }
}

// For each mint of the block that is the wallet's, records where it was mined, adds the
// transaction that made it and, if its serial is already spent on the chain, the spending
// transaction too. setAdded carries the ids added so far between calls. The caller holds cs_main
// and cs_wallet, for the chain and mapWallet.
void CWallet::RecoverBlockMints(const CBlock& block, const CBlockIndex* pindex, std::set<uint256>& setAdded,
                                CWalletDB* pwalletdb)
{
    std::list<CZerocoinMint> listMints;
    zzelq::BlockToZerocoinMintList(block, listMints, true);
    for (const CZerocoinMint& mint : listMints) {
        if (!IsMyMint(mint.GetValue()))
            continue;
        LogIfCategory("zero", "%s: found mint\n", "ScanForWalletTransactions");
        // Must come before the tracker is asked for the meta below: a mint so far known only to
        // the pool has no serial hash to find there until this has run.
        UpdateMint(mint.GetValue(), pindex->nHeight, mint.GetTxHash(), mint.GetDenomination());

        // One transaction can carry several mints: with three of them, the first adds it and the
        // other two skip this step.
        if (setAdded.count(mint.GetTxHash()) == 0 && mapWallet.count(mint.GetTxHash()) == 0) {
            for (const CTransaction& tx : block.vtx) {
                if (tx.GetHash() != mint.GetTxHash())
                    continue;
                CWalletTx wtx(this, tx);
                // The block's time stands in for the time of receipt, so a recovered transaction
                // is not dated by the moment of the scan.
                wtx.nTimeReceived = static_cast<uint32_t>(pindex->GetBlockTime());
                wtx.SetMerkleBranch(block);
                AddToWallet(wtx, false, pwalletdb);
                setAdded.insert(tx.GetHash());
            }
        }

        // The recovered mint's serial: the tracker now knows its hash.
        const CMintMeta meta = zzelqTracker != nullptr ? zzelqTracker->GetMetaFromPubcoin(GetPubCoinHash(mint.GetValue()))
                                                       : CMintMeta();
        int nHeightSpend = 0;
        uint256 txidSpend;
        CTransaction txSpend;
        // A zero serial hash means there is nothing to look up; an unspent serial ends the work on
        // this mint as well.
        if (meta.hashSerial == uint256() ||
            !zzelq::IsSerialInBlockchain(meta.hashSerial, nHeightSpend, txidSpend, txSpend))
            continue;
        if (setAdded.count(txidSpend) != 0 || mapWallet.count(txidSpend) != 0)
            continue;
        CWalletTx wtxSpend(this, txSpend);
        // The spend may be in a different block from the mint, so its block is fetched by height.
        // If that block cannot be read, the transaction is still added, without a block link but
        // with the block's time.
        const CBlockIndex* pindexSpend = chainActive[nHeightSpend];
        if (pindexSpend != nullptr) {
            CBlock blockSpend;
            if (ReadBlockFromDisk(blockSpend, pindexSpend))
                wtxSpend.SetMerkleBranch(blockSpend);
            wtxSpend.nTimeReceived = static_cast<uint32_t>(pindexSpend->GetBlockTime());
        }
        AddToWallet(wtxSpend, false, pwalletdb);
        setAdded.insert(txidSpend);
    }
}
