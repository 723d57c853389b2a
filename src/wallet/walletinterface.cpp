#include "wallet/walletinterface.h"

#include "seam.h"

namespace {

CNoWallet noWallet;
CSeamSlot<CWalletInterface> walletSlot(noWallet);

} // namespace

CWalletInterface& GetWalletInterface()
{
    return walletSlot.Get();
}

void SetWalletInterface(CWalletInterface* pwallet)
{
    walletSlot.Set(pwallet);
}
