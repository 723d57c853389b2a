/*
 * Forwards instant-lock requests to the service held in a slot, which starts out with a default
 * that only logs them.
 */
#include "masternode/lockrequests.h"

#include "logging.h"
#include "primitives/transaction.h"
#include "seam.h"

namespace {

class CNoLockRequests : public CLockRequestService
{
public:
    void AddLockRequest(const CTransaction& tx) override
    {
        LogIfCategory("roruro", "no instant-lock store: request %s not kept\n", tx.GetHash().ToString());
    }
    int CreateNewLock(const CTransaction& tx) override
    {
        LogIfCategory("roruro", "no instant-lock store: no lock for %s\n", tx.GetHash().ToString());
        return 0;
    }
};

CNoLockRequests noLockRequests;
// Defined after noLockRequests because it is built from it, and objects at this level are
// constructed in the order of their definition.
CSeamSlot<CLockRequestService> lockRequestServiceSlot(noLockRequests);

} // namespace

void SetLockRequestService(CLockRequestService* pService) { lockRequestServiceSlot.Set(pService); }

void AddLockRequest(const CTransaction& tx) { lockRequestServiceSlot.Get().AddLockRequest(tx); }
int CreateNewLock(const CTransaction& tx) { return lockRequestServiceSlot.Get().CreateNewLock(tx); }
