/*
 * Holds the slot through which the payment votes are reached; while no store is installed, a
 * stateless default answers that no payee has votes or is scheduled.
 */
#include "masternode/paymentvotes.h"

#include "seam.h"

namespace
{
class CNoPaymentVotes : public CPaymentVotes
{
public:
    std::vector<CScript> PayeesWithVotes(int, int) const override { return {}; }
    bool IsScheduled(const CScript&, int) const override { return false; }
};

const CNoPaymentVotes defaultVotes;
CSeamSlot<const CPaymentVotes> paymentVotesSlot(defaultVotes);
} // namespace

const CPaymentVotes& GetPaymentVotes()
{
    return paymentVotesSlot.Get();
}

void SetPaymentVotes(const CPaymentVotes* pVotes)
{
    paymentVotesSlot.Set(pVotes);
}
