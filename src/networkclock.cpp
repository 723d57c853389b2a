/*
 * Answers every request for adjusted time through one replaceable source; the default returns the
 * local or mocked time with no offset applied.
 */
#include "networkclock.h"

#include "seam.h"
#include "utiltime.h"

namespace {

class CNoPeersTimeSource : public CNetworkTimeSource
{
public:
    int64_t GetAdjustedTime() const override { return GetTimeOrMock(); }
};

CNoPeersTimeSource defaultSource;
CSeamSlot<CNetworkTimeSource> networkTimeSourceSlot(defaultSource);

} // namespace

void SetNetworkTimeSource(CNetworkTimeSource* pSource) { networkTimeSourceSlot.Set(pSource); }

int64_t GetAdjustedTime() { return networkTimeSourceSlot.Get().GetAdjustedTime(); }
