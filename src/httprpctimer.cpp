/*
 * Turns millisecond delays into armed events on the HTTP loop.
 */
#include "httprpctimer.h"

#include <event2/event.h>

HTTPRPCTimer::HTTPRPCTimer(struct event_base* base, std::function<void()>& func, int64_t nMillis)
    : ev(base, false, func)
{
    // A delay in the past fires at once.
    const int64_t nDelay = nMillis < 0 ? 0 : nMillis;
    struct timeval tv;
    // 1500 ms becomes 1 s plus 500000 us.
    tv.tv_sec = nDelay / 1000;
    tv.tv_usec = (nDelay % 1000) * 1000;
    ev.Trigger(&tv);
}

RPCTimerBase* HTTPRPCTimerInterface::NewTimer(std::function<void()>& func, int64_t nMillis)
{
    // No pointer is kept here: the caller owns the timer.
    return new HTTPRPCTimer(base, func, nMillis);
}
