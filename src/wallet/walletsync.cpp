// Transactions entering the wallet: adding and merging, relevance, the validation
// handlers, the spends index, smart time and the rescan.

#include "wallet/wallet.h"

#include "base58.h"
#include "blockrecords.h"
#include "chainparams.h"
#include "chainstate.h"
#include "checkpoints.h"
#include "logging.h"
#include "mempoolaccept.h"
#include "networkclock.h"
#include "parentsfirst.h"
#include "shutdown.h"
#include "txmempool.h"
#include "ui_interface.h"
#include "util.h"
#include "utiltime.h"
#include "validationstate.h"
#include "wallet/walletdb.h"
#include "wallet/walletnotify.h"
#include "wallet/zzelqtracker.h"
#include "zerocoindb.h"
#include "zzelq/zerocoinchecks.h"

#include <algorithm>
#include <cassert>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

bool CWallet::AddToWallet(const CWalletTx& wtxIn, bool fFromLoadWallet, CWalletDB* pwalletdb)
{
    const uint256 hash = wtxIn.GetHash();
    if (fFromLoadWallet) {
        CWalletTx& wtx = mapWallet[hash];
        wtx = wtxIn;
        wtx.BindWallet(this);
        wtxOrdered.insert(std::make_pair(wtx.nOrderPos, TxPair(&wtx, nullptr)));
        AddToSpends(hash);
        return true;
    }

    LOCK2(cs_main, cs_wallet);
    const auto ret = mapWallet.try_emplace(hash, wtxIn);
    CWalletTx& wtx = ret.first->second;
    wtx.BindWallet(this);
    const bool fInsertedNew = ret.second;
    bool fUpdated = false;
    if (fInsertedNew) {
        if (wtx.nTimeReceived == 0)
            wtx.nTimeReceived = static_cast<uint32_t>(GetAdjustedTime());
        wtx.nOrderPos = IncOrderPosNext();
        wtxOrdered.insert(std::make_pair(wtx.nOrderPos, TxPair(&wtx, nullptr)));
        wtx.nTimeSmart = ComputeTimeSmart(wtx);
        AddToSpends(hash);
    } else {
        if (wtxIn.hashBlock != 0 && wtxIn.hashBlock != wtx.hashBlock) {
            wtx.hashBlock = wtxIn.hashBlock;
            fUpdated = true;
        }
        if (wtxIn.nIndex != -1 && (wtxIn.vMerkleBranch != wtx.vMerkleBranch || wtxIn.nIndex != wtx.nIndex)) {
            wtx.vMerkleBranch = wtxIn.vMerkleBranch;
            wtx.nIndex = wtxIn.nIndex;
            fUpdated = true;
        }
        if (wtxIn.fFromMe && wtxIn.fFromMe != wtx.fFromMe) {
            wtx.fFromMe = wtxIn.fFromMe;
            fUpdated = true;
        }
    }

    // Put together by hand: the line is written for every transaction the wallet receives.
    std::string strLine = "AddToWallet ";
    strLine.reserve(96);
    strLine.append(hash.ToString()).append("  ");
    if (fInsertedNew)
        strLine.append("new");
    if (fUpdated)
        strLine.append("update");
    strLine.push_back('\n');
    LogWriteString(strLine);

    // One record, committed on its own (or in the caller's transaction): the order
    // position is not stored beside it.
    if ((fInsertedNew || fUpdated) && fFileBacked && !wtx.WriteToDisk(pwalletdb))
        return false;

    wtx.MarkDirty();
    NotifyTransactionChanged(this, hash, fInsertedNew ? CHANGE_NEW : CHANGE_UPDATED);

    const std::string strCmd = GetArgString("-walletnotify", "");
    if (!strCmd.empty())
        notifier.Notify(strCmd, hash);
    return true;
}

int64_t CWallet::IncOrderPosNext()
{
    LOCK(cs_wallet);
    return nOrderPosNext++;
}

