/*
 * Answers three consensus questions from the selected network's parameters; both height limits
 * include the named height: enforcement starts on it, the serial exemption ends after it.
 */
#include "chainrules.h"

#include "chainparams.h"
#include "invalid.h"

bool MoneyRange(CAmount nValue)
{
    return nValue >= 0 && nValue <= Params().MaxMoneyOut();
}

bool ValidOutPoint(const COutPoint& out, int nHeight)
{
    return !(nHeight >= Params().InvalidOutPointEnforcementHeight() && ContainsInvalidOutPoint(out));
}

bool IsBlockInSerialExemptRange(int nHeight)
{
    return Params().NetworkID() == CBaseChainParams::MAIN && nHeight <= Params().FakeSerialEndHeight();
}
