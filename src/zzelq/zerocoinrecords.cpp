/*
 * Tabulates the main network's wrapped serials by denomination and sums their value; other
 * networks get 0 from both functions.
 */
#include "zzelq/zerocoinrecords.h"

#include <stdexcept>

#include "chainparams.h"

namespace zzelq
{

int32_t GetWrapSerialInflation(ZerocoinDenomination denomination)
{
    if (Params().NetworkID() != CBaseChainParams::MAIN)
        return 0;
    switch (denomination) {
    case ZQ_ONE:
        return 7;
    case ZQ_FIVE:
        return 6;
    case ZQ_TEN:
        return 36;
    case ZQ_FIFTY:
        return 22;
    case ZQ_ONE_HUNDRED:
        return 244;
    case ZQ_FIVE_HUNDRED:
        return 22;
    case ZQ_ONE_THOUSAND:
        return 42;
    case ZQ_FIVE_THOUSAND:
        return 98;
    default:
        throw std::runtime_error("GetWrapSerialInflation :: Invalid denom");
    }
}

CAmount GetWrapSerialInflationTotal()
{
    // Count times value over the denominations: 7 + 30 + 360 + 1,100 + 24,400 + 11,000 + 42,000 +
    // 490,000 = 568,897 coins, kept in base units.
    CAmount nTotal = 0;
    for (ZerocoinDenomination denomination : zerocoinDenomList)
        nTotal += GetWrapSerialInflation(denomination) * ZerocoinDenominationToAmount(denomination);
    return nTotal;
}

} // namespace zzelq
