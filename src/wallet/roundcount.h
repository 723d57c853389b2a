#ifndef ZELQUENT_WALLET_ROUNDCOUNT_H
#define ZELQUENT_WALLET_ROUNDCOUNT_H

// The round count of a pass-phrase derivation, calibrated so that one derivation takes
// about 100 ms on the machine that sets the pass phrase.

#include <cstdint>

class CMasterKey;
class LockedString;

/** The lowest round count a master key is given, however slow the machine. */
static const uint32_t MIN_DERIVE_ITERATIONS = 25000;

/**
 * The count from two timed derivations: N1 = nFirstRounds × 100 / nFirstMillis, then
 * (N1 × 100 / nSecondMillis + N1) / 2, at least MIN_DERIVE_ITERATIONS. A time of 0 ms
 * (a clock too coarse to measure) gives the floor.
 */
uint32_t RoundCountFromFirstTiming(uint32_t nFirstRounds, int64_t nFirstMillis);
uint32_t RoundCountFromTimings(uint32_t nFirstRounds, int64_t nFirstMillis, int64_t nSecondMillis);

/**
 * Times a derivation with nStartRounds under the master key's salt and method, then one
 * with the first estimate, and gives RoundCountFromTimings of the two.
 */
uint32_t CalibrateRoundCount(const LockedString& strPassphrase, const CMasterKey& masterKey, uint32_t nStartRounds);

#endif // ZELQUENT_WALLET_ROUNDCOUNT_H
