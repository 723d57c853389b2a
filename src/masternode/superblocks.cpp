// The budget manager's superblock answers to the masternode payment rules: which heights
// pay a budget payment, what a new block pays, whether a block pays it. A finalized budget
// covers the heights from its start to its end; among those covering a height, the one
// with the most votes rules, and the tie goes to the lower hash. Only the finalized budgets
// that count on the block's own branch take part. They take cs_main before csBudgets; the
// block checks hold it already.

#include "activeprotocol.h"
#include "blockreward.h"
#include "chain.h"
#include "chainstate.h"
#include "logging.h"
#include "masternode/budgetcollateral.h"
#include "masternode/budgetmanager.h"
#include "masternode/masternodeman.h"
#include "masternode/masternodepaymentstore.h"

#include <algorithm>

namespace
{
bool Covers(const CFinalizedBudget& budget, int64_t nHeight)
{
    return budget.GetBlockStart() <= nHeight && nHeight <= budget.GetBlockEnd();
}

/** The most votes among the finalized budgets covering the height, or nNone. */
int HighestVoteCount(const std::vector<CFinalizedBudget*>& vBudgets, int nHeight, int nNone)
{
    int nHighestCount = nNone;
    for (const CFinalizedBudget* pBudget : vBudgets)
        if (pBudget->GetVoteCount() > nHighestCount && Covers(*pBudget, nHeight))
            nHighestCount = pBudget->GetVoteCount();
    return nHighestCount;
}

// The active tip; the caller may or may not hold cs_main.
const CBlockIndex* ActiveTip() NO_THREAD_SAFETY_ANALYSIS
{
    LOCK(cs_main);
    return chainActive.Tip();
}
} // namespace

std::vector<CFinalizedBudget*> CBudgetManager::BudgetsOnBranch(int nBlockHeight, const CBlockIndex* pindexPrev,
                                                               bool fCoveringOnly)
{
    // Judged by the node's own view alone, a budget whose fee is only on a branch the node
    // is leaving would be required of blocks on the other branch: the chain would split. The
    // same at the tip: once a shallow reorganisation took the fee back into the pool (before
    // the budget is pruned), the next block is judged without the budget, where the held
    // list alone would require it: a branch cannot be held to a fee it does not confirm.
    CBranchCollateral fees(pindexPrev);
    std::vector<CFinalizedBudget*> vBudgets;
    for (auto& entry : mapFinalizedBudgets) {
        CFinalizedBudget& budget = entry.second;
        const bool fCovers = Covers(budget, nBlockHeight);
        if (fCoveringOnly && !fCovers)
            continue;
        const std::vector<uint256> vFees = budget.FeeTXHashes();
        bool fCounts = std::any_of(vFees.begin(), vFees.end(),
                                   [&](const uint256& h) EXCLUSIVE_LOCKS_REQUIRED(cs_main) { return fees.Counts(h); });
        CBudgetPayment payment;
        if (fCounts && fCovers && budget.GetBudgetPaymentByBlock(nBlockHeight, payment)) {
            const CBudgetProposal* pProposal = FindProposal(payment.nProposalHash);
            fCounts = pProposal == nullptr || fees.Counts(pProposal->nFeeTXHash);
        }
        if (fCounts)
            vBudgets.push_back(&budget);
        else
            LogIfCategory("mnbudget",
                          "CBudgetManager - finalized budget %s does not count for a block of height %d after %s: "
                          "its fee or its proposal's is not confirmed on that branch\n",
                          entry.first.ToString(), nBlockHeight,
                          pindexPrev == nullptr ? "none" : pindexPrev->GetBlockHash().ToString());
    }
    return vBudgets;
}

bool CBudgetManager::IsBudgetPaymentBlock(int nBlockHeight)
{
    return IsBudgetPaymentBlockOnBranch(nBlockHeight, ActiveTip());
}

