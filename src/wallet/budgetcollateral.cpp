// The fee-carrying transactions of budget proposals and finalized budgets: one output of
// OP_RETURN and the 32-byte hash, worth the collateral, paid by the process's wallet.

#include "logging.h"
#include "script/script.h"
#include "wallet/wallet.h"

#include <string>
#include <utility>
#include <vector>

namespace {

const CAmount BUDGET_PROPOSAL_COLLATERAL = 50 * COIN;
const CAmount FINALIZED_BUDGET_COLLATERAL = 5 * COIN;

bool GetCollateralTX(CWallet& wallet, CWalletTx& tx, const uint256& hash, CAmount nAmount, bool useIX)
{
    // The reservation is the process wallet's, as the budget code commits through it.
    CReserveKey reservekey(pwalletMain != nullptr ? pwalletMain : &wallet);
    const CScript scriptChange = CScript() << OP_RETURN << std::vector<unsigned char>(hash.begin(), hash.end());
    const std::vector<std::pair<CScript, CAmount>> vecSend{{scriptChange, nAmount}};
    CAmount nFeeRet = 0;
    std::string strFail;
    if (!wallet.CreateTransaction(vecSend, tx, reservekey, nFeeRet, strFail, nullptr, COINS_ALL, useIX, 0)) {
        LogFormatted("GetBudgetSystemCollateralTX: Error - %s\n", strFail);
        return false;
    }
    return true;
}

} // namespace

bool CWallet::GetBudgetSystemCollateralTX(CWalletTx& tx, const uint256& hash, bool useIX)
{
    return GetCollateralTX(*this, tx, hash, BUDGET_PROPOSAL_COLLATERAL, useIX);
}

bool CWallet::GetFinalizedBudgetCollateralTX(CWalletTx& tx, const uint256& hash, bool useIX)
{
    return GetCollateralTX(*this, tx, hash, FINALIZED_BUDGET_COLLATERAL, useIX);
}
