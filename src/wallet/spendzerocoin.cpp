/*
 * Turns a requested amount into a committed transaction that spends mints, and undoes the
 * bookkeeping when the commit is refused. SpendZerocoin drives the flow: it has
 * CreateZerocoinSpendTransaction choose mints, build outputs, then build inputs against the hash
 * of those outputs, and then commits the result. Spend records are written to the wallet file
 * before the commit, so a refusal has to go through ForgetRefusedZerocoinSpend, while mints are
 * marked used in the tracker after a successful one. The receipt travels through all steps,
 * carrying the status for the caller and the spends that the record writing and the undo both
 * read.
 */
#include "wallet/spendzerocoin.h"

#include "base58.h"
#include "chainparams.h"
#include "chainstate.h"
#include "logging.h"
#include "networkclock.h"
#include "script/standard.h"
#include "serialize.h"
#include "ui_interface.h"
#include "utiltime.h"
#include "version.h"
#include "wallet/deterministicmint.h"
#include "wallet/mintselection.h"
#include "wallet/mintzerocoin.h"
#include "wallet/wallet.h"
#include "wallet/walletbackup.h"
#include "wallet/walletbackupsource.h"
#include "wallet/walletdb.h"
#include "wallet/zerocoinmint.h"
#include "wallet/zerocoinspendinputs.h"
#include "wallet/zerocoinspendrecord.h"
#include "wallet/zzelqtracker.h"
#include "zerocoindb.h"
#include "zzelq/zerocoinlookups.h"
#include "zzelq/zerocoinrecords.h"

#include <cmath>
#include <list>
#include <map>
#include <set>

namespace
{

const char COMMIT_REFUSED_TEXT[] =
    "Error: The transaction was rejected! This might happen if some of the coins in your wallet were already "
    "spent, such as if you used a copy of wallet.dat and coins were spent in the copy but not marked as spent here.";

/** The amount to select: whole coins, rounded up. */
CAmount SelectionTarget(CAmount nValue)
{
    // Whole amounts return early and never pass through floating point. Otherwise a request of 2.5
    // coins becomes ceil(2.5) = 3 coins, because mints exist in whole-coin denominations; the half
    // coin over the request later shows up as change.
    if (nValue % COIN == 0)
        return nValue;
    return static_cast<CAmount>(std::ceil(static_cast<double>(nValue) / static_cast<double>(COIN))) * COIN;
}

// Joins a spend with the hash of the transaction that carries it. The hash has to be passed in
// because it is known only once the inputs, and so the spends themselves, are in place.
CZerocoinSpendRecord StoredSpend(const CZerocoinSpend& spend, const uint256& hashTx)
{
    CZerocoinSpendRecord record;
    record.bnSerial = spend.bnSerial;
    record.hashSpendTx = hashTx;
    record.bnPubcoin = spend.bnPubcoin;
    record.denomination = spend.denomination;
    record.nChecksum = spend.nChecksum;
    return record;
}

/** A pay-to-key-hash script of a key reserved for this spend. */
CScript ReservedKeyScript(CReserveKey& reserveKey)
{
    CPubKey pubkey;
    // The callers made sure the wallet is unlocked, and an unlocked wallet refills its
    // pool as keys are taken.
    if (!reserveKey.GetReservedKey(pubkey))
        throw std::runtime_error("CreateZerocoinSpendTransaction: the key pool gave no key");
    return GetScriptForDestination(pubkey.GetID());
}

} // namespace

// Every denomination gets an entry, zero when none is held, so a reader of the map need not tell a
// missing key from an empty count. Without a tracker all counts stay zero.
// CreateZerocoinSpendTransaction calls this with both locks already held, so it relies on them
// being recursive.
std::map<ZerocoinDenomination, int64_t> CWallet::CountMatureMintsByDenomination()
{
    std::map<ZerocoinDenomination, int64_t> mapCounts;
    for (ZerocoinDenomination denom : zerocoinDenomList)
        mapCounts.insert(std::make_pair(denom, 0));
    if (zzelqTracker == nullptr)
        return mapCounts;
    LOCK2(cs_main, cs_wallet);
    for (const CMintMeta& meta : zzelqTracker->ListMints(true, true, true, false, false))
        mapCounts[meta.denom]++;
    return mapCounts;
}