bool CBudgetManager::IsBudgetPaymentBlockOnBranch(int nBlockHeight, const CBlockIndex* pindexPrev)
{
    const int nFivePercent = masternodeMan.CountEnabled(ActiveProtocol()) / 20;
    LOCK2(cs_main, csBudgets);
    const int nHighestCount = HighestVoteCount(BudgetsOnBranch(nBlockHeight, pindexPrev, true), nBlockHeight, -1);
    LogIfCategory("mnbudget",
                  "CBudgetManager::IsBudgetPaymentBlock() - nHighestCount: %lli, 5%% of Masternodes: %lli. Number of "
                  "finalized budgets: %lli\n",
                  nHighestCount, nFivePercent, mapFinalizedBudgets.size());
    return nHighestCount > nFivePercent;
}

void CBudgetManager::FillBlockPayee(CMutableTransaction& txNew, CAmount, bool fProofOfStake)
{
    LOCK2(cs_main, csBudgets);
    const CBlockIndex* pindexTip = chainActive.Tip();
    if (pindexTip == nullptr)
        return;
    const int nTipHeight = pindexTip->nHeight;
    const int nBlockHeight = nTipHeight + 1;
    int nHighestCount = 0;
    CScript payee;
    CAmount nAmount = 0;
    for (const CFinalizedBudget* pBudget : BudgetsOnBranch(nBlockHeight, pindexTip, true)) {
        CBudgetPayment payment;
        if (pBudget->GetVoteCount() > nHighestCount && pBudget->GetBudgetPaymentByBlock(nBlockHeight, payment)) {
            nHighestCount = pBudget->GetVoteCount();
            payee = payment.payee;
            nAmount = payment.nAmount;
        }
    }
    const CAmount blockValue = GetBlockValue(nTipHeight);
    if (fProofOfStake) {
        if (nHighestCount > 0) {
            txNew.vout.emplace_back(nAmount, payee);
            LogIfCategory("mnbudget", "CBudgetManager::FillBlockPayee - Budget payment to %s for %lld, nHighestCount = %d\n",
                          PayeeAddressText(payee), nAmount, nHighestCount);
        } else {
            LogIfCategory("mnbudget", "CBudgetManager::FillBlockPayee - No Budget payment, nHighestCount = %d\n",
                          nHighestCount);
        }
        return;
    }
    if (txNew.vout.empty())
        txNew.vout.resize(1);
    txNew.vout[0].nValue = blockValue;
    if (nHighestCount > 0) {
        txNew.vout.resize(2);
        txNew.vout[1].scriptPubKey = payee;
        txNew.vout[1].nValue = nAmount;
        LogIfCategory("mnbudget", "CBudgetManager::FillBlockPayee - Budget payment to %s for %lld\n", PayeeAddressText(payee),
                      nAmount);
    }
}

BudgetPaymentStatus CBudgetManager::IsTransactionValid(const CTransaction& txNew, int nBlockHeight)
{
    return IsTransactionValidOnBranch(txNew, nBlockHeight, ActiveTip());
}

