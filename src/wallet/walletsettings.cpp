#include "wallet/walletsettings.h"

CFeeRate payTxFee;
std::atomic<bool> fEnableAutoConvertAddress{true};

void ResetWalletSettings()
{
    payTxFee = CFeeRate();
    fEnableAutoConvertAddress = true;
}
