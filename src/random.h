#ifndef ZELQUENT_RANDOM_H
#define ZELQUENT_RANDOM_H

#include <atomic>
#include <cstdint>

#include "uint256.h"

/** Adds the high-resolution counter to OpenSSL's pool. */
void SeedRandFromPerfCounter();
/** Counter seed, then at most every 600 s a bulk read of the system's statistics. */
void RandAddSeedPerfmon();
/** Forgets the last bulk read and its failure warning, so the next RandAddSeedPerfmon
 *  reads again: the state as the process starts (the tests between cases). */
void ResetPerfmonSeeding();

/** Fills buf with num secure random bytes; ends the process if the source fails. */
void GetRandBytes(unsigned char* buf, int num);

/** Uniform in [0, nMax) by rejection sampling; nMax must not be 0. */
uint64_t RandUniform(uint64_t nMax);
/** Uniform in [0, nMax); 0 for a bound of 0 (no bytes drawn). */
uint64_t RandUniformUint64(uint64_t nMax);
/** Uniform in [0, nMax); 0 for a bound of 0. */
int RandUniformInt(int nMax);
/** 32 secure random bytes as a uint256's byte image. */
uint256 GetRandUint256();

/** The two state words of the fast generator. */
struct CFastRandomWords {
    std::atomic<uint32_t> z;
    std::atomic<uint32_t> w;
};
/**
 * State of the fast, non-cryptographic generator (for choices that need speed, not
 * secrecy). Every step reads and writes both words under one lock inside FastRandom32,
 * so threads that step it at once (the address manager, address relay) never interleave
 * half-steps; the words are atomic so a reader outside the step sees whole values.
 * Starts at the fixed state (a constant); SeedFastRandom reseeds or resets it (the tests
 * between cases reset it).
 */
extern CFastRandomWords FastRandomState;

/** fDeterministic restores the start state (z = w = 11); otherwise seeds from secure bytes. */
void SeedFastRandom(bool fDeterministic = false);

/** Next output of the two multiply-with-carry recurrences. */
uint32_t FastRandom32();

#endif // ZELQUENT_RANDOM_H
