#include "wallet/walletseam.h"

#include "chainlocks.h"
#include "wallet/wallet.h"

CWalletSeam walletSeam;

void CWalletSeam::AddBlockTransaction(const CTransaction& tx, const CBlock& block, uint32_t nTimeReceived)
{
    CWallet* const pwallet = GetWallet();
    if (pwallet == nullptr)
        return;
    LOCK(cs_main);
    CWalletTx wtx(pwallet, tx);
    wtx.nTimeReceived = nTimeReceived;
    wtx.SetMerkleBranch(block);
    pwallet->AddToWallet(wtx);
}
