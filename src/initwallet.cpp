#include "initwallet.h"

#include "chainlocks.h"
#include "chainstate.h"
#include "logging.h"
#include "random.h"
#include "shutdown.h"
#include "startupreport.h"
#include "textformat.h"
#include "ui_interface.h"
#include "util.h"
#include "utiltime.h"
#include "validationinterface.h"
#include "wallet/db.h"
#include "wallet/precompute.h"
#include "wallet/walletdb.h"
#include "wallet/walletflush.h"
#include "wallet/walletload.h"
#include "wallet/walletrelock.h"
#include "wallet/walletseam.h"
#include "wallet/wallet.h"
#include "wallet/zerocoinseedinterface.h"
#include "wallet/zzelqtracker.h"
#include "wallet/zzelqwallet.h"

#include <memory>
#include <set>
#include <vector>

#include <boost/thread/thread.hpp>

namespace {

/** Newest version a plain -upgradewallet allows. */
const int CLIENT_WALLET_VERSION = 1000000;

/** Step 4's texts of the load results that end start-up at once. */
std::string FatalLoadText(WalletLoadResult result)
{
    switch (result) {
    case LOAD_CORRUPT:
        return TranslateText("Error loading wallet.dat: Wallet corrupted");
    case LOAD_TOO_NEW:
        return TranslateText("Error loading wallet.dat: Wallet requires newer version of ZELQuent Core");
    case LOAD_NEED_REWRITE:
        return TranslateText("Wallet needed to be rewritten: restart ZELQuent Core to complete");
    default:
        return TranslateText("Error loading wallet.dat");
    }
}

/** Step 5: -upgradewallet, or a new wallet's first upgrade. */
void UpgradeWallet(CWallet& wallet, bool fFirstRun, std::string& strErrors)
{
    if (!GetArgBool("-upgradewallet", fFirstRun))
        return;
    int64_t nMaxVersion = GetArgInt64("-upgradewallet", 0);
    if (nMaxVersion == 0) {
        LogFormatted("Performing wallet upgrade to %i\n", FEATURE_LATEST);
        nMaxVersion = CLIENT_WALLET_VERSION;
        wallet.SetMinVersion(FEATURE_LATEST);
    } else {
        LogFormatted("Allowing wallet upgrade up to %i\n", nMaxVersion);
    }
    if (nMaxVersion < wallet.GetVersion())
        strErrors += TranslateText("Cannot downgrade wallet") + "\n";
    wallet.SetMaxVersion(static_cast<int>(nMaxVersion));
}

/**
 * Step 6: a new wallet's default key, labelled for receiving. A new file is at the tip; a
 * file that held keys or transactions but no default key lost it in a salvage, and keeps
 * no best block, so that it is rescanned from the genesis block.
 */
void GiveDefaultKey(CWallet& wallet, std::string& strErrors)
{
    bool fNewFile;
    {
        LOCK(wallet.cs_wallet);
        std::set<CKeyID> setKeys;
        wallet.GetKeys(setKeys);
        fNewFile = setKeys.empty() && wallet.mapWallet.empty();
    }
    RandAddSeedPerfmon();
    CPubKey newDefaultKey;
    if (wallet.GetKeyFromPool(newDefaultKey)) {
        wallet.SetDefaultKey(newDefaultKey);
        if (!wallet.SetAddressBook(wallet.vchDefaultKey.GetID(), "", "receive"))
            strErrors += TranslateText("Cannot write default address") + "\n";
    }
    if (!fNewFile)
        return;
    LOCK(cs_main);
    wallet.SetBestChain(chainActive.GetLocator());
}

/**
 * Step 10: the tip, genesis with -rescan or without a usable "bestblock". A file with no
 * best block lost it in a salvage (a new file has one from its first start), and so may
 * its keys' birthdays: every block is read then, none skipped for predating the first key.
 */
CBlockIndex* FindRescanStart(CWallet& wallet)
{
    AssertLockHeld(cs_main);
    if (GetArgBool("-rescan", false))
        return chainActive.Genesis();
    CWalletDB walletdb(wallet.strWalletFile);
    CBlockLocator locator;
    if (ReadBestBlock(walletdb, locator))
        return chainActive.FindForkInGlobalIndex(locator);
    LOCK(wallet.cs_wallet);
    wallet.nTimeFirstKey = 1;
    return chainActive.Genesis();
}

/**
 * The process's deterministic zerocoin wallet. Owner: phase 5 builds it after the wallet
 * and shutdown deletes it after the wallet; used only under cs_main then cs_wallet (the
 * key store's unlock reaches it through the zerocoin seed interface).
 */
std::unique_ptr<CzZELQWallet> zwalletOwned;

/** Step 8: the zerocoin wallet and a new mint tracker for the wallet's file, attached to it. */
void AttachZerocoinWallet(CWallet& wallet)
{
    LOCK2(cs_main, wallet.cs_wallet);
    zwalletOwned.reset(new CzZELQWallet(wallet));
    wallet.zwalletMain = zwalletOwned.get();
    SetZerocoinSeedInterface(zwalletOwned.get());
    delete wallet.zzelqTracker;
    wallet.zzelqTracker = new CzZELQTracker(wallet.strWalletFile);
    wallet.zzelqTracker->SetZerocoinWallet(zwalletOwned.get());
}

/**
 * Step 2's mode: the option's, else that of a zap an earlier start left unfinished (its
 * rescan cut short): this start runs it again as if asked, mint recovery and metadata
 * restore included, so that nothing it removed stays lost.
 */
ZapMode ZapModeOfThisStart(const std::string& strWalletFile)
{
    if (GetArgBool("-zapwallettxes", false))
        return GetArgString("-zapwallettxes", "1") == "2" ? ZapMode::DROP_METADATA : ZapMode::KEEP_METADATA;
    const ZapMode mode = CWallet(strWalletFile).UnfinishedZap();
    if (mode == ZapMode::NONE)
        return mode;
    const std::string strMode = mode == ZapMode::DROP_METADATA ? "2" : "1";
    LogFormatted("The wallet's -zapwallettxes=%s did not finish: this start finishes it\n", strMode);
    SetArgValue("-zapwallettxes", strMode);
    SetBoolArgIfUnset("-rescan", true);
    return mode;
}

/** Step 11.5: the zapped transactions found again get their metadata back. */
void RestoreZappedMetadata(CWallet& wallet, const std::vector<CWalletTx>& vWtx)
{
    // One sync for all: the kept copies stay until the restore is on disk.
    CDBSyncScope syncScope;
    for (const CWalletTx& wtxOld : vWtx) {
        const uint256 hash = wtxOld.GetHash();
        LOCK(wallet.cs_wallet);
        const auto mi = wallet.mapWallet.find(hash);
        if (mi == wallet.mapWallet.end())
            continue;
        CWalletTx& wtx = mi->second;
        wtx.mapValue = wtxOld.mapValue;
        wtx.vOrderForm = wtxOld.vOrderForm;
        wtx.nTimeReceived = wtxOld.nTimeReceived;
        wtx.nTimeSmart = wtxOld.nTimeSmart;
        wtx.fFromMe = wtxOld.fFromMe;
        wtx.strFromAccount = wtxOld.strFromAccount;
        if (wtx.nOrderPos != wtxOld.nOrderPos) {
            // The order's index moves with the position: else this run lists the rescan's order.
            const auto range = wallet.wtxOrdered.equal_range(wtx.nOrderPos);
            for (auto it = range.first; it != range.second; ++it) {
                if (it->second.first == &wtx) {
                    wallet.wtxOrdered.erase(it);
                    break;
                }
            }
            wallet.wtxOrdered.emplace(wtxOld.nOrderPos, TxPair(&wtx, nullptr));
        }
        wtx.nOrderPos = wtxOld.nOrderPos;
        wtx.WriteToDisk();
    }
}

/** Step 11.5 and the end of a zap, once the rescan is complete. */
void FinishZap(CWallet& wallet, ZapMode zapMode, const std::vector<CWalletTx>& vWtxZapped)
{
    if (zapMode == ZapMode::NONE)
        return;
    if (zapMode == ZapMode::KEEP_METADATA)
        RestoreZappedMetadata(wallet, vWtxZapped);
    // A zap left marked is finished again by the next start: nothing is lost.
    if (!wallet.FinishZap())
        LogFormatted("The end of the zap could not be written; the next start finishes it\n");
}

/** Steps 10 and 11: rescan from the start found, then record the tip as processed and
 *  finish a zap. False when the rescan did not reach the tip (a stop, or a block that
 *  cannot be read). */
bool RescanWallet(CWallet& wallet, ZapMode zapMode, const std::vector<CWalletTx>& vWtxZapped)
{
    CBlockIndex* pindexRescan;
    CBlockIndex* pindexTip;
    {
        LOCK(cs_main);
        pindexRescan = FindRescanStart(wallet);
        if (pindexRescan == nullptr)
            pindexRescan = chainActive.Genesis();
        pindexTip = chainActive.Tip();
    }
    if (pindexTip == nullptr || pindexTip == pindexRescan) {
        FinishZap(wallet, zapMode, vWtxZapped);
        return true;
    }
    uiSignals.StartupProgressText(TranslateText("Rescanning..."));
    LogFormatted("Rescanning last %i blocks (from block %i)...\n", pindexTip->nHeight - pindexRescan->nHeight,
                 pindexRescan->nHeight);
    const int64_t nStart = GetTimeMilliseconds();
    const bool fComplete = wallet.ScanForWalletTransactions(pindexRescan, true) >= 0;
    LogFormatted(" rescan      %15dms\n", GetTimeMilliseconds() - nStart);
    // Only a rescan that read every block may move the wallet's best block: otherwise the
    // next start would skip what this one missed.
    if (!fComplete || fStopRequested)
        return false;
    {
        LOCK(cs_main);
        wallet.SetBestChain(chainActive.GetLocator());
    }
    nWalletDBUpdated++;
    FinishZap(wallet, zapMode, vWtxZapped);
    return true;
}

} // namespace

