#include "wallet/walletseam.h"

#include "chainlocks.h"
#include "miner.h"
#include "wallet/blockwithkey.h"
#include "wallet/wallet.h"

namespace {

class CWalletBlockKey : public CBlockKeyReservation
{
public:
    explicit CWalletBlockKey(CWallet* pwalletIn) : pwallet(pwalletIn), reservekey(pwalletIn) {}
    std::unique_ptr<CNewBlockTemplate> CreateNewBlock(bool fProofOfStake) override
    {
        return CreateNewBlockWithKey(reservekey, pwallet, fProofOfStake);
    }

private:
    CWallet* pwallet;
    CReserveKey reservekey;
};

} // namespace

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

std::unique_ptr<CBlockKeyReservation> CWalletSeam::ReserveBlockKey()
{
    CWallet* const pwallet = GetWallet();
    if (pwallet == nullptr)
        return nullptr;
    return std::unique_ptr<CBlockKeyReservation>(new CWalletBlockKey(pwallet));
}
