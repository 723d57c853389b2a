/*
 * Moves the active chain's tip and keeps watch on what surrounds it: block versions newer than
 * this build knows, large forks and heavier invalid chains. UpdateTip publishes the new tip before
 * it looks at versions. The two entry points for a new fork and an invalid block first record
 * their candidate in the shared pindexBest pointers, then both end in CheckForkWarningConditions,
 * which alone turns those pointers into the fLargeWork flags. The chain functions expect cs_main
 * to be held already, while the test reset takes it itself.
 */
#include "tipupdate.h"

#include <cmath>
#include <string>

#include "alertnotify.h"
#include "blockchangecondition.h"
#include "chain.h"
#include "chainstate.h"
#include "checkpoints.h"
#include "coins.h"
#include "initialblockdownload.h"
#include "logging.h"
#include "pow.h"
#include "runtimewarning.h"
#include "txmempool.h"
#include "ui_interface.h"
#include "utiltime.h"

namespace {

// The obsolete-version warning is raised at most once per process: set by the tip update
// that raises it; only the tests between cases clear it.
bool fObsoleteVersionWarned GUARDED_BY(cs_main) = false;

// The work total is too wide for a readable log field, so it is shown as a power of two: 2^40
// hashes of work print as 40.
double Log2Work(const CBlockIndex* pindex)
{
    return std::log(pindex->nChainWork.GetDouble()) / std::log(2.0);
}

std::string BlockDate(const CBlockIndex* pindex)
{
    return FormatDateTime("%Y-%m-%d %H:%M:%S", pindex->GetBlockTime());
}

// Counts newer-version blocks back from the tip, which is itself included, and stops early at the
// genesis block when the chain is shorter than the window.
void CheckObsoleteVersion(const CBlockIndex* pindexTip) EXCLUSIVE_LOCKS_REQUIRED(cs_main)
{
    // Returning during initial download leaves the flag unset, so a later tip can still raise the
    // warning.
    if (fObsoleteVersionWarned || IsInitialBlockDownload())
        return;
    int nUpgraded = 0;
    const CBlockIndex* pindex = pindexTip;
    for (int i = 0; i < UPGRADE_WINDOW_BLOCKS && pindex != nullptr; i++, pindex = pindex->pprev) {
        if (pindex->nVersion > UPGRADE_CHECK_VERSION)
            ++nUpgraded;
    }
    if (nUpgraded > 0)
        LogFormatted("SetBestChain: %d of last 100 blocks above version %d\n", nUpgraded, UPGRADE_CHECK_VERSION);
    // The threshold is half the full window even on a short chain: 51 of 100 blocks warn, 50 do
    // not.
    if (nUpgraded > UPGRADE_WINDOW_BLOCKS / 2) {
        const std::string strWarning = TranslateText("Warning: This version is obsolete, upgrade required!");
        SetRuntimeWarning(strWarning);
        AlertNotify(strWarning, true);
        fObsoleteVersionWarned = true;
    }
}

} // namespace

void UpdateTip(CBlockIndex* pindexNew)
{
    AssertLockHeld(cs_main);
    // Must come first, since the log line and the version check below read the tip back from
    // chainActive.
    chainActive.SetTip(pindexNew);
    nTimeBestReceived = GetTimeOrMock();
    mempool.AddTransactionsUpdated(1);

    const CBlockIndex* pindexTip = chainActive.Tip();
    LogFormatted(
        "UpdateTip: new best=%s  height=%d version=%d  log2_work=%.8g  tx=%lu  date=%s progress=%f  cache=%u\n",
        pindexTip->GetBlockHash().ToString(), chainActive.Height(), pindexTip->nVersion, Log2Work(pindexTip),
        static_cast<unsigned long>(pindexTip->nChainTx), BlockDate(pindexTip), GuessVerificationProgress(pindexTip),
        pcoinsTip != nullptr ? pcoinsTip->GetCacheSize() : 0u);
    {
        // The count changes under the lock that belongs to the condition variable, so a waiter
        // comparing the count under it cannot miss the wake-up.
        LOCK(csBestBlock);
        ++nBlockChangeCount;
        cvBlockChange.notify_all();
    }

    CheckObsoleteVersion(pindexTip);
}

