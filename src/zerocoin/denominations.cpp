/*
 * Converts denominations to and from face values, base-unit amounts and text. The conversions rely
 * on ZerocoinDenominationFromInt to match the list, so an unlisted value ends up as ZQ_ERROR, or 0
 * as a number.
 */
#include "zerocoin/denominations.h"


ZerocoinDenomination ZerocoinDenominationFromInt(int64_t n)
{
    for (ZerocoinDenomination denomination : zerocoinDenomList) {
        // Compared in 64 bits, so 2^32 + 1 does not wrap round and match ZQ_ONE.
        if (n == denomination)
            return denomination;
    }
    return ZQ_ERROR;
}

int32_t ZerocoinDenominationToInt(ZerocoinDenomination denomination)
{
    // The detour through the list turns an enum holding an unlisted number into 0.
    return ZerocoinDenominationFromInt(denomination);
}

int64_t ZerocoinDenominationToAmount(ZerocoinDenomination denomination)
{
    return static_cast<int64_t>(ZerocoinDenominationToInt(denomination)) * COIN;
}

ZerocoinDenomination ZerocoinDenominationFromAmount(CAmount nAmount)
{
    if (nAmount % COIN != 0)
        return ZQ_ERROR;
    return ZerocoinDenominationFromInt(nAmount / COIN);
}

ZerocoinDenomination ZerocoinDenominationFromString(const std::string& str)
{
    return ZerocoinDenominationFromInt(std::stoi(str));
}

CAmount ZerocoinDenominationStringToAmount(const std::string& str)
{
    return ZerocoinDenominationToAmount(ZerocoinDenominationFromString(str));
}

ZerocoinDenomination ClosestZerocoinDenomination(CAmount nAmount, CAmount& nRemaining)
{
    if (nAmount < COIN)
        return ZQ_ERROR;
    const CAmount nCoins = nAmount / COIN;
    for (size_t i = 0; i < zerocoinDenomList.size(); ++i) {
        const ZerocoinDenomination denomination = zerocoinDenomList[i];
        if (nCoins == denomination) {
            nRemaining = 0;
            return denomination;
        }
        // For 7 coins the walk stops at 5, because 7 is below 10, and leaves 2.
        if (i + 1 < zerocoinDenomList.size() && nCoins < zerocoinDenomList[i + 1]) {
            nRemaining = nCoins - denomination;
            return denomination;
        }
    }
    // Reached only above 5000 coins: 12000 leaves 7000.
    nRemaining = nCoins - ZQ_FIVE_THOUSAND;
    return ZQ_FIVE_THOUSAND;
}
