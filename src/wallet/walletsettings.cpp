/*
 * Holds the wallet's process-wide settings with their starting values and checks the two minting
 * options before storing them. An unusable option never stops start-up here: a percentage is moved
 * into range, a denomination falls back to 0.
 */
#include "wallet/walletsettings.h"

#include "logging.h"
#include "util.h"
#include "zerocoin/denominations.h"

#include <algorithm>

CFeeRate payTxFee;
std::atomic<bool> fEnableAutoConvertAddress{true};
std::atomic<int> nZeromintPercentage{10};
std::atomic<unsigned int> nPreferredDenom{0};
CFeeRate minTxFee{DEFAULT_MIN_TRANSACTION_FEE};
std::atomic<CAmount> maxTxFee{DEFAULT_MAXIMUM_TRANSACTION_FEE};
std::atomic<unsigned int> nTxConfirmTarget{1};
std::atomic<bool> fSendFreeTransactions{false};
std::atomic<bool> fPayAtLeastCustomFee{true};

void ResetWalletSettings()
{
    // These values repeat the initialisers above; change both together, or a reset no longer gives
    // the starting state.
    payTxFee = CFeeRate();
    fEnableAutoConvertAddress = true;
    minTxFee = CFeeRate(DEFAULT_MIN_TRANSACTION_FEE);
    maxTxFee = DEFAULT_MAXIMUM_TRANSACTION_FEE;
    nTxConfirmTarget = 1;
    fSendFreeTransactions = false;
    fPayAtLeastCustomFee = true;
    nZeromintPercentage = 10;
    nPreferredDenom = 0;
}

int ClampZeromintPercentage(int64_t nPercentage)
{
    // Clamped while still 64 bits wide: 4294967301 gives 100, where narrowing first would give 5.
    return static_cast<int>(std::clamp<int64_t>(nPercentage, 1, 100));
}

unsigned int CheckPreferredDenom(int64_t nDenom)
{
    // Narrowed before the test, so only the low 32 bits count: 4294967296 becomes 0, meaning none.
    const uint32_t nStored = static_cast<uint32_t>(nDenom);
    if (nStored == 0 || ZerocoinDenominationFromInt(nStored) != ZQ_ERROR)
        return nStored;
    LogFormatted("-preferredDenom: invalid denomination parameter %d. Default value used\n", nStored);
    return 0;
}

void ReadZeromintSettings()
{
    nZeromintPercentage = ClampZeromintPercentage(GetArgInt64("-zeromintpercentage", 10));
    nPreferredDenom = CheckPreferredDenom(GetArgInt64("-preferredDenom", 0));
}