bool CWallet::CreateZerocoinSpendTransaction(CAmount nValue, CWalletTx& wtxNew, CReserveKey& reserveKey,
                                             CZerocoinSpendReceipt& receipt,
                                             std::vector<CZerocoinMint>& vSelectedMints,
                                             std::vector<CDeterministicMint>& vNewMints, bool fMintChange,
                                             bool fMinimizeChange, const CBase58Address* addressTo,
                                             bool fPublicSpend)
{
    // A zero or negative amount passes this comparison and is caught by the next test, so both are
    // needed before any selection starts.
    if (GetZerocoinBalance(true) < nValue) {
        receipt.SetStatus(TranslateText("You don't have enough Zerocoins in your wallet"), SPEND_BALANCE_TOO_LOW);
        return false;
    }
    if (nValue <= 0) {
        receipt.SetStatus(TranslateText("Value is below the smallest available denomination (= 1) of zZELQ"),
                          SPEND_BALANCE_TOO_LOW);
        return false;
    }
    if (zzelqTracker == nullptr)
        return LogError("%s: no mint tracker", "CreateZerocoinSpendTransaction");

    LOCK2(cs_main, cs_wallet);
    const int nMaxSpends = Params().ZerocoinMaxSpendsPerTransaction();
    CAmount nValueSelected = 0;
    int nNeededSpends = 0;
    // An empty vSelectedMints asks the wallet to choose; a filled one is the caller's own choice.
    // In both cases the vector ends up holding exactly the mints to be spent, which SpendZerocoin
    // later marks used or releases.
    if (vSelectedMints.empty()) {
        // Only mature mints of this seed can be spent (the mature balance counts the same
        // listing): the held counts are of those too.
        const std::set<CMintMeta> setMints = zzelqTracker->ListMints(true, true, true, false, false);
        if (setMints.empty()) {
            receipt.SetStatus(TranslateText("Failed to find Zerocoins in wallet.dat"), SPEND_SELECTION_FAILED);
            return false;
        }
        const std::list<CMintMeta> listMints(setMints.begin(), setMints.end());
        int nCoinsReturned = 0;
        // Besides the chosen mints the call yields nValueSelected, from which the change is
        // computed, and nNeededSpends, which later tells a selection that needs too many spends
        // from one that simply found nothing.
        const std::vector<CMintMeta> vSelected =
            SelectMintsFromList(SelectionTarget(nValue), nValueSelected, nMaxSpends, fMinimizeChange, nCoinsReturned,
                                listMints, CountMatureMintsByDenomination(), nNeededSpends);
        for (const CMintMeta& meta : vSelected) {
            // The tracker's listing holds only metadata, so each full mint is fetched by its
            // serial hash. One failed fetch ends the whole attempt, since the value already
            // counted would no longer be covered.
            CZerocoinMint mint;
            if (!GetMint(meta.hashSerial, mint))
                return LogError("%s: failed to fetch hashSerial %s", "CreateZerocoinSpendTransaction",
                                meta.hashSerial.GetHex());
            vSelectedMints.push_back(mint);
        }
    } else {
        // Takes the caller's mints in the order given until the amount is covered and drops the
        // rest. For 8 coins from mints of 5, 5 and 10, the total goes 5, then 10, and the loop
        // stops: two mints stay, the third is cut off, and the change is 2.
        size_t nUsed = 0;
        while (nUsed < vSelectedMints.size() && nValueSelected < nValue)
            nValueSelected += ZerocoinDenominationToAmount(vSelectedMints[nUsed++].GetDenomination());
        vSelectedMints.resize(nUsed);
    }

    // Guards against a tracker that lags behind the chain. The first mint whose serial is already
    // in a block ends the call, after its tracker entry has been corrected to used; the mints
    // behind it are not examined, so a retry may find another.
    for (const CZerocoinMint& mint : vSelectedMints) {
        int nHeightSpend = 0;
        if (!zzelq::IsSerialInBlockchain(mint.GetSerialNumber(), nHeightSpend))
            continue;
        receipt.SetStatus(TranslateText("Trying to spend an already spent serial #, try again."),
                          SPEND_SELECTION_FAILED);
        const uint256 hashSerial = ZerocoinValueHash(mint.GetSerialNumber());
        if (!zzelqTracker->HasSerialHash(hashSerial))
            return LogError("%s: tracker does not have serialhash %s", "CreateZerocoinSpendTransaction",
                            hashSerial.GetHex());
        CMintMeta meta = zzelqTracker->Get(hashSerial);
        meta.isUsed = true;
        zzelqTracker->UpdateState(meta);
        return false;
    }

    if (vSelectedMints.empty()) {
        // A non-zero nNeededSpends is handed on in the receipt, so the caller can report how many
        // spends the amount would have taken.
        if (nNeededSpends > 0)
            receipt.SetStatus(TranslateText("Too many spends needed"), SPEND_SELECTION_FAILED, nNeededSpends);
        else
            receipt.SetStatus(TranslateText("Failed to select a zerocoin"), SPEND_SELECTION_FAILED);
        return false;
    }
    // The selection can return more than the limit when no single mint covers the
    // target; such a transaction would never be accepted.
    if (static_cast<int>(vSelectedMints.size()) > nMaxSpends) {
        receipt.SetStatus(
            TranslateText("Failed to find coin set amongst held coins with less than maxNumber of Spends"),
            SPEND_SELECTION_FAILED);
        return false;
    }

    wtxNew.BindWallet(this);
    CMutableTransaction txNew;
    const CAmount nChange = nValueSelected - nValue;
    // Reached when the mints run out before the amount is covered, for example when the caller
    // supplied 5 coins' worth for a payment of 8.
    if (nChange < 0) {
        receipt.SetStatus(TranslateText("Selected coins value is less than payment target"), SPEND_CHANGE_FAILED);
        return false;
    }
    // Without an address the payment goes back to a key of this wallet, and that form accepts an
    // exact match only.
    if (nChange > 0 && addressTo == nullptr) {
        receipt.SetStatus(TranslateText("Need address because change is not exact"), SPEND_CHANGE_FAILED);
        return false;
    }

    // The reserved key serves one script at most: the change when there is an address to pay, or
    // the payment itself when there is none, a case in which change was refused above.
    CScript scriptPayment;
    CScript scriptChange;
    if (addressTo != nullptr) {
        scriptPayment = GetScriptForDestination(addressTo->Get());
        if (nChange > 0)
            scriptChange = ReservedKeyScript(reserveKey);
    } else {
        scriptPayment = ReservedKeyScript(reserveKey);
    }

    if (nChange > 0) {
        if (fMintChange) {
            // Asked before the mint outputs are made, so that change which can no longer be minted
            // fails with the specific reason instead of the general one below.
            const std::string strMintingEnded = ZerocoinMintingEndedError();
            if (!strMintingEnded.empty()) {
                receipt.SetStatus(strMintingEnded, SPEND_CHANGE_FAILED);
                return false;
            }
            CAmount nFee = 0;
            std::string strFailReason;
            if (!CreateZerocoinMintTransaction(nChange, txNew, vNewMints, &reserveKey, nFee, strFailReason, nullptr,
                                               true)) {
                receipt.SetStatus(TranslateText("Failed to create mint"), SPEND_CHANGE_FAILED);
                return false;
            }
        } else {
            txNew.vout.push_back(CTxOut(nChange, scriptChange));
        }
    }
    txNew.vout.push_back(CTxOut(nValue, scriptPayment));
    // Taken before the inputs are set, because each spend is built against this hash. The outputs
    // must not change from here on, or the spends would commit to a different transaction.
    const uint256 hashTxOut = txNew.GetHash();

    // Keyed by coin value, so the inputs come in ascending order of it.
    std::map<CBigNum, CZerocoinMint> mapSelected;
    for (const CZerocoinMint& mint : vSelectedMints)
        mapSelected.insert(std::make_pair(mint.GetValue(), mint));
    std::vector<CTxIn> vin;
    // Either builder fills vin and adds its spends to the receipt, which is where the record loop
    // below finds them. On failure the status is left as the builder set it.
    const bool fInputs = fPublicSpend ? MintsToInputVectorPublicSpend(mapSelected, hashTxOut, vin, receipt)
                                      : MintsToInputVector(mapSelected, hashTxOut, vin, receipt, zerocoin::SPEND);
    if (!fInputs)
        return false;
    txNew.vin = vin;

    // Measured with the inputs in place, since they are part of the serialized size, and before
    // any spend record is written, so a refusal here leaves nothing in the wallet file to undo.
    if (GetSerializeSize(CTransaction(txNew), SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION) >= MAX_SPEND_TX_SIZE) {
        receipt.SetStatus(TranslateText("In rare cases, a spend with 7 coins exceeds our maximum allowable "
                                        "transaction size, please retry spend using 6 or less coins"),
                          SPEND_TOO_LARGE);
        return false;
    }

    // This hash covers the inputs too, so it differs from hashTxOut and is the one the records
    // must carry. A failed write is logged and does not stop the spend.
    const uint256 hashTx = txNew.GetHash();
    for (const CZerocoinSpend& spend : receipt.GetSpends()) {
        if (!CWalletDB(strWalletFile).WriteZerocoinSpendSerialEntry(StoredSpend(spend, hashTx)))
            LogFormatted("%s: failed to write zerocoin spend record\n", "CreateZerocoinSpendTransaction");
    }

    wtxNew = CWalletTx(this, CTransaction(txNew));
    wtxNew.fFromMe = true;
    wtxNew.fTimeReceivedIsTxTime = 1;
    wtxNew.nTimeReceived = GetAdjustedTime();
    receipt.SetStatus(TranslateText("Transaction Created"), SPEND_OK);
    return true;
}