void EnableWalletSeam(bool fDisableWallet)
{
    walletSeam.SetEnabled(!fDisableWallet);
}

bool AppInitWallet(const std::string& strWalletFile, bool fDisableWallet, std::string& strErrors)
{
    if (fDisableWallet) {
        pwalletMain = nullptr;
        LogFormatted("Wallet disabled!\n");
        return true;
    }
    bSpendZeroConfChange = GetArgBool("-spendzeroconfchange", false);
    // The daemon tests' knob (their harness passes it): every kept wallet answer compared
    // with a full walk. Left out of the help, whose catalogue is fixed.
    CWalletCoins::SetCrossCheck(GetArgBool("-checkwalletcoins", false));

    std::vector<CWalletTx> vWtxZapped;
    const ZapMode zapMode = ZapModeOfThisStart(strWalletFile);
    if (zapMode != ZapMode::NONE) {
        uiSignals.StartupProgressText(TranslateText("Zapping all transactions from wallet..."));
        std::unique_ptr<CWallet> pwalletZap(new CWallet(strWalletFile));
        if (pwalletZap->ZapWalletTx(vWtxZapped, zapMode) != LOAD_OK) {
            uiSignals.StartupProgressText(TranslateText("Error loading wallet.dat: Wallet corrupted"));
            return false;
        }
    }

    uiSignals.StartupProgressText(TranslateText("Loading wallet..."));
    fVerifyingBlocks = true;
    const int64_t nStart = GetTimeMilliseconds();
    bool fFirstRun = true;
    pwalletMain = new CWallet(strWalletFile);
    const WalletLoadResult result = pwalletMain->LoadWallet(fFirstRun);
    if (result == LOAD_NONCRITICAL_ERROR) {
        StartupWarning(TranslateText("Warning: error reading wallet.dat! All keys read correctly, but transaction "
                                     "data or address book entries might be missing or incorrect."));
    } else if (result != LOAD_OK) {
        // Nothing after a failed load may write the file: it must stay as it is for a
        // later salvage.
        fVerifyingBlocks = false;
        strErrors += FatalLoadText(result) + "\n";
        LogFormatted("%s", strErrors);
        return StartupError(strErrors);
    }

    UpgradeWallet(*pwalletMain, fFirstRun, strErrors);
    if (fFirstRun)
        GiveDefaultKey(*pwalletMain, strErrors);
    LogFormatted("%s", strErrors);
    LogFormatted(" wallet      %15dms\n", GetTimeMilliseconds() - nStart);

    AttachZerocoinWallet(*pwalletMain);

    const bool fRescanned = RescanWallet(*pwalletMain, zapMode, vWtxZapped);
    fVerifyingBlocks = false;
    if (!fRescanned) {
        // The wallet's best block stays where it was; a stop needs no report of its own.
        if (fStopRequested)
            return false;
        return StartupError(TranslateText("Error: the wallet rescan could not read every block; see the debug log"));
    }
    // Step 9 after the rescan: a wallet that has not caught up with the chain must not be
    // told the tip, which the flush of a stop would record as its best block.
    RegisterValidationInterface(pwalletMain);
    uiSignals.StartupProgressText(TranslateText("Syncing zZELQ wallet..."));
    pwalletMain->LoadAutoConvertKeys();
    pwalletMain->fBackupMints = GetArgBool("-backupzzelq", true);
    {
        LOCK2(cs_main, pwalletMain->cs_wallet);
        pwalletMain->zzelqTracker->Init();
        pwalletMain->zwalletMain->LoadPoolFromWallet();
    }
    pwalletMain->zwalletMain->SyncWithChain(true);

    walletSeam.Publish(pwalletMain);
    return true;
}