void CheckForkWarningConditions()
{
    AssertLockHeld(cs_main);
    // During initial download forks and invalid chains are expected, not alarming.
    if (IsInitialBlockDownload())
        return;
    const CBlockIndex* pindexTip = chainActive.Tip();
    if (pindexTip == nullptr)
        return;

    // With the active height at 1000, a fork tip at 928 is 72 behind and forgotten, while one at
    // 929 is kept.
    if (pindexBestForkTip != nullptr && chainActive.Height() - pindexBestForkTip->nHeight >= FORK_TIP_HORIZON)
        pindexBestForkTip = nullptr;

    // The invalid lead is measured in the tip's own block proof and compared strictly, so exactly
    // six such blocks of extra work do not warn.
    const bool fWarn =
        pindexBestForkTip != nullptr ||
        (pindexBestInvalid != nullptr &&
         pindexBestInvalid->nChainWork > pindexTip->nChainWork + GetBlockProof(*pindexTip) * INVALID_CHAIN_LEAD_BLOCKS);
    // Clearing the flags also re-arms the alert below for the next fork.
    if (!fWarn) {
        fLargeWorkForkFound = false;
        fLargeWorkInvalidChainFound = false;
        return;
    }

    // The flag is set only further down, so the first pass that finds a fork alerts and later
    // passes stay quiet until it is cleared.
    if (!fLargeWorkForkFound && pindexBestForkBase != nullptr) {
        AlertNotify("'Warning: Large-work fork detected, forking after block " +
                        pindexBestForkBase->GetBlockHash().ToString() + "'",
                    true);
    }
    if (pindexBestForkTip != nullptr && pindexBestForkBase != nullptr) {
        LogFormatted("CheckForkWarningConditions: Warning: Large valid fork found\n  forking the chain at height %d "
                     "(%s)\n  lasting to height %d (%s).\nChain state database corruption likely.\n",
                     pindexBestForkBase->nHeight, pindexBestForkBase->GetBlockHash().ToString(),
                     pindexBestForkTip->nHeight, pindexBestForkTip->GetBlockHash().ToString());
        fLargeWorkForkFound = true;
    } else {
        LogFormatted("CheckForkWarningConditions: Warning: Found invalid chain at least ~6 blocks longer than our "
                     "best chain.\nChain state database corruption likely.\n");
        fLargeWorkInvalidChainFound = true;
    }
}

void CheckForkWarningConditionsOnNewFork(CBlockIndex* pindexNewForkTip)
{
    AssertLockHeld(cs_main);
    // Walk both sides down to their common ancestor.
    CBlockIndex* pfork = pindexNewForkTip;
    CBlockIndex* plonger = chainActive.Tip();
    while (pfork != nullptr && pfork != plonger) {
        // Heights are levelled before comparing. With a tip at 105 and a fork tip at 103 that
        // split at 100, plonger drops to 103, then both sides step down together until they meet
        // at 100.
        while (plonger != nullptr && plonger->nHeight > pfork->nHeight)
            plonger = plonger->pprev;
        if (pfork == plonger)
            break;
        pfork = pfork->pprev;
    }

    // At equal difficulty a fork of seven blocks only equals the limit and is ignored; the eighth
    // makes it count. A null pfork means no common ancestor was found.
    if (pfork != nullptr && (pindexBestForkTip == nullptr || pindexBestForkTip->nHeight < pindexNewForkTip->nHeight) &&
        pindexNewForkTip->nChainWork - pfork->nChainWork > GetBlockProof(*pfork) * FORK_WORK_BLOCKS &&
        chainActive.Height() - pindexNewForkTip->nHeight < FORK_TIP_HORIZON) {
        pindexBestForkTip = pindexNewForkTip;
        pindexBestForkBase = pfork;
    }

    // Runs even when the new fork was not remembered, because an older one may have expired
    // meanwhile.
    CheckForkWarningConditions();
}

void InvalidChainFound(CBlockIndex* pindexNew)
{
    AssertLockHeld(cs_main);
    // On equal work the block found first stays.
    if (pindexBestInvalid == nullptr || pindexNew->nChainWork > pindexBestInvalid->nChainWork)
        pindexBestInvalid = pindexNew;

    LogFormatted("InvalidChainFound: invalid block=%s  height=%d  log2_work=%.8g  date=%s\n",
                 pindexNew->GetBlockHash().ToString(), pindexNew->nHeight, Log2Work(pindexNew), BlockDate(pindexNew));
    const CBlockIndex* pindexTip = chainActive.Tip();
    if (pindexTip != nullptr)
        LogFormatted("InvalidChainFound:  current best=%s  height=%d  log2_work=%.8g  date=%s\n",
                     pindexTip->GetBlockHash().ToString(), chainActive.Height(), Log2Work(pindexTip),
                     BlockDate(pindexTip));
    CheckForkWarningConditions();
}

void ResetObsoleteVersionWarning()
{
    LOCK(cs_main);
    fObsoleteVersionWarned = false;
}