unsigned int CWallet::ComputeTimeSmart(const CWalletTx& wtx) const
{
    unsigned int nTimeSmart = wtx.nTimeReceived;
    if (wtx.hashBlock == 0)
        return nTimeSmart;
    const auto mi = mapBlockIndex.find(wtx.hashBlock);
    if (mi == mapBlockIndex.end()) {
        LogFormatted("AddToWallet() : found %s in block %s not in index\n", wtx.GetHash().ToString(),
                     wtx.hashBlock.ToString());
        return nTimeSmart;
    }
    const int64_t blocktime = mi->second->GetBlockTime();
    int64_t latestNow = wtx.nTimeReceived;
    int64_t latestEntry = 0;
    // Tolerate entries a little in the future of the receive time.
    const int64_t latestTolerated = latestNow + 300;
    for (auto it = wtxOrdered.rbegin(); it != wtxOrdered.rend(); ++it) {
        const CWalletTx* const pwtx = it->second.first;
        if (pwtx == &wtx)
            continue;
        const CAccountingEntry* const pacentry = it->second.second;
        int64_t nSmartTime;
        if (pwtx != nullptr) {
            nSmartTime = pwtx->nTimeSmart;
            if (nSmartTime == 0)
                nSmartTime = pwtx->nTimeReceived;
        } else {
            nSmartTime = pacentry->nTime;
        }
        if (nSmartTime <= latestTolerated) {
            latestEntry = nSmartTime;
            latestNow = std::max(latestNow, nSmartTime);
            break;
        }
    }
    return static_cast<unsigned int>(std::max(latestEntry, std::min(blocktime, latestNow)));
}

void CWallet::SyncMetaData(
    std::pair<std::multimap<COutPoint, uint256>::iterator, std::multimap<COutPoint, uint256>::iterator> range)
{
    // Mutated or double-spending copies of a transaction show the metadata of the oldest.
    if (range.first == range.second || std::next(range.first) == range.second)
        return;
    int nMinOrderPos = std::numeric_limits<int>::max();
    const CWalletTx* copyFrom = nullptr;
    for (auto it = range.first; it != range.second; ++it) {
        const CWalletTx* wtx = &mapWallet[it->second];
        const int n = static_cast<int>(wtx->nOrderPos);
        if (n < nMinOrderPos) {
            nMinOrderPos = n;
            copyFrom = wtx;
        }
    }
    for (auto it = range.first; it != range.second; ++it) {
        CWalletTx* copyTo = &mapWallet[it->second];
        if (copyFrom == copyTo)
            continue;
        copyTo->mapValue = copyFrom->mapValue;
        copyTo->vOrderForm = copyFrom->vOrderForm;
        copyTo->nTimeSmart = copyFrom->nTimeSmart;
        copyTo->fFromMe = copyFrom->fFromMe;
        copyTo->strFromAccount = copyFrom->strFromAccount;
    }
}

void CWallet::AddToSpends(const COutPoint& outpoint, const uint256& wtxid)
{
    mapTxSpends.insert(std::make_pair(outpoint, wtxid));
    SyncMetaData(mapTxSpends.equal_range(outpoint));
}

void CWallet::AddToSpends(const std::vector<std::pair<COutPoint, uint256>>& vSpends)
{
    // Entered in the multimap's order: of one outpoint in their own order, after those it
    // held before, as one by one.
    std::vector<std::pair<COutPoint, size_t>> vByOutpoint;
    vByOutpoint.reserve(vSpends.size());
    for (size_t k = 0; k < vSpends.size(); k++)
        vByOutpoint.emplace_back(vSpends[k].first, k);
    std::sort(vByOutpoint.begin(), vByOutpoint.end());
    const bool fHeldSpends = !mapTxSpends.empty();
    std::vector<std::multimap<COutPoint, uint256>::iterator> vShared(vSpends.size(), mapTxSpends.end());
    for (size_t j = 0; j < vByOutpoint.size(); j++) {
        const COutPoint& outpoint = vByOutpoint[j].first;
        const size_t k = vByOutpoint[j].second;
        const bool fFollows = (j > 0 && vByOutpoint[j - 1].first == outpoint) ||
                              (fHeldSpends && mapTxSpends.count(outpoint) != 0);
        const auto it = mapTxSpends.emplace_hint(mapTxSpends.end(), outpoint, vSpends[k].second);
        if (fFollows)
            vShared[k] = it;
    }
    // The syncs in the spends' own order, each over its outpoint's spends entered until
    // then; the first spend of an outpoint has nothing to sync with.
    for (size_t k = 0; k < vSpends.size(); k++) {
        if (vShared[k] != mapTxSpends.end())
            SyncMetaData(std::make_pair(mapTxSpends.lower_bound(vSpends[k].first), std::next(vShared[k])));
    }
}

