/*
 * Routes the questions about a block's value and payee to one replaceable rules object. The free
 * functions at the end read the slot on every call, so the rules last set give the answer, and the
 * default rules until then. The defaults find the block's height under cs_main and leave the
 * amounts to IsUnsyncedBlockValueValid, which works from plain numbers.
 */
#include "masternode/masternodepayments.h"

#include "blocktree.h"
#include "chainparams.h"
#include "chainstate.h"
#include "logging.h"
#include "masternode/budgetpayments.h"
#include "primitives/block.h"
#include "seam.h"

#include <algorithm>

namespace {

// The rules while the masternode list is not synchronised.
class CUnsyncedPaymentRules : public CMasternodePaymentRules
{
public:
    bool IsBlockValueValid(const CBlock& block, CAmount nExpectedValue, CAmount nMinted) override
    {
        LOCK(cs_main);
        if (chainActive.Tip() == nullptr)
            return true;
        const int nHeight = GetHeightAfter(block.hashPrevBlock);
        if (nHeight == 0)
            LogIfCategory("masternode", "IsBlockValueValid() : WARNING: Couldn't find previous block\n");
        return IsUnsyncedBlockValueValid(nHeight, nExpectedValue, nMinted);
    }

    bool IsBlockPayeeValid(const CBlock&, int) override
    {
        LogIfCategory("mnpayments", "Client not synced, skipping block payee checks\n");
        return true;
    }

    bool IsSynchronised() override { return false; }
};

// Must stand above the slot, which is constructed with a reference to it; objects in one source
// file are initialised in the order they are written.
CUnsyncedPaymentRules defaultRules;
CSeamSlot<CMasternodePaymentRules> masternodePaymentRulesSlot(defaultRules);

} // namespace

bool IsUnsyncedBlockValueValid(int nHeight, CAmount nExpectedValue, CAmount nMinted)
{
    if (nMinted <= nExpectedValue)
        return true;
    // Early in each budget cycle (and for an unknown predecessor, height 0) a budget
    // payment cannot be told from an overpayment, but no budget pays more than its total.
    const int nCycle = Params().BudgetCycleBlocks();
    // With a cycle of 1000 blocks, height 2099 leaves 99 and goes on to the budget limit, while
    // 2100 leaves 100 and is refused. Height 2050 is measured against the budget of 2000, and
    // heights 0 to 99 against that of height 1.
    if (nHeight % nCycle > 99)
        return false;
    const CAmount nBudget = GetTotalBudget(std::max(nHeight - nHeight % nCycle, 1));
    return nMinted - nExpectedValue <= nBudget;
}

void SetMasternodePaymentRules(CMasternodePaymentRules* pRules)
{
    masternodePaymentRulesSlot.Set(pRules);
}

bool IsBlockValueValid(const CBlock& block, CAmount nExpectedValue, CAmount nMinted)
{
    return masternodePaymentRulesSlot.Get().IsBlockValueValid(block, nExpectedValue, nMinted);
}

bool IsBlockPayeeValid(const CBlock& block, int nBlockHeight)
{
    return masternodePaymentRulesSlot.Get().IsBlockPayeeValid(block, nBlockHeight);
}

bool ArePaymentRulesSynchronised()
{
    return masternodePaymentRulesSlot.Get().IsSynchronised();
}
