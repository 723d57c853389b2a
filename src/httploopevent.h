#ifndef ZELQUENT_HTTPLOOPEVENT_H
#define ZELQUENT_HTTPLOOPEVENT_H

#include <functional>

struct event;
struct event_base;
struct timeval;

/**
 * A function to run on the HTTP event-loop thread: replies are sent and RPC timers fire
 * this way, so the event library is driven from that one thread. Trigger may be called
 * from any thread (the library's thread support is on). Destroying the object frees the
 * event and so cancels it when it is still pending.
 */
class HTTPLoopEvent
{
public:
    /** With deleteWhenTriggered the object deletes itself after the handler ran. */
    HTTPLoopEvent(struct event_base* base, bool deleteWhenTriggered, std::function<void()> handler);
    ~HTTPLoopEvent();
    HTTPLoopEvent(const HTTPLoopEvent&) = delete;
    HTTPLoopEvent& operator=(const HTTPLoopEvent&) = delete;

    /** Runs the handler as soon as the loop gets to it (null), or once after the delay. */
    void Trigger(struct timeval* ptv);

    const bool deleteWhenTriggered;
    std::function<void()> handler;

private:
    struct event* ev;
};

#endif // ZELQUENT_HTTPLOOPEVENT_H