void CWallet::AddToSpends(const uint256& wtxid)
{
    const auto it = mapWallet.find(wtxid);
    if (it == mapWallet.end()) {
        LogFormatted("Assertion failed: mapWallet.count(wtxid)\n");
        std::abort();
    }
    const CWalletTx& thisTx = it->second;
    if (thisTx.IsCoinBase())
        return;
    for (const CTxIn& txin : thisTx.vin)
        AddToSpends(txin.prevout, wtxid);
}

bool CWallet::AddToWalletIfInvolvingMe(const CTransaction& tx, const CBlock* pblock, bool fUpdate,
                                       CWalletDB* pwalletdb)
{
    AssertLockHeld(cs_main);
    AssertLockHeld(cs_wallet);
    const bool fExisted = mapWallet.count(tx.GetHash()) != 0;
    if (fExisted && !fUpdate)
        return false;
    if (!fExisted) {
        bool fInvolved = GetDebit(tx, ISMINE_ALL) > 0;
        for (const CTxOut& txout : tx.vout)
            fInvolved = fInvolved || IsMine(txout) != ISMINE_NO;
        if (!fInvolved)
            return false;
    }
    CWalletTx wtx(this, tx);
    if (pblock != nullptr)
        wtx.SetMerkleBranch(*pblock);
    return AddToWallet(wtx, false, pwalletdb);
}

void CWallet::SyncTransaction(const CTransaction& tx, const CBlock* pblock)
{
    LOCK2(cs_main, cs_wallet);
    // What the chain or the memory pool tells the wallet, a rescan tells it again.
    CDBSyncScope syncScope(DbSync::RESCANNABLE);
    if (tx.HasZerocoinSpendInputs())
        UpdateSpentMints(tx);
    if (!AddToWalletIfInvolvingMe(tx, pblock, true))
        return;
    // A change of conflict state changes what the spent outputs are worth.
    for (const CTxIn& txin : tx.vin) {
        if (txin.IsZerocoinSpend())
            continue;
        const auto it = mapWallet.find(txin.prevout.hash);
        if (it != mapWallet.end())
            it->second.MarkDirty();
    }
}

void CWallet::UpdateSpentMints(const CTransaction& tx)
{
    AssertLockHeld(cs_main);
    if (zzelqTracker == nullptr)
        return;
    // Whoever spent them: a wallet restored from a backup, or sharing its seed, learns of
    // the spend only from the chain.
    std::set<uint256> setHashSerial;
    for (const CTxIn& txin : tx.vin) {
        if (!txin.IsZerocoinSpend() && !txin.IsZerocoinPublicSpend())
            continue;
        CValidationState state;
        CBigNum bnSerial;
        if (GetZerocoinSpendSerial(tx, txin, state, bnSerial))
            setHashSerial.insert(ZerocoinValueHash(bnSerial));
    }
    zzelqTracker->UpdateStatus(setHashSerial);
}

void CWallet::SetBestChain(const CBlockLocator& loc)
{
    if (!fFileBacked)
        return;
    // An older best block on disk only makes the next start rescan more.
    CDBSyncScope syncScope(DbSync::RESCANNABLE);
    CWalletDB walletdb(strWalletFile);
    walletdb.WriteBestBlock(loc);
    // A transaction does not rewrite the record; after a clean stop it is current.
    int64_t nNext;
    {
        LOCK(cs_wallet);
        nNext = nOrderPosNext;
    }
    walletdb.WriteOrderPosNext(nNext);
}

void CWallet::ReacceptWalletTransactions()
{
    LOCK2(cs_main, cs_wallet);
    std::vector<CWalletTx*> vwtx;
    for (auto& item : mapWallet) {
        CWalletTx& wtx = item.second;
        assert(item.first == wtx.GetHash());
        // In no block of the active chain and not in the pool.
        if (wtx.IsCoinBase() || wtx.IsCoinStake() || wtx.GetDepthInMainChain(true) >= 0)
            continue;
        vwtx.push_back(&wtx);
    }
    // Parents first, else in the wallet's order: a child offered before its parent is
    // refused for missing inputs, and nothing would offer it again.
    std::stable_sort(vwtx.begin(), vwtx.end(),
                     [](const CWalletTx* a, const CWalletTx* b) { return a->nOrderPos < b->nOrderPos; });
    const std::vector<const CTransaction*> vtx(vwtx.begin(), vwtx.end());
    for (const size_t nPos : ParentsFirstOrder(vtx)) {
        LOCK(mempool.cs);
        vwtx[nPos]->AcceptToMemoryPool(false);
    }
}