BudgetPaymentStatus CBudgetManager::IsTransactionValidOnBranch(const CTransaction& txNew, int nBlockHeight,
                                                               const CBlockIndex* pindexPrev)
{
    const int nMasternodes = masternodeMan.CountEnabled(ActiveProtocol());
    const int nFivePercent = nMasternodes / 20;
    LOCK2(cs_main, csBudgets);
    const std::vector<CFinalizedBudget*> vBudgets = BudgetsOnBranch(nBlockHeight, pindexPrev, false);
    LogIfCategory("mnbudget", "CBudgetManager::IsTransactionValid - checking %lli finalized budgets\n",
                  vBudgets.size());
    const int nHighestCount = HighestVoteCount(vBudgets, nBlockHeight, 0);
    LogIfCategory("mnbudget",
                  "CBudgetManager::IsTransactionValid() - nHighestCount: %lli, 5%% of Masternodes: %lli "
                  "mapFinalizedBudgets.size(): %ld\n",
                  nHighestCount, nFivePercent, mapFinalizedBudgets.size());
    if (nHighestCount < nFivePercent)
        return BudgetPaymentStatus::Invalid;

    const int nCountThreshold = nHighestCount - nMasternodes / 10;
    bool fThreshold = false;
    BudgetPaymentStatus status = BudgetPaymentStatus::Invalid;
    for (CFinalizedBudget* pBudget : vBudgets) {
        CFinalizedBudget& budget = *pBudget;
        // The proposal names cost a look-up per payment: only for the log.
        if (LogCategoryEnabled("mnbudget"))
            LogIfCategory("mnbudget",
                          "CBudgetManager::IsTransactionValid - checking budget (%s) with blockstart %lli, blockend "
                          "%lli, nBlockHeight %lli, votes %lli, nCountThreshold %lli\n",
                          budget.GetProposals(), budget.GetBlockStart(), budget.GetBlockEnd(), nBlockHeight,
                          budget.GetVoteCount(), nCountThreshold);
        if (budget.GetVoteCount() <= nCountThreshold)
            continue;
        LogIfCategory("mnbudget", "CBudgetManager::IsTransactionValid - GetVoteCount() > nCountThreshold passed\n");
        if (!Covers(budget, nBlockHeight)) {
            LogIfCategory("mnbudget", "CBudgetManager::IsTransactionValid - GetBlockStart() failed, budget is outside "
                                      "current payment cycle and will be ignored.\n");
            continue;
        }
        // Only a budget of this height enforces one: a better-voted one of another cycle made
        // every block of the height fail, the filler's own included, below ten masternodes.
        fThreshold = true;
        LogIfCategory("mnbudget", "CBudgetManager::IsTransactionValid - GetBlockStart() passed\n");
        status = budget.IsTransactionValid(txNew, nBlockHeight);
        if (status == BudgetPaymentStatus::Valid) {
            LogIfCategory("mnbudget", "CBudgetManager::IsTransactionValid - pfinalizedBudget->IsTransactionValid() "
                                      "passed\n");
            return BudgetPaymentStatus::Valid;
        }
        LogIfCategory("mnbudget", "CBudgetManager::IsTransactionValid - pfinalizedBudget->IsTransactionValid() error\n");
    }
    return fThreshold ? status : BudgetPaymentStatus::VoteThreshold;
}

std::string CBudgetManager::GetRequiredPaymentsString(int nBlockHeight)
{
    LOCK(csBudgets);
    std::string ret = "unknown-budget";
    for (const auto& entry : mapFinalizedBudgets) {
        const CFinalizedBudget& budget = entry.second;
        if (!Covers(budget, nBlockHeight))
            continue;
        CBudgetPayment payment;
        if (!budget.GetBudgetPaymentByBlock(nBlockHeight, payment)) {
            LogIfCategory("mnbudget",
                          "CBudgetManager::GetRequiredPaymentsString - Couldn't find budget payment for block %d\n",
                          nBlockHeight);
            continue;
        }
        if (ret == "unknown-budget")
            ret = payment.nProposalHash.ToString();
        else
            ret += "," + payment.nProposalHash.ToString();
    }
    return ret;
}

CAmount CBudgetManager::GetLargestDuePayment(int nBlockHeight)
{
    return GetLargestDuePaymentOnBranch(nBlockHeight, ActiveTip());
}

CAmount CBudgetManager::GetLargestDuePaymentOnBranch(int nBlockHeight, const CBlockIndex* pindexPrev)
{
    // The budgets IsTransactionValid would try: past the five-percent floor, within the
    // ten-percent margin of the leader, covering the height. The leader itself counts also
    // below ten masternodes, where the margin is 0: FillBlockPayee pays it, and a bound
    // without it would refuse every block at the height, our own included.
    const int nMasternodes = masternodeMan.CountEnabled(ActiveProtocol());
    LOCK2(cs_main, csBudgets);
    const std::vector<CFinalizedBudget*> vBudgets = BudgetsOnBranch(nBlockHeight, pindexPrev, true);
    const int nHighestCount = HighestVoteCount(vBudgets, nBlockHeight, 0);
    if (nHighestCount < nMasternodes / 20)
        return 0;
    const int nCountThreshold = std::min(nHighestCount - nMasternodes / 10, nHighestCount - 1);
    CAmount nLargest = 0;
    for (const CFinalizedBudget* pBudget : vBudgets) {
        CBudgetPayment payment;
        if (pBudget->GetVoteCount() > nCountThreshold && pBudget->GetBudgetPaymentByBlock(nBlockHeight, payment))
            nLargest = std::max(nLargest, payment.nAmount);
    }
    return nLargest;
}
