#ifndef ZELQUENT_HTTPRPCTIMER_H
#define ZELQUENT_HTTPRPCTIMER_H

#include "httploopevent.h"
#include "rpc/timer.h"

#include <cstdint>
#include <functional>

struct event_base;

/** An RPC timer on the HTTP event loop; its function runs on the loop thread. */
class HTTPRPCTimer : public RPCTimerBase
{
public:
    HTTPRPCTimer(struct event_base* base, std::function<void()>& func, int64_t nMillis);

private:
    HTTPLoopEvent ev;
};

/** The timer factory of the JSON-RPC handler; the event base is not owned. */
class HTTPRPCTimerInterface : public RPCTimerInterface
{
public:
    explicit HTTPRPCTimerInterface(struct event_base* baseIn) : base(baseIn) {}
    const char* Name() override { return "HTTP"; }
    RPCTimerBase* NewTimer(std::function<void()>& func, int64_t nMillis) override;

private:
    struct event_base* base;
};

#endif // ZELQUENT_HTTPRPCTIMER_H
