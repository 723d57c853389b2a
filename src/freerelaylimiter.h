#ifndef ZELQUENT_FREERELAYLIMITER_H
#define ZELQUENT_FREERELAYLIMITER_H

#include <cstdint>

#include "chainlocks.h"
#include "sync.h"

/**
 * Caps the bytes of low-fee transactions let through per stretch of time: a counter of
 * bytes that decays by a factor 1 - 1/600 per second (a window of about ten minutes) and
 * refuses once it reaches -limitfreerelay thousand bytes per minute times ten. The
 * clock is GetTimeOrMock; a step back counts as no time passed. Its lock is a leaf, taken
 * inside cs_main.
 */
class CFreeRelayLimiter
{
public:
    static constexpr int64_t DEFAULT_LIMITFREERELAY = 30;
    static constexpr double DECAY_PER_SECOND = 1.0 - 1.0 / 600.0;

    // Decays the counter to now; then false when it has reached the limit, else counts
    // nSize bytes (logged in category "mempool") and returns true.
    bool Admit(unsigned int nSize);

    double GetCount() const;

    /** Empties the counter and forgets the last time, as built. */
    void Reset();

private:
    // Taken under cs_main by the acceptance checks (doc/lockorder.md).
    mutable CCriticalSection cs ACQUIRED_AFTER(cs_main);
    double dFreeCount GUARDED_BY(cs) = 0;
    int64_t nLastTime GUARDED_BY(cs) = 0;
};

/**
 * The two process-wide limiters, built on first use, living until process exit: one for
 * memory-pool acceptance and one of its own for the input acceptance test. They share
 * nothing. The tests between cases reset both.
 */
CFreeRelayLimiter& GetPoolFreeRelayLimiter();
CFreeRelayLimiter& GetInputsFreeRelayLimiter();

#endif // ZELQUENT_FREERELAYLIMITER_H
