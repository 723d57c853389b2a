/*
 * Turns six parameters into a budget proposal, has the wallet build a collateral transaction for
 * the proposal's hash, and returns the id of that transaction once it is committed.
 */
#include "wallet/rpcpreparebudget.h"

#include "chain.h"
#include "chainlocks.h"
#include "chainstate.h"
#include "masternode/rpcbudget.h"
#include "wallet/wallet.h"
#include "wallet/walletrpcguards.h"

#include <stdexcept>

UniValue preparebudget(const UniValue& params, bool fHelpOnly)
{
    if (fHelpOnly || params.size() != 6)
        throw std::runtime_error(PrepareBudgetHelp());
    CWallet& wallet = RPCWallet();
    LOCK2(cs_main, wallet.cs_wallet);
    EnsureWalletIsUnlocked();
    // With no tip there is no height to read, so -1 is passed on; 0 would stand for the genesis
    // block.
    const int nTipHeight = chainActive.Tip() == nullptr ? -1 : chainActive.Height();
    CBudgetProposalBroadcast proposal = ProposalFromParams(params, nTipHeight);
    std::string strError;
    // Tested before the collateral is built, so a proposal refused here costs no fee.
    if (!proposal.IsValid(strError, false))
        throw std::runtime_error("Proposal is not valid - " + proposal.GetHash().ToString() + " - " + strError);

    CWalletTx wtx;
    if (!wallet.GetBudgetSystemCollateralTX(wtx, proposal.GetHash(), false))
        throw std::runtime_error("Error making collateral transaction for proposal. Please check your wallet balance.");
    CReserveKey reservekey(&wallet);
    // A fee that did not reach the pool is no fee: its id would only mislead submitbudget.
    if (!wallet.CommitTransaction(wtx, reservekey, "tx"))
        throw std::runtime_error("Error committing collateral transaction for proposal.");
    return wtx.GetHash().ToString();
}