// Reverses what the creation step stored for a transaction that was not accepted. Each step is
// attempted even if an earlier one failed; failures to erase are logged, as the caller already has
// an error to report.
void CWallet::ForgetRefusedZerocoinSpend(const uint256& txidRefused, const CZerocoinSpendReceipt& receipt,
                                         const std::vector<CZerocoinMint>& vMintsSelected,
                                         const std::vector<CDeterministicMint>& vNewMints)
{
    for (const CZerocoinMint& mint : vMintsSelected) {
        if (zzelqTracker != nullptr)
            zzelqTracker->SetPubcoinNotUsed(GetPubCoinHash(mint.GetValue()));
        NotifyZerocoinChanged(this, mint.GetValue().GetHex(), "New", CHANGE_UPDATED);
    }

    CWalletDB walletdb(strWalletFile);
    for (const CZerocoinSpend& spend : receipt.GetSpends()) {
        if (!walletdb.EraseZerocoinSpendSerialEntry(spend.bnSerial))
            LogFormatted("%s: failed to erase spend %s\n", "SpendZerocoin", spend.bnSerial.GetHex());
        // A spend record of the chain that names another transaction is what stops a
        // double spend of this serial; only one naming the refused transaction goes.
        uint256 txidRecorded;
        // The removal is the last term of the chain, so it runs only after the recorded txid has
        // matched, and the log line is reached only when a removal was tried and failed.
        if (zerocoinDB != nullptr && zerocoinDB->ReadCoinSpendBySerial(spend.bnSerial, txidRecorded) &&
            txidRecorded == txidRefused && !zzelq::RemoveSerialFromDB(spend.bnSerial))
            LogFormatted("%s: failed to remove spend %s from the zerocoin database\n", "SpendZerocoin",
                         spend.bnSerial.GetHex());
    }
    // Erasing the database entry is enough here, because SpendZerocoin hands the change mints to
    // the tracker only after a successful commit.
    for (const CDeterministicMint& dMint : vNewMints) {
        if (!walletdb.EraseDeterministicMint(dMint.GetPubcoinHash()))
            LogFormatted("%s: failed to erase change mint %s\n", "SpendZerocoin", dMint.GetPubcoinHash().GetHex());
    }
}

