#include "zerocoin/denominations.h"

#include "amount.h"

ZerocoinDenomination ZerocoinDenominationFromInt(int64_t n)
{
    for (ZerocoinDenomination denomination : zerocoinDenomList) {
        if (n == denomination)
            return denomination;
    }
    return ZQ_ERROR;
}

int32_t ZerocoinDenominationToInt(ZerocoinDenomination denomination)
{
    return ZerocoinDenominationFromInt(denomination);
}

int64_t ZerocoinDenominationToAmount(ZerocoinDenomination denomination)
{
    return static_cast<int64_t>(ZerocoinDenominationToInt(denomination)) * COIN;
}