int CWallet::ScanForWalletTransactions(CBlockIndex* pindexStart, bool fUpdate)
{
    int64_t nNow = GetTimeOrMock();
    // After -zapwallettxes the zerocoin transactions are found again from the mints.
    const bool fRecoverMints = GetArgBool("-zapwallettxes", false);
    std::set<uint256> setAddedToWallet;
    int ret = 0;
    LOCK2(cs_main, cs_wallet);
    if (fRecoverMints && zzelqTracker != nullptr)
        zzelqTracker->Init();
    CBlockIndex* pindex = pindexStart;
    // Blocks made well before the first key cannot pay the wallet.
    while (pindex != nullptr && nTimeFirstKey != 0 && pindex->GetBlockTime() < nTimeFirstKey - 7200 &&
           pindex->nHeight <= Params().ZerocoinStartHeight())
        pindex = chainActive.Next(pindex);

    // One handle for every find: each handle that wrote syncs the log when it closes,
    // which would cost a disk sync per transaction found.
    std::unique_ptr<CWalletDB> pwalletdb;
    if (fFileBacked)
        pwalletdb = std::make_unique<CWalletDB>(strWalletFile);
    ShowProgress(TranslateText("Rescanning..."), 0);
    const double dProgressStart = pindex != nullptr ? GuessVerificationProgress(pindex, false) : 0;
    const double dProgressTip = GuessVerificationProgress(chainActive.Tip(), false);
    while (pindex != nullptr) {
        if (pindex->nHeight % 100 == 0 && dProgressTip - dProgressStart > 0.0) {
            const int nPercent = static_cast<int>((GuessVerificationProgress(pindex, false) -
                                                   dProgressStart) /
                                                  (dProgressTip - dProgressStart) * 100);
            ShowProgress(TranslateText("Rescanning..."), std::max(1, std::min(99, nPercent)));
        }
        // A block that cannot be read, or a stop, ends the scan unfinished: the caller
        // must not record the tip as processed.
        if (fStopRequested) {
            ShowProgress(TranslateText("Rescanning..."), 100);
            return -1;
        }
        CBlock block;
        if (!ReadBlockFromDisk(block, pindex)) {
            LogFormatted("%s: cannot read block %d\n", "ScanForWalletTransactions", pindex->nHeight);
            ShowProgress(TranslateText("Rescanning..."), 100);
            return -1;
        }
        for (const CTransaction& tx : block.vtx) {
            if (AddToWalletIfInvolvingMe(tx, &block, fUpdate, pwalletdb.get()))
                ret++;
        }
        if (fRecoverMints && pindex->nHeight >= Params().ZerocoinStartHeight())
            RecoverBlockMints(block, pindex, setAddedToWallet, pwalletdb.get());
        pindex = chainActive.Next(pindex);
        if (pindex != nullptr && GetTimeOrMock() >= nNow + 60) {
            nNow = GetTimeOrMock();
            LogFormatted("Still rescanning. At block %d. Progress=%f\n", pindex->nHeight,
                         GuessVerificationProgress(pindex));
        }
    }
    ShowProgress(TranslateText("Rescanning..."), 100);
    return ret;
}

bool CWallet::SetDefaultKey(const CPubKey& vchPubKey)
{
    if (fFileBacked && !CWalletDB(strWalletFile).WriteDefaultKey(vchPubKey))
        return false;
    vchDefaultKey = vchPubKey;
    return true;
}

bool CWallet::SetMaxVersion(int nVersion)
{
    LOCK(cs_wallet);
    if (nWalletVersion > nVersion)
        return false;
    nWalletMaxVersion = nVersion;
    return true;
}

void CWallet::LoadAutoConvertKeys()
{
    if (!fFileBacked)
        return;
    try {
        CWalletDB(strWalletFile).LoadAutoConvertKeys(setAutoConvertAddresses);
    } catch (const std::exception& e) {
        LogFormatted("%s: %s\n", "LoadAutoConvertKeys", e.what());
    }
}
