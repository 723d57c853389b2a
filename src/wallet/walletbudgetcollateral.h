#ifndef ZELQUENT_WALLET_WALLETBUDGETCOLLATERAL_H
#define ZELQUENT_WALLET_WALLETBUDGETCOLLATERAL_H

// The wallet's part in a finalized-budget submission: the 5-ZELQ fee made and committed by
// the process's wallet (none: no fee).

#include "masternode/budgetcollateralwallet.h"

class CWalletBudgetCollateral : public CBudgetCollateralWallet
{
public:
    bool CommitFinalizationCollateral(const uint256& nBudgetHash, uint256& txidRet, std::string& strError) override;
};

/** Stateless, so constant; the wallet it reaches guards itself with its lock. Owner: start-up
 *  installs it as the budgets' collateral wallet. */
extern CWalletBudgetCollateral walletBudgetCollateral;

#endif // ZELQUENT_WALLET_WALLETBUDGETCOLLATERAL_H
