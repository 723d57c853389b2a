/*
 * Keeps the installed budget answers in one slot and computes the spending cap of a budget.
 * Callers go through GetBudgetPayments; until SetBudgetPayments installs another object they reach
 * noBudgets, which reports no superblock and nothing due. GetTotalBudget does not use the slot and
 * needs only a chain tip and the height.
 */
#include "masternode/budgetpayments.h"

#include "chainparams.h"
#include "chainstate.h"
#include "seam.h"

namespace
{
// No finalized budget is known, so no height is a superblock and none can be enforced.
class CNoBudgetPayments : public CBudgetPayments
{
public:
    bool IsBudgetPaymentBlock(int) override { return false; }
    void FillBlockPayee(CMutableTransaction&, CAmount, bool) override {}
    BudgetPaymentStatus IsTransactionValid(const CTransaction&, int) override { return BudgetPaymentStatus::VoteThreshold; }
    std::string GetRequiredPaymentsString(int) override { return "unknown-budget"; }
    CAmount GetLargestDuePayment(int) override { return 0; }
};

CNoBudgetPayments noBudgets;
CSeamSlot<CBudgetPayments> budgetPaymentsSlot(noBudgets);
} // namespace

CBudgetPayments& GetBudgetPayments()
{
    return budgetPaymentsSlot.Get();
}

void SetBudgetPayments(CBudgetPayments* pBudgets)
{
    budgetPaymentsSlot.Set(pBudgets);
}

CAmount GetTotalBudget(int nHeight)
{
    {
        LOCK(cs_main);
        if (chainActive.Tip() == nullptr)
            return 0;
    }
    if (nHeight < 0)
        return 0;
    if (nHeight == 0)
        return 1440000000 * COIN;
    // The last proof-of-work height is still in this band: 1,000 ZELQ for each of 144 blocks,
    // against 500 after it.
    if (nHeight <= Params().LastProofOfWorkHeight())
        return 144000 * COIN;
    return 72000 * COIN;
}
