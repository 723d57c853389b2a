/*
 * Keeps one process-wide slot for the lock votes, with a stateless fallback as its default.
 */
#include "masternode/transactionlocks.h"

#include "seam.h"

namespace {

class CNoTransactionLocks : public CTransactionLockVotes
{
public:
    int CountLockSignatures(const uint256&) const override { return -1; }
    int GetLockDepth() const override { return DEFAULT_INSTANT_LOCK_DEPTH; }
};

CNoTransactionLocks noLocks;
// Defined after noLocks, which must be constructed before the slot takes it.
CSeamSlot<CTransactionLockVotes> lockVotesSlot(noLocks);

} // namespace

CTransactionLockVotes& GetTransactionLockVotes()
{
    return lockVotesSlot.Get();
}

void SetTransactionLockVotes(CTransactionLockVotes* pVotes)
{
    lockVotesSlot.Set(pVotes);
}
