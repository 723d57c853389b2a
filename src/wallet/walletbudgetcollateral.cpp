/*
 * Makes the collateral transaction for a budget hash from the process's wallet, commits it and
 * hands back its id, or reports the step that failed as text.
 */
#include "wallet/walletbudgetcollateral.h"

#include "chainlocks.h"
#include "wallet/wallet.h"
#include "wallet/walletseam.h"

CWalletBudgetCollateral walletBudgetCollateral;

bool CWalletBudgetCollateral::CommitFinalizationCollateral(const uint256& nBudgetHash, uint256& txidRet,
                                                           std::string& strError)
{
    CWallet* pwallet = walletSeam.GetWallet();
    if (pwallet == nullptr) {
        strError = "no wallet";
        return false;
    }
    // Both locks are held from making the transaction to committing it, cs_main first.
    LOCK2(cs_main, pwallet->cs_wallet);
    CWalletTx wtx;
    if (!pwallet->GetFinalizedBudgetCollateralTX(wtx, nBudgetHash, false)) {
        strError = "the fee transaction could not be made";
        return false;
    }
    CReserveKey reservekey(pwallet);
    // Relayed as an ordinary transaction, never as an instant-lock request.
    if (!pwallet->CommitTransaction(wtx, reservekey, "tx")) {
        strError = "the fee transaction could not be committed";
        return false;
    }
    // Set only on success; a failure leaves txidRet untouched.
    txidRet = wtx.GetHash();
    return true;
}
