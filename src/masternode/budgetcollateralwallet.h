#ifndef ZELQUENT_MASTERNODE_BUDGETCOLLATERALWALLET_H
#define ZELQUENT_MASTERNODE_BUDGETCOLLATERALWALLET_H

// The wallet's part in the budgets: making and committing the 5-ZELQ fee transaction of a
// finalized budget this node submits. The wallet lies above this layer and installs it;
// until then (and on a node without a wallet) no fee can be made.

#include "uint256.h"

#include <string>

class CBudgetCollateralWallet
{
public:
    virtual ~CBudgetCollateralWallet() = default;
    /** Builds the fee transaction (OP_RETURN and nBudgetHash, 5 ZELQ, no instant lock) and
     *  commits it with relay command "NO-lq"; its id in txidRet. False when either step
     *  fails, with the reason. Called without the budget lock held. */
    virtual bool CommitFinalizationCollateral(const uint256& nBudgetHash, uint256& txidRet,
                                              std::string& strError) = 0;
};

/** The installed wallet part (a no-wallet default). Owner: the wallet's start-up installs
 *  it; tests install fakes. Null reinstalls the default. */
CBudgetCollateralWallet& GetBudgetCollateralWallet();
void SetBudgetCollateralWallet(CBudgetCollateralWallet* pWallet);

#endif // ZELQUENT_MASTERNODE_BUDGETCOLLATERALWALLET_H
