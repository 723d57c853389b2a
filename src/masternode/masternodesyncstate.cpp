#include "masternode/masternodesyncstate.h"

#include "seam.h"

namespace
{
CFinishedMasternodeSyncState finishedSyncState;
CSeamSlot<CMasternodeSyncState> masternodeSyncStateSlot(finishedSyncState);
} // namespace

CMasternodeSyncState& GetMasternodeSyncState()
{
    return masternodeSyncStateSlot.Get();
}

void SetMasternodeSyncState(CMasternodeSyncState* pState)
{
    masternodeSyncStateSlot.Set(pState);
}
