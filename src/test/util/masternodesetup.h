#ifndef ZELQUENT_TEST_UTIL_MASTERNODESETUP_H
#define ZELQUENT_TEST_UTIL_MASTERNODESETUP_H

// The masternode network's process-wide state as at start, for the tests that link the
// masternode layer (and the node layer above it).

#include "chainlocks.h"
#include "masternode/activemasternode.h"
#include "masternode/budgetcollateral.h"
#include "masternode/budgetcollateralwallet.h"
#include "masternode/budgetmanager.h"
#include "masternode/instantlockmessages.h"
#include "masternode/instantlockstore.h"
#include "masternode/masternodeconfig.h"
#include "masternode/masternodekey.h"
#include "masternode/legacyannounce.h"
#include "masternode/masternodeman.h"
#include "networkclock.h"
#include "pubkey.h"
#include "masternode/masternodemessages.h"
#include "masternode/masternodepaymentstore.h"
#include "masternode/masternodesettings.h"
#include "masternode/masternodesignedtxs.h"
#include "masternode/masternodesync.h"
#include "masternode/obfuscationpool.h"
#include "masternode/refusedbranches.h"
#include "masternode/paymentvotes.h"
#include "masternode/scoreblockhashes.h"
#include "masternode/spork.h"
#include "masternode/sporkmanager.h"

/** No spork known or signing key set, the masternode list empty, the pool as built, no score block cached, every
 *  setting at its default. */
inline void ResetMasternodeState()
{
    sporkManager.Clear();
    masternodeMan.Clear();
    masternodeListHandoff.Clear();
    legacyAnnounces.Clear();
    masternodeSignedTxs.Clear();
    masternodeSync.Clear();
    SetPaymentVotes(nullptr);
    masternodePayments.Clear();
    SetSporkSource(nullptr);
    mixingPool.Reset();
    {
        LOCK(cs_main);
        ClearScoreBlockHashes();
        refusedBranches.Clear();
    }
    fLiteMode = false;
    fMasterNode = false;
    fEnableZeromint = true;
    // No masternode key kept, no masternode.conf entry.
    ClearMasternodeKey();
    masternodeConfig.clear();
    strMasterNodeAddr.clear();
    activeMasternode.Reset();
    SetMasternodeWallet(nullptr);
    budgetManager.Clear();
    budgetVoteMode = "auto";
    SetBudgetCollateralSource(nullptr);
    SetBudgetCollateralWallet(nullptr);
    instantLockStore.Clear();
    instantLockHandoff.Clear();
    fEnableVexliTX = true;
    nVexliTXDepth = DEFAULT_INSTANT_LOCK_DEPTH;
    SetLockedOutpoints(nullptr);
    SetLockRequestService(nullptr);
    SetTransactionLockVotes(nullptr);
}

/** An ENABLED entry of that outpoint and key (as collateral and masternode key), announced
 *  10,000 s ago and pinged now, its collateral test skipped. */
inline CMasternode EnabledTestEntry(const COutPoint& outpoint, const CPubKey& pubkey)
{
    CMasternode mn;
    mn.vin = CTxIn(outpoint);
    mn.pubKeyCollateralAddress = pubkey;
    mn.pubKeyMasternode = pubkey;
    mn.fSkipCollateralTest = true;
    mn.sigTime = GetAdjustedTime() - 10000;
    mn.lastPing.vin = mn.vin;
    mn.lastPing.blockHash = uint256(1);
    mn.lastPing.sigTime = GetAdjustedTime();
    return mn;
}

#endif // ZELQUENT_TEST_UTIL_MASTERNODESETUP_H
