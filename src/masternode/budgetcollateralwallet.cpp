#include "masternode/budgetcollateralwallet.h"

#include "seam.h"

namespace
{
class CNoCollateralWallet : public CBudgetCollateralWallet
{
public:
    bool CommitFinalizationCollateral(const uint256&, uint256&, std::string& strError) override
    {
        strError = "no wallet";
        return false;
    }
};

CNoCollateralWallet noWallet;
CSeamSlot<CBudgetCollateralWallet> slot(noWallet);
} // namespace

CBudgetCollateralWallet& GetBudgetCollateralWallet()
{
    return slot.Get();
}

void SetBudgetCollateralWallet(CBudgetCollateralWallet* pWallet)
{
    slot.Set(pWallet);
}
