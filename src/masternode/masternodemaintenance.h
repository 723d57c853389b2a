#ifndef ZELQUENT_MASTERNODE_MASTERNODEMAINTENANCE_H
#define ZELQUENT_MASTERNODE_MASTERNODEMAINTENANCE_H

// The masternode maintenance thread ("zelquent-obfuscation"): once a second the sync tick,
// and once the block chain counts as synced, on counted synced ticks, the local
// masternode's tick (the first and every 300th), the list's and the other stores'
// clean-ups (every 60th) and the mixing pool's timer (every one). Unsynced seconds neither
// advance nor reset the count. Not run in lite mode.

#include <functional>

/** The work of one tick, one function per step (the node's own, or a test's). */
struct CMasternodeMaintenanceSteps {
    std::function<void()> syncTick;
    std::function<bool()> isBlockchainSynced;
    std::function<void()> manageStatus;
    std::function<void()> checkAndRemove;
    std::function<void()> releaseMasternodeConnections;
    std::function<void()> cleanPaymentList;
    std::function<void()> expireTransactionLocks;
    std::function<void()> poolCheckTimeout;
};

/** The node's steps: the masternode synchronisation, list, pool and the other stores. */
CMasternodeMaintenanceSteps NodeMaintenanceSteps();

/** One tick; nSyncedTicks is the count of synced ticks so far. */
void MasternodeMaintenanceTick(int& nSyncedTicks, const CMasternodeMaintenanceSteps& steps);

/** The thread's body: returns at once in lite mode, else ticks until interrupted. */
void ThreadMasternodeMaintenance();

/** Start-up starts the thread; shutdown stops it (interrupts and joins; nothing when it
 *  was never started). Not thread-safe: start-up and shutdown run on one thread. */
void StartMasternodeMaintenance();
void StopMasternodeMaintenance();

#endif // ZELQUENT_MASTERNODE_MASTERNODEMAINTENANCE_H
