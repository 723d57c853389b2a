/*
 * Runs the periodic masternode work on a thread of its own. The thread binds the node's global
 * stores to a set of step functions once, then sleeps a second at a time and hands those steps to
 * the tick, together with state that lives on its own stack. The tick decides which steps are due;
 * it reaches the stores only through the steps, so it can be driven without the thread or the
 * globals.
 */
#include "masternode/masternodemaintenance.h"

#include "masternode/activemasternode.h"
#include "masternode/instantlockstore.h"
#include "masternode/masternodeman.h"
#include "masternode/masternodemessages.h"
#include "masternode/masternodepaymentstore.h"
#include "masternode/masternodesettings.h"
#include "masternode/masternodesignedtxs.h"
#include "masternode/masternodesync.h"
#include "masternode/obfuscationpool.h"
#include "threadname.h"
#include "utiltime.h"

#include <boost/thread/thread.hpp>

#include <limits>
#include <memory>

namespace
{
/** The running thread, or null. Owner: start-up starts it, shutdown stops it, both on the
 *  start-up thread. */
std::unique_ptr<boost::thread> pthreadMaintenance;

/** Seconds of the node's clock between two runs of the local masternode's tick. */
const int64_t LOCAL_TICK_SECONDS = 300;
} // namespace

CMasternodeMaintenanceSteps NodeMaintenanceSteps()
{
    CMasternodeMaintenanceSteps steps;
    steps.syncTick = [] { masternodeSync.Process(); };
    steps.isBlockchainSynced = [] { return masternodeSync.IsBlockchainSynced(); };
    steps.manageStatus = [] { activeMasternode.ManageStatus(); };
    // With false, entries that are merely expired stay in the list.
    steps.checkAndRemove = [] { masternodeMan.CheckAndRemove(false); };
    steps.releaseMasternodeConnections = [] { ReleaseMasternodeConnections(); };
    steps.cleanPaymentList = [] { masternodePayments.CleanPaymentList(); };
    steps.expireTransactionLocks = [] {
        instantLockStore.ExpireTransactionLocks();
        // The masternode-signed transactions that left the pool, or are an hour old, go now.
        masternodeSignedTxs.Prune();
    };
    steps.poolCheckTimeout = [] { mixingPool.CheckTimeout(); };
    return steps;
}

void MasternodeMaintenanceTick(CMasternodeMaintenanceState& state, const CMasternodeMaintenanceSteps& steps)
{
    // Runs before the question below, so that the answer reflects what this tick's sync step did.
    steps.syncTick();
    if (!steps.isBlockchainSynced())
        return;
    int& nSyncedTicks = state.nSyncedTicks;
    // Wraps to 0 rather than overflowing after 68 years of synced seconds.
    nSyncedTicks = nSyncedTicks == std::numeric_limits<int>::max() ? 0 : nSyncedTicks + 1;
    const int64_t nNow = GetTimeOrMock();
    // After a run at 1000 the next is due at 1300, or at once if the clock reads 999: without the
    // last test a clock set back would hold the step off until it caught up.
    if (!state.nLastLocalTick || nNow - *state.nLastLocalTick >= LOCAL_TICK_SECONDS || nNow < *state.nLastLocalTick) {
        state.nLastLocalTick = nNow;
        steps.manageStatus();
    }
    // The count is raised first, so the first clean-up comes on the 60th synced tick.
    if (nSyncedTicks % 60 == 0) {
        steps.checkAndRemove();
        steps.releaseMasternodeConnections();
        steps.cleanPaymentList();
        steps.expireTransactionLocks();
    }
    steps.poolCheckTimeout();
}

void ThreadMasternodeMaintenance()
{
    // The thread is created in lite mode too and ends here; StopMasternodeMaintenance then joins a
    // finished thread.
    if (fLiteMode)
        return;
    SetThreadName("zelquent-obfuscation");
    const CMasternodeMaintenanceSteps steps = NodeMaintenanceSteps();
    CMasternodeMaintenanceState state;
    // An interruption surfaces as this exception and is the loop's way out.
    try {
        while (true) {
            // The period is a second plus the tick's own length.
            SleepMillis(1000);
            MasternodeMaintenanceTick(state, steps);
        }
    } catch (const boost::thread_interrupted&) {
    }
}

void StartMasternodeMaintenance()
{
    if (!pthreadMaintenance)
        pthreadMaintenance = std::make_unique<boost::thread>(&ThreadMasternodeMaintenance);
}

void StopMasternodeMaintenance()
{
    if (!pthreadMaintenance)
        return;
    // Interrupt comes before join, since the loop would otherwise never end; the reset comes last
    // and lets a later start create a new thread.
    pthreadMaintenance->interrupt();
    pthreadMaintenance->join();
    pthreadMaintenance.reset();
}
