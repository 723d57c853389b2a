#ifndef ZELQUENT_MASTERNODE_BUDGETPAYMENTS_H
#define ZELQUENT_MASTERNODE_BUDGETPAYMENTS_H

#include "amount.h"

#include <string>

class CBlockIndex;
class CTransaction;
struct CMutableTransaction;

/** The result of checking a block's paying transaction against the finalized budgets.
 *  DoublePayment and VoteThreshold both mean: check it as a masternode payment block. */
enum class BudgetPaymentStatus {
    Invalid = 0,       // the block does not pay what the leading finalized budget requires
    Valid = 1,         // the block pays the required budget payment
    DoublePayment = 2, // the payment pays a proposal already paid in this cycle
    VoteThreshold = 3, // no finalized budget has enough votes to be enforced
};

/**
 * The budgets' answers to the masternode payment rules: whether a height is a superblock,
 * whether a block pays it, and its filling. Start-up installs the budget manager
 * (CBudgetManager, budgetmanager.h); the default answers are those of a manager with no
 * finalized budget: no height is a budget payment block.
 */
class CBudgetPayments
{
public:
    virtual ~CBudgetPayments() = default;
    /** A finalized budget covering nHeight has more votes than 5 % of the enabled masternodes. */
    virtual bool IsBudgetPaymentBlock(int nHeight) = 0;
    /** Adds the budget payment of the tip height + 1 to the new block's first transaction. */
    virtual void FillBlockPayee(CMutableTransaction& tx, CAmount nFees, bool fProofOfStake) = 0;
    virtual BudgetPaymentStatus IsTransactionValid(const CTransaction& txNew, int nBlockHeight) = 0;
    /** The proposal hashes a block of nHeight must pay, comma-separated, or "unknown-budget". */
    virtual std::string GetRequiredPaymentsString(int nHeight) = 0;
    /** The largest payment due at nHeight among the finalized budgets whose payment
     *  IsTransactionValid would accept and the one FillBlockPayee pays; 0 when none. */
    virtual CAmount GetLargestDuePayment(int nHeight) = 0;

    /**
     * The questions above for a block whose parent is pindexPrev, judged by what that
     * block's own branch holds; the forms above ask for the next block of the active chain.
     * The budget manager leaves out the finalized budgets whose fee, or the fee of the
     * proposal they pay at the height, is not confirmed on the branch. By default, for
     * answers that hold no fee transactions, the branch makes no difference.
     */
    virtual bool IsBudgetPaymentBlockOnBranch(int nHeight, const CBlockIndex* /*pindexPrev*/)
    {
        return IsBudgetPaymentBlock(nHeight);
    }
    virtual BudgetPaymentStatus IsTransactionValidOnBranch(const CTransaction& txNew, int nBlockHeight,
                                                           const CBlockIndex* /*pindexPrev*/)
    {
        return IsTransactionValid(txNew, nBlockHeight);
    }
    virtual CAmount GetLargestDuePaymentOnBranch(int nHeight, const CBlockIndex* /*pindexPrev*/)
    {
        return GetLargestDuePayment(nHeight);
    }
};

/**
 * The installed answers. Owner: start-up installs the budget manager once it exists;
 * tests install fakes. The pointer is atomic; the object must outlive its installation.
 * Null reinstalls the default.
 */
CBudgetPayments& GetBudgetPayments();
void SetBudgetPayments(CBudgetPayments* pBudgets);

/** The most the budget starting at nHeight may pay in total: 144 block rewards of its
 *  height band (1,440,000,000 ZELQ at height 0); 0 without a chain tip or below 0. */
CAmount GetTotalBudget(int nHeight);

#endif // ZELQUENT_MASTERNODE_BUDGETPAYMENTS_H
