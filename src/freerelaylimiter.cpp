#include "freerelaylimiter.h"

#include <algorithm>
#include <cmath>

#include "logging.h"
#include "util.h"
#include "utiltime.h"

bool CFreeRelayLimiter::Admit(unsigned int nSize)
{
    const int64_t nLimit = GetArgInt64("-limitfreerelay", DEFAULT_LIMITFREERELAY) * 10 * 1000;
    const int64_t nNow = GetTimeOrMock();
    LOCK(cs);
    // A clock that steps back must not grow the counter (far enough it would overflow to
    // infinity and refuse for good, or turn 0 into NaN and never refuse again).
    const int64_t nElapsed = std::max<int64_t>(0, nNow - nLastTime);
    dFreeCount *= std::pow(DECAY_PER_SECOND, static_cast<double>(nElapsed));
    nLastTime = nNow;
    if (dFreeCount >= static_cast<double>(nLimit))
        return false;
    LogIfCategory("mempool", "Rate limit dFreeCount: %g => %g\n", dFreeCount, dFreeCount + nSize);
    dFreeCount += nSize;
    return true;
}

double CFreeRelayLimiter::GetCount() const
{
    LOCK(cs);
    return dFreeCount;
}

void CFreeRelayLimiter::Reset()
{
    LOCK(cs);
    dFreeCount = 0;
    nLastTime = 0;
}

CFreeRelayLimiter& GetPoolFreeRelayLimiter()
{
    static CFreeRelayLimiter limiter;
    return limiter;
}

CFreeRelayLimiter& GetInputsFreeRelayLimiter()
{
    static CFreeRelayLimiter limiter;
    return limiter;
}
