#include "wallet/walletsettings.h"

CFeeRate payTxFee;
std::atomic<bool> fEnableAutoConvertAddress{true};
CFeeRate minTxFee{DEFAULT_MIN_TRANSACTION_FEE};
std::atomic<CAmount> maxTxFee{DEFAULT_MAXIMUM_TRANSACTION_FEE};
std::atomic<unsigned int> nTxConfirmTarget{1};
std::atomic<bool> fSendFreeTransactions{false};
std::atomic<bool> fPayAtLeastCustomFee{true};

void ResetWalletSettings()
{
    payTxFee = CFeeRate();
    fEnableAutoConvertAddress = true;
    minTxFee = CFeeRate(DEFAULT_MIN_TRANSACTION_FEE);
    maxTxFee = DEFAULT_MAXIMUM_TRANSACTION_FEE;
    nTxConfirmTarget = 1;
    fSendFreeTransactions = false;
    fPayAtLeastCustomFee = true;
}
