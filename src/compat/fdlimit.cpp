/*
 * Reads the descriptor limit, raises its soft part when it is too low, and reports the outcome.
 */
#include "compat/fdlimit.h"

#include <climits>

#include <sys/resource.h>

int CompatRaiseFileDescriptorLimit(int nWanted)
{
    struct rlimit limit;
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return -1;
    const rlim_t nWantedLimit = nWanted > 0 ? static_cast<rlim_t>(nWanted) : 0;
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < nWantedLimit) {
        struct rlimit raised = limit;
        raised.rlim_cur = nWantedLimit;
        // With soft 1024, hard 4096 and nWanted 8000, the request becomes 4096.
        if (limit.rlim_max != RLIM_INFINITY && raised.rlim_cur > limit.rlim_max)
            raised.rlim_cur = limit.rlim_max;
        // On refusal limit keeps the old values, so the result stays true.
        if (setrlimit(RLIMIT_NOFILE, &raised) == 0)
            limit = raised;
    }
    if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > static_cast<rlim_t>(INT_MAX))
        return INT_MAX;
    return static_cast<int>(limit.rlim_cur);
}
