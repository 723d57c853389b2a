/*
 * Holds the process-wide slot through which the budget code reaches the wallet, filled at first by
 * a default that refuses each commit.
 */
#include "masternode/budgetcollateralwallet.h"

#include "seam.h"

namespace
{
class CNoCollateralWallet : public CBudgetCollateralWallet
{
public:
    bool CommitFinalizationCollateral(const uint256&, uint256&, std::string& strError) override
    {
        // txidRet is left as the caller passed it.
        strError = "no wallet";
        return false;
    }
};

CNoCollateralWallet noWallet;
CSeamSlot<CBudgetCollateralWallet> budgetCollateralWalletSlot(noWallet);
} // namespace

CBudgetCollateralWallet& GetBudgetCollateralWallet()
{
    return budgetCollateralWalletSlot.Get();
}

void SetBudgetCollateralWallet(CBudgetCollateralWallet* pWallet)
{
    budgetCollateralWalletSlot.Set(pWallet);
}
