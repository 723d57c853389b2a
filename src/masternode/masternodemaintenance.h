#ifndef ZELQUENT_MASTERNODE_MASTERNODEMAINTENANCE_H
#define ZELQUENT_MASTERNODE_MASTERNODEMAINTENANCE_H

// The masternode maintenance thread ("zelquent-obfuscation"): once a second the sync tick,
// and once the block chain counts as synced, on counted synced ticks, the list's and the
// other stores' clean-ups (every 60th) and the mixing pool's timer (every one). Unsynced
// seconds neither advance nor reset the count. The local masternode's tick runs on the
// first synced tick and then whenever 300 s of the node's clock have passed since (or the
// clock was set back): on a real clock every 300th tick, and a test that moves a mocked
// clock past the ping interval gets the ping it waits for. Not run in lite mode.

#include <cstdint>
#include <functional>
#include <optional>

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

/** What the thread keeps from one tick to the next. */
struct CMasternodeMaintenanceState {
    /** The synced ticks so far. */
    int nSyncedTicks = 0;
    /** The node's clock when the local masternode's tick last ran; none before the first. */
    std::optional<int64_t> nLastLocalTick;
};

/** One tick. */
void MasternodeMaintenanceTick(CMasternodeMaintenanceState& state, const CMasternodeMaintenanceSteps& steps);

/** The thread's body: returns at once in lite mode, else ticks until interrupted. */
void ThreadMasternodeMaintenance();

/** Start-up starts the thread; shutdown stops it (interrupts and joins; nothing when it
 *  was never started). Not thread-safe: start-up and shutdown run on one thread. */
void StartMasternodeMaintenance();
void StopMasternodeMaintenance();

#endif // ZELQUENT_MASTERNODE_MASTERNODEMAINTENANCE_H
