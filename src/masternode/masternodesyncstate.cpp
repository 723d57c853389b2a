#include "masternode/masternodesyncstate.h"

#include "seam.h"

namespace
{
CFinishedMasternodeSyncState finishedSyncState;
CSeamSlot<CMasternodeSyncState> slot(finishedSyncState);
} // namespace

CMasternodeSyncState& GetMasternodeSyncState()
{
    return slot.Get();
}

void SetMasternodeSyncState(CMasternodeSyncState* pState)
{
    slot.Set(pState);
}