bool CWallet::SpendZerocoin(CAmount nValue, CWalletTx& wtxNew, CZerocoinSpendReceipt& receipt,
                            std::vector<CZerocoinMint>& vMintsSelected, bool fMintChange, bool fMinimizeChange,
                            const CBase58Address* addressTo, bool fPublicSpend)
{
    // Checked before a key is reserved, because ReservedKeyScript counts on an unlocked wallet and
    // throws when the pool gives no key.
    if (IsCrypted() && IsLocked()) {
        receipt.SetStatus("Error: Wallet locked, unable to create transaction!", SPEND_WALLET_LOCKED);
        return false;
    }

    CReserveKey reserveKey(this);
    std::vector<CDeterministicMint> vNewMints;
    if (!CreateZerocoinSpendTransaction(nValue, wtxNew, reserveKey, receipt, vMintsSelected, vNewMints, fMintChange,
                                        fMinimizeChange, addressTo, fPublicSpend))
        return false;

    // Runs after the change mints were made and before the commit, so the backup is attempted
    // before the transaction that depends on those mints goes out.
    if (fMintChange && fBackupMints) {
        WalletBackupSource source(*this);
        AutoZerocoinBackup(source);
    }

    // The undo needs the hash of the refused transaction and the spends in the receipt, so it runs
    // before the status is replaced. SPEND_COMMIT_FAILED then overwrites the SPEND_OK left by the
    // creation step.
    if (!CommitTransaction(wtxNew, reserveKey, "tx")) {
        LogFormatted("%s: failed to commit\n", "SpendZerocoin");
        ForgetRefusedZerocoinSpend(wtxNew.GetHash(), receipt, vMintsSelected, vNewMints);
        receipt.SetStatus(COMMIT_REFUSED_TEXT, SPEND_COMMIT_FAILED);
        return false;
    }

    // The tracker is known to exist here, as creation fails without one. The mark is read back to
    // confirm it; a false return from this loop comes after the commit, so SPEND_FAILED does not
    // mean that the transaction was refused.
    for (const CZerocoinMint& mint : vMintsSelected) {
        const uint256 hashPubcoin = GetPubCoinHash(mint.GetValue());
        zzelqTracker->SetPubcoinUsed(hashPubcoin, wtxNew.GetHash());
        if (!zzelqTracker->GetMetaFromPubcoin(hashPubcoin).isUsed) {
            receipt.SetStatus("Error, the mint did not get marked as used", SPEND_FAILED);
            return false;
        }
    }
    // The final txid did not exist when the change mints were made. It is set on a copy, and the
    // mint enters the tracker with it.
    for (const CDeterministicMint& dMint : vNewMints) {
        CDeterministicMint dMintTx = dMint;
        dMintTx.SetTxHash(wtxNew.GetHash());
        zzelqTracker->Add(dMintTx, true, false);
    }
    receipt.SetStatus("Spend Successful", SPEND_OK);
    return true;
}
