#include "masternode/mixingbroadcasts.h"

#include "seam.h"

namespace {

class CNoMixingBroadcasts : public CMixingBroadcasts
{
public:
    bool IsMixingBroadcastTx(const uint256&) const override { return false; }
};

CNoMixingBroadcasts defaultTable;
CSeamSlot<CMixingBroadcasts> slot(defaultTable);

} // namespace

CMixingBroadcasts& GetMixingBroadcasts() { return slot.Get(); }
void SetMixingBroadcasts(CMixingBroadcasts* pTable) { slot.Set(pTable); }

bool IsMixingBroadcastTx(const uint256& txid) { return slot.Get().IsMixingBroadcastTx(txid); }
