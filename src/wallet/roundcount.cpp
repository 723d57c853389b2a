/*
 * Measures how fast this machine derives a key and scales the round count toward 100 ms.
 * CalibrateRoundCount times the starting count, times the estimate that follows from it, and
 * averages that estimate with the one the second time suggests.
 */
#include "wallet/roundcount.h"

#include "allocators.h"
#include "utiltime.h"
#include "wallet/crypter.h"

#include <cmath>

namespace {

/** The low 32 bits of a non-negative count held in a double. */
uint32_t LowBits(double dCount)
{
    // The remainder is taken before the cast because converting a double too large for the integer
    // type is undefined. A count of 4294967301 gives 5.
    return static_cast<uint32_t>(static_cast<uint64_t>(std::fmod(std::trunc(dCount), 4294967296.0)));
}

int64_t TimeDerivation(const LockedString& strPassphrase, const CMasterKey& masterKey, uint32_t nRounds)
{
    CCrypter crypter;
    const int64_t nStart = GetTimeMilliseconds();
    // Only the time counts here; the result is not looked at.
    crypter.SetKeyFromPassphrase(strPassphrase, masterKey.vchSalt, nRounds, masterKey.nDerivationMethod);
    return GetTimeMilliseconds() - nStart;
}

} // namespace

uint32_t RoundCountFromFirstTiming(uint32_t nFirstRounds, int64_t nFirstMillis)
{
    if (nFirstMillis <= 0)
        return 0;
    return LowBits(static_cast<double>(nFirstRounds) * 100.0 / static_cast<double>(nFirstMillis));
}

uint32_t RoundCountFromTimings(uint32_t nFirstRounds, int64_t nFirstMillis, int64_t nSecondMillis)
{
    if (nFirstMillis <= 0 || nSecondMillis <= 0)
        return MIN_DERIVE_ITERATIONS;
    const uint32_t nFirst = RoundCountFromFirstTiming(nFirstRounds, nFirstMillis);
    // In 64 bits: a fast machine's N1 × 100 passes 2^32.
    const uint64_t nScaled = static_cast<uint64_t>(nFirst) * 100;
    // If 25000 rounds take 50 ms, nFirst is 50000; if those take 125 ms, the second estimate is
    // 40000 and the result 45000.
    const uint32_t nCount =
        LowBits((static_cast<double>(nScaled) / static_cast<double>(nSecondMillis) + nFirst) * 0.5);
    return nCount < MIN_DERIVE_ITERATIONS ? MIN_DERIVE_ITERATIONS : nCount;
}

uint32_t CalibrateRoundCount(const LockedString& strPassphrase, const CMasterKey& masterKey, uint32_t nStartRounds)
{
    const int64_t nFirstMillis = TimeDerivation(strPassphrase, masterKey, nStartRounds);
    const uint32_t nFirst = RoundCountFromFirstTiming(nStartRounds, nFirstMillis);
    // A zero estimate ends here, before a derivation with no rounds is tried.
    if (nFirst == 0)
        return MIN_DERIVE_ITERATIONS;
    const int64_t nSecondMillis = TimeDerivation(strPassphrase, masterKey, nFirst);
    return RoundCountFromTimings(nStartRounds, nFirstMillis, nSecondMillis);
}
