// Committing a created transaction, relaying wallet transactions and rebroadcasting the
// unconfirmed ones.

#include "chainlocks.h"
#include "chainstate.h"
#include "logging.h"
#include "masternode/lockrequests.h"
#include "mempoolaccept.h"
#include "peernetwork.h"
#include "random.h"
#include "txmempool.h"
#include "utiltime.h"
#include "validationstate.h"
#include "wallet/db.h"
#include "wallet/wallet.h"
#include "wallet/walletdb.h"

#include <map>
#include <memory>
#include <set>
#include <vector>

namespace {

/** Takes a transaction out of the wallet's memory (its record was not written, or is
 *  erased), so memory holds nothing the file lacks. */
void ForgetUnwritten(CWallet& wallet, const uint256& hash) EXCLUSIVE_LOCKS_REQUIRED(wallet.cs_wallet)
{
    const auto it = wallet.mapWallet.find(hash);
    if (it == wallet.mapWallet.end())
        return;
    for (auto ito = wallet.wtxOrdered.begin(); ito != wallet.wtxOrdered.end(); ++ito) {
        if (ito->second.first == &it->second) {
            wallet.wtxOrdered.erase(ito);
            break;
        }
    }
    for (auto its = wallet.mapTxSpends.begin(); its != wallet.mapTxSpends.end();) {
        if (its->second == hash)
            its = wallet.mapTxSpends.erase(its);
        else
            ++its;
    }
    wallet.mapWallet.erase(it);
}

/** Takes a new transaction that the memory pool refused out of the wallet and its file;
 *  the transactions it spends from count their outputs as unspent again. */
void EraseRefused(CWallet& wallet, const CWalletTx& wtx) EXCLUSIVE_LOCKS_REQUIRED(wallet.cs_wallet)
{
    const uint256 hash = wtx.GetHash();
    // Memory follows the file: a record that stays is a transaction the wallet keeps.
    if (wallet.fFileBacked && !CWalletDB(wallet.strWalletFile).EraseTx(hash)) {
        LogFormatted("CommitTransaction() : Error: the refused transaction %s could not be erased\n", hash.ToString());
        return;
    }
    ForgetUnwritten(wallet, hash);
    wallet.mapRequestCount.erase(hash);
    for (const CTxIn& txin : wtx.vin) {
        const auto it = wallet.mapWallet.find(txin.prevout.hash);
        if (it != wallet.mapWallet.end())
            it->second.MarkDirty();
    }
    wallet.NotifyTransactionChanged(&wallet, hash, CHANGE_DELETED);
}

} // namespace

bool CMerkleTx::AcceptToMemoryPool(bool fLimitFree, bool fRejectInsaneFee, bool ignoreFees) const
{
    LOCK(cs_main);
    CValidationState state;
    const bool fAccepted = ::AcceptToMemoryPool(mempool, state, *this, fLimitFree, nullptr, fRejectInsaneFee,
                                                ignoreFees);
    if (!fAccepted)
        LogFormatted("%s : %s\n", "AcceptToMemoryPool", state.GetRejectReason());
    return fAccepted;
}

void CWalletTx::RelayWalletTransaction(const std::string& strCommand) const
{
    LOCK(cs_main);
    if (IsCoinBase() || GetDepthInMainChain(true) != 0)
        return;
    LogFormatted("Relaying wtx %s\n", GetHash().ToString());
    if (strCommand == "lq") {
        AddLockRequest(*this);
        // Without a lock store no lock is made: the transaction goes out as a plain one
        // rather than as a request nobody will lock.
        if (CreateNewLock(*this) != 0) {
            RelayTransactionLockReq(*this, true);
            return;
        }
    }
    RelayTransaction(*this);
}

bool CWallet::CommitTransaction(CWalletTx& wtxNew, CReserveKey& reservekey, const std::string& strCommand,
                                bool* pfNotWritten)
{
    if (pfNotWritten != nullptr)
        *pfNotWritten = false;
    LOCK2(cs_main, cs_wallet);
    LogFormatted("CommitTransaction:\n%s", wtxNew.ToString());
    const bool fKnown = mapWallet.count(wtxNew.GetHash()) > 0;
    {
        std::unique_ptr<CWalletDB> pwalletdb;
        if (fFileBacked)
            pwalletdb = std::make_unique<CWalletDB>(strWalletFile);
        // Nothing is submitted for a transaction the file does not hold: after a restart
        // the wallet would not know its own spend, nor its change.
        if (!AddToWallet(wtxNew, false, pwalletdb.get())) {
            if (!fKnown)
                ForgetUnwritten(*this, wtxNew.GetHash());
            reservekey.ReturnKey();
            LogFormatted("CommitTransaction() : Error: the transaction could not be written\n");
            if (pfNotWritten != nullptr)
                *pfNotWritten = true;
            return false;
        }
        reservekey.KeepKey();
        if (!wtxNew.HasZerocoinSpendInputs()) {
            std::set<uint256> setUpdated;
            for (const CTxIn& txin : wtxNew.vin) {
                if (!setUpdated.insert(txin.prevout.hash).second)
                    continue;
                const auto it = mapWallet.find(txin.prevout.hash);
                if (it == mapWallet.end())
                    continue;
                // Its content and ownership are as they were: only what it spends changed.
                it->second.MarkDirty();
                NotifyTransactionChanged(this, txin.prevout.hash, CHANGE_UPDATED);
            }
        }
    }
    // Inside a caller's sync scope (a send: the refill of the key pool and this commit)
    // the log is synced here, once: the pool and the peers never see a transaction that
    // the wallet file could lose.
    CDBSyncScope::SyncNow();
    mapRequestCount[wtxNew.GetHash()] = 0;
    if (!wtxNew.AcceptToMemoryPool(false, true, false)) {
        LogFormatted("CommitTransaction() : Error: Transaction not valid\n");
        // Kept, it would wait at -1 confirmations, refused again at every start.
        if (!fKnown)
            EraseRefused(*this, wtxNew);
        return false;
    }
    wtxNew.RelayWalletTransaction(strCommand);
    return true;
}

void CWallet::ResendWalletTransactions()
{
    // cs_main before cs_wallet, as everywhere: the relay below takes cs_main.
    LOCK2(cs_main, cs_wallet);
    const int64_t nNow = GetTimeOrMock();
    if (nNow < nNextResend)
        return;
    const bool fFirst = nNextResend == 0;
    nNextResend = nNow + static_cast<int64_t>(RandUniformUint64(30 * 60));
    if (fFirst)
        return;
    const int64_t nBestReceived = nTimeBestReceived;
    if (nBestReceived < nLastResend)
        return;
    nLastResend = nNow;

    LogFormatted("ResendWalletTransactions()\n");
    std::multimap<unsigned int, const CWalletTx*> mapSorted;
    for (const auto& item : mapWallet) {
        const CWalletTx& wtx = item.second;
        if (nBestReceived - static_cast<int64_t>(wtx.nTimeReceived) > 5 * 60)
            mapSorted.insert(std::make_pair(wtx.nTimeReceived, &wtx));
    }
    for (const auto& item : mapSorted)
        item.second->RelayWalletTransaction("tx");
}
