#include "masternode/mixingbroadcasts.h"

#include "seam.h"

namespace {

class CNoMixingBroadcasts : public CMixingBroadcasts
{
public:
    bool IsMixingBroadcastTx(const uint256&) const override { return false; }
};

CNoMixingBroadcasts noMixingBroadcasts;
CSeamSlot<CMixingBroadcasts> mixingBroadcastsSlot(noMixingBroadcasts);

} // namespace

CMixingBroadcasts& GetMixingBroadcasts() { return mixingBroadcastsSlot.Get(); }
void SetMixingBroadcasts(CMixingBroadcasts* pTable) { mixingBroadcastsSlot.Set(pTable); }

bool IsMixingBroadcastTx(const uint256& txid) { return mixingBroadcastsSlot.Get().IsMixingBroadcastTx(txid); }
