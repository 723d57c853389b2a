/*
 * Forwards locked-outpoint lookups to whichever table the slot holds, starting with one that finds
 * nothing.
 */
#include "masternode/instantlocks.h"

#include "seam.h"

namespace {

class CNoLockedOutpoints : public CLockedOutpoints
{
public:
    bool FindLockedOutpoint(const COutPoint&, uint256&) const override { return false; }
};

CNoLockedOutpoints noLockedOutpoints;
// The default is defined first because the slot takes a reference to it when constructed.
CSeamSlot<CLockedOutpoints> lockedOutpointsSlot(noLockedOutpoints);

} // namespace

CLockedOutpoints& GetLockedOutpoints() { return lockedOutpointsSlot.Get(); }
void SetLockedOutpoints(CLockedOutpoints* pTable) { lockedOutpointsSlot.Set(pTable); }

bool FindLockedOutpoint(const COutPoint& outpoint, uint256& txidLocking)
{
    return lockedOutpointsSlot.Get().FindLockedOutpoint(outpoint, txidLocking);
}
