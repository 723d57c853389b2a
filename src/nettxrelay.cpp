/*
 * Passes the free relay functions on to whichever relay is installed in one slot. Until another is
 * set, that is a default which only logs the transaction's hash under "net".
 */
#include "nettxrelay.h"

#include "logging.h"
#include "primitives/transaction.h"
#include "seam.h"

namespace {

class CNoPeersRelay : public CTransactionRelay
{
public:
    void RelayTransaction(const CTransaction& tx) override
    {
        LogIfCategory("net", "no P2P layer: transaction %s not relayed\n", tx.GetHash().ToString());
    }
    void RelayTransactionLockReq(const CTransaction& tx, bool) override
    {
        LogIfCategory("net", "no P2P layer: lock request %s not relayed\n", tx.GetHash().ToString());
    }
};

CNoPeersRelay defaultRelay;
// defaultRelay is defined first because objects in one source file are constructed in order of
// definition.
CSeamSlot<CTransactionRelay> slot(defaultRelay);

} // namespace

CTransactionRelay& GetTransactionRelay() { return slot.Get(); }
void SetTransactionRelay(CTransactionRelay* pRelay) { slot.Set(pRelay); }

void RelayTransaction(const CTransaction& tx) { slot.Get().RelayTransaction(tx); }
void RelayTransactionLockReq(const CTransaction& tx, bool fRelayToAll)
{
    slot.Get().RelayTransactionLockReq(tx, fRelayToAll);
}