void LogWalletSizes()
{
    unsigned int nKeyPool = 0;
    size_t nWalletTx = 0;
    size_t nAddressBook = 0;
    if (pwalletMain != nullptr) {
        LOCK(pwalletMain->cs_wallet);
        nKeyPool = static_cast<unsigned int>(pwalletMain->setKeyPool.size());
        nWalletTx = pwalletMain->mapWallet.size();
        nAddressBook = pwalletMain->mapAddressBook.size();
    }
    LogFormatted("setKeyPool.size() = %u\n", nKeyPool);
    LogFormatted("mapWallet.size() = %u\n", nWalletTx);
    LogFormatted("mapAddressBook.size() = %u\n", nAddressBook);
}

void StartWalletThreads(boost::thread_group& threadGroup, const std::string& strWalletFile)
{
    if (pwalletMain == nullptr)
        return;
    pwalletMain->ReacceptWalletTransactions();
    threadGroup.create_thread([strWalletFile] { ThreadFlushWallet(strWalletFile); });
    if (GetArgBool("-precompute", false)) {
        CWallet* const pwallet = pwalletMain;
        threadGroup.create_thread([pwallet] { ThreadPrecomputeSpends(pwallet); });
    }
}

void FlushWalletAtShutdown()
{
    if (pwalletMain != nullptr && walletDbEnv.IsOpen())
        walletDbEnv.Flush(false);
}

void DeleteWalletAtShutdown()
{
    if (pwalletMain == nullptr)
        return;
    walletSeam.Publish(nullptr);
    // No unlocked master key outlives the run, whatever deadline an unlock had.
    if (pwalletMain->IsCrypted())
        LockWalletNow(*pwalletMain);
    UnregisterValidationInterface(pwalletMain);
    pwalletMain->notifier.Stop();
    delete pwalletMain;
    pwalletMain = nullptr;
    SetZerocoinSeedInterface(nullptr);
    zwalletOwned.reset();
}
