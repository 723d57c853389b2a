#include "wallet/walletinterface.h"

#include <atomic>

namespace {

CNoWallet noWallet;
std::atomic<CWalletInterface*> pwalletInterface{nullptr};

} // namespace

CWalletInterface& GetWalletInterface()
{
    CWalletInterface* p = pwalletInterface.load();
    return p != nullptr ? *p : noWallet;
}

void SetWalletInterface(CWalletInterface* pwallet)
{
    pwalletInterface = pwallet;
}
