#ifndef ZELQUENT_WALLET_COINSELECTION_H
#define ZELQUENT_WALLET_COINSELECTION_H

// Coin selection: from a listing of candidate outputs, a set whose sum covers a target.
// First an exact single output, then the small outputs when they sum to the target, else
// a stochastic search for the smallest subset of small outputs above the target, weighed
// against the smallest single output above it.
//
// The search draws from a generator of its own (the fast generator's recurrences, seeded
// from the secure source per search): the process-wide fast generator is shared by other
// threads and its output would be open to them. Tests inject the seeds and the shuffle
// through CSelectionRandom.

#include "amount.h"

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

class CWalletTx;

/** A selected coin: the wallet transaction and the output index. */
typedef std::pair<const CWalletTx*, unsigned int> CSelectedCoin;
typedef std::set<CSelectedCoin> CSelectedCoins;

/** Outputs below the target plus this go into the subset search. */
static const CAmount CENT = 1000000;

/** The two multiply-with-carry words of the fast generator, private to one search. */
class CSubsetGenerator
{
public:
    CSubsetGenerator(uint32_t zIn, uint32_t wIn) : z(zIn), w(wIn) {}
    /** Both words from the secure source, avoiding the recurrences' fixed points. */
    static CSubsetGenerator FromSecureSource();
    uint32_t Next()
    {
        z = 36969 * (z & 65535) + (z >> 16);
        w = 18000 * (w & 65535) + (w >> 16);
        return (w << 16) + z;
    }

private:
    uint32_t z;
    uint32_t w;
};

/**
 * Where one selection draws its randomness: generators seeded from the secure source
 * unless a test overrides them. The shuffle draws one index per output: from a generator
 * seeded once per selection, as a draw from the secure source costs microseconds and a
 * large wallet has thousands of outputs.
 */
class CSelectionRandom
{
public:
    CSelectionRandom() : shuffle(CSubsetGenerator::FromSecureSource()) {}
    virtual ~CSelectionRandom() = default;
    /** The shuffle's swap partner of position k: uniform in [0, k]. */
    virtual int ShuffleIndex(int k);
    /** A generator for one subset search. */
    virtual CSubsetGenerator NewSubsetGenerator();

private:
    CSubsetGenerator shuffle;
};

/**
 * Looks for the subset of vValue (largest first) whose sum reaches nTargetValue with the
 * least excess: vfBest flags it, nBest is its sum (nTotalLower, all flags set, when no
 * pass does better). Stops at an exact match or after iterations rounds.
 */
void FindBestSubset(std::vector<std::pair<CAmount, CSelectedCoin>> vValue, const CAmount& nTotalLower,
                    const CAmount& nTargetValue, std::vector<char>& vfBest, CAmount& nBest, CSubsetGenerator& generator,
                    int iterations = 1000);

#endif // ZELQUENT_WALLET_COINSELECTION_H
