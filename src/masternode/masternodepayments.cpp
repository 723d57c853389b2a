#include "masternode/masternodepayments.h"

#include "blocktree.h"
#include "chainparams.h"
#include "chainstate.h"
#include "logging.h"
#include "primitives/block.h"
#include "seam.h"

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
        // Early in each budget cycle (and for an unknown predecessor, height 0) the budget
        // payments of an unsynchronised list cannot be told apart from an overpayment.
        if (nHeight % Params().BudgetCycleBlocks() <= 99)
            return true;
        return nMinted <= nExpectedValue;
    }

    bool IsBlockPayeeValid(const CBlock&, int) override
    {
        LogIfCategory("mnpayments", "Client not synced, skipping block payee checks\n");
        return true;
    }
};

CUnsyncedPaymentRules defaultRules;
CSeamSlot<CMasternodePaymentRules> slot(defaultRules);

} // namespace

CMasternodePaymentRules& GetMasternodePaymentRules()
{
    return slot.Get();
}
void SetMasternodePaymentRules(CMasternodePaymentRules* pRules)
{
    slot.Set(pRules);
}

bool IsBlockValueValid(const CBlock& block, CAmount nExpectedValue, CAmount nMinted)
{
    return slot.Get().IsBlockValueValid(block, nExpectedValue, nMinted);
}

bool IsBlockPayeeValid(const CBlock& block, int nBlockHeight)
{
    return slot.Get().IsBlockPayeeValid(block, nBlockHeight);
}
