// A peer's masternode-network messages through the framing, the dispatch and the hand-off
// to the masternode list, the budgets, the payments, the instant locks, the sporks and
// masternode sync, as start-up installs them, and its requests ("getdata", "inv") of their
// inventory types 4 to 15. The set-up and the input's form: dispatchfuzz.h. Between inputs
// every masternode store is emptied.

#include "masternode/budgetmanager.h"
#include "masternode/budgetmessages.h"
#include "masternode/budgetpayments.h"
#include "masternode/instantlockmessages.h"
#include "masternode/instantlocks.h"
#include "masternode/instantlockstore.h"
#include "masternode/lockrequests.h"
#include "masternode/masternodeman.h"
#include "masternode/masternodemessages.h"
#include "masternode/masternodepaymentstore.h"
#include "masternode/masternodesettings.h"
#include "masternode/masternodesignedtxs.h"
#include "masternode/masternodesync.h"
#include "masternode/masternodesyncstate.h"
#include "masternode/mixingbroadcasts.h"
#include "masternode/paymentmessages.h"
#include "masternode/paymentvotes.h"
#include "masternode/spork.h"
#include "masternode/sporkmanager.h"
#include "masternode/sporkmessages.h"
#include "masternode/transactionlocks.h"
#include "messagehandoff.h"
#include "pubkey.h"
#include "test/fuzz/dispatchfuzz.h"

namespace {

const char* const COMMANDS[] = {"mnb",  "mnp",     "mxeg",  "mxee",  "mxeep", "ssc",     "spork", "getsporks",
                                "lq",   "txlvote", "mprop", "mvote", "fbs",   "fbvote",  "mnvs",  "mnget",
                                "mnw",  "getdata", "inv",   "mxtx"};

void SetUpOnce()
{
    static const bool fDone = [] {
        dispatchfuzz::SetUpChainOnce();
        // The signature checks recover keys through the verification context, held for the run.
        static CVerifyContextHandle verifyHandle;
        fLiteMode = false;
        SetSporkSource(&sporkManager);
        SetMessageHandoff(HandoffSlot::Sporks, &sporkHandoff);
        SetMessageHandoff(HandoffSlot::MasternodeList, &masternodeListHandoff);
        SetMixingBroadcasts(&masternodeSignedTxs);
        SetBudgetPayments(&budgetManager);
        SetMessageHandoff(HandoffSlot::Budgets, &budgetHandoff);
        SetMasternodeSyncState(&masternodeSync);
        SetMessageHandoff(HandoffSlot::Sync, &masternodeSyncHandoff);
        SetLockedOutpoints(&instantLockStore);
        SetLockRequestService(&instantLockStore);
        SetTransactionLockVotes(&instantLockStore);
        SetMessageHandoff(HandoffSlot::InstantLocks, &instantLockHandoff);
        SetMessageHandoff(HandoffSlot::Payments, &paymentVoteHandoff);
        SetPaymentVotes(&masternodePayments);
        return true;
    }();
    (void)fDone;
}

void ClearMasternodeState()
{
    masternodeMan.Clear();
    masternodeListHandoff.Clear();
    masternodePayments.Clear();
    budgetManager.Clear();
    sporkManager.Clear();
    instantLockStore.Clear();
    masternodeSignedTxs.Clear();
    masternodeSync.Clear();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/)
{
    SetUpOnce();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SetUpOnce();
    dispatchfuzz::RunConnection(COMMANDS, data, size);
    ClearMasternodeState();
    return 0;
}
