#include "masternode/instantlocks.h"

#include "seam.h"

namespace {

class CNoLockedOutpoints : public CLockedOutpoints
{
public:
    bool FindLockedOutpoint(const COutPoint&, uint256&) const override { return false; }
};

CNoLockedOutpoints defaultTable;
CSeamSlot<CLockedOutpoints> slot(defaultTable);

} // namespace

CLockedOutpoints& GetLockedOutpoints() { return slot.Get(); }
void SetLockedOutpoints(CLockedOutpoints* pTable) { slot.Set(pTable); }

bool FindLockedOutpoint(const COutPoint& outpoint, uint256& txidLocking)
{
    return slot.Get().FindLockedOutpoint(outpoint, txidLocking);
}
