#ifndef ZELQUENT_MASTERNODE_MASTERNODESYNCSTATE_H
#define ZELQUENT_MASTERNODE_MASTERNODESYNCSTATE_H

/**
 * Whether masternode synchronisation has finished (the sync's last asset), for the layers
 * below the masternode layer: the staking thread waits for it.
 *
 * Until the masternode synchronisation is installed, the default answers "finished", so a
 * node without it stakes as it would once synchronised.
 */
class CMasternodeSyncState
{
public:
    virtual ~CMasternodeSyncState() = default;
    /** True once every asset has been gathered (asset 999). */
    virtual bool IsSynced() const = 0;
};

/** Synchronisation not built: always finished. */
class CFinishedMasternodeSyncState : public CMasternodeSyncState
{
public:
    bool IsSynced() const override { return true; }
};

/**
 * The installed state (the default one until something else is installed). Owner:
 * start-up installs the masternode synchronisation; tests install fakes. The pointer is
 * atomic; the object must outlive its installation. Null reinstalls the default.
 */
CMasternodeSyncState& GetMasternodeSyncState();
void SetMasternodeSyncState(CMasternodeSyncState* pState);

#endif // ZELQUENT_MASTERNODE_MASTERNODESYNCSTATE_H
