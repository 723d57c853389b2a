/*
 * Wraps one libevent event whose callback runs a stored function; Trigger arms it, and the
 * callback may then delete the wrapper.
 */
#include "httploopevent.h"

#include <event2/event.h>

#include <cassert>

namespace {

extern "C" void HTTPLoopEventCallback(evutil_socket_t, short, void* data)
{
    HTTPLoopEvent* self = static_cast<HTTPLoopEvent*>(data);
    self->handler();
    if (self->deleteWhenTriggered)
        delete self;
}

} // namespace

HTTPLoopEvent::HTTPLoopEvent(struct event_base* base, bool deleteWhenTriggeredIn, std::function<void()> handlerIn)
    : deleteWhenTriggered(deleteWhenTriggeredIn), handler(std::move(handlerIn))
{
    // No descriptor and no persist flag: the event fires only through Trigger and does not rearm
    // itself.
    ev = event_new(base, -1, 0, HTTPLoopEventCallback, this);
    assert(ev);
}

HTTPLoopEvent::~HTTPLoopEvent()
{
    event_free(ev);
}

void HTTPLoopEvent::Trigger(struct timeval* ptv)
{
    if (ptv == nullptr)
        event_active(ev, 0, 0);
    else
        evtimer_add(ev, ptv);
}
