/*
 * Caps the open connections of a libevent HTTP server. Each listening socket gets two listeners,
 * the library's and a refusing one that closes what it accepts, and SetAccepting switches between
 * them. A connection is counted when its bufferevent is made, followed through its requests, and
 * forgotten when it closes. At the limit the gate stays open as long as some connection can give
 * way to a newcomer. Until its first request a connection has no close callback, so an extra
 * reference keeps its buffer alive and a periodic check looks after it.
 */
#include "httpconnectionlimit.h"

#include "logging.h"

#include <event2/bufferevent.h>
#include <event2/event.h>
#include <event2/http.h>
#include <event2/listener.h>

#include <algorithm>
#include <iterator>

#include <sys/socket.h>

namespace {

const struct timeval CHECK_INTERVAL = {1, 0};

} // namespace

// A limit of 0 is raised to 1.
HTTPConnectionLimit::HTTPConnectionLimit(struct event_base* baseIn, size_t nMaxConnections)
    : base(baseIn), nMax(std::max<size_t>(nMaxConnections, 1))
{
}

// Only connections without a request yet still carry our extra reference; SawRequest released the
// others.
HTTPConnectionLimit::~HTTPConnectionLimit()
{
    Detach();
    if (evCheck != nullptr)
        event_free(evCheck);
    for (const auto& item : mapConnections) {
        if (!item.second.fSeen)
            bufferevent_decref(item.first);
    }
}

bool HTTPConnectionLimit::Attach(struct evhttp* http, const std::vector<struct evhttp_bound_socket*>& vSockets)
{
    evCheck = event_new(base, -1, EV_PERSIST, OnCheck, this);
    if (evCheck == nullptr || event_add(evCheck, &CHECK_INTERVAL) != 0) {
        LogFormatted("HTTP: unable to create an event\n");
        return false;
    }
    for (struct evhttp_bound_socket* socket : vSockets) {
        // The refuser shares the library's descriptor. Without LEV_OPT_CLOSE_ON_FREE, freeing it
        // leaves the socket open, and the backlog of 0 means the socket is already listening. It
        // starts disabled, so the library keeps accepting.
        struct evconnlistener* refuser = evconnlistener_new(base, OnRefuse, this, LEV_OPT_DISABLED, 0,
                                                            evhttp_bound_socket_get_fd(socket));
        if (refuser == nullptr) {
            LogFormatted("HTTP: unable to create a listener\n");
            return false;
        }
        vLibraryListeners.push_back(evhttp_bound_socket_get_listener(socket));
        vRefusers.push_back(refuser);
    }
    evhttp_set_bevcb(http, NewBufferEvent, this);
    return true;
}

void HTTPConnectionLimit::Detach()
{
    // The periodic check would keep the loop running after the last connection closed,
    // and the shutdown waiting for it.
    if (evCheck != nullptr)
        event_del(evCheck);
    // Must precede the clearing below: SetAccepting does nothing once vRefusers is empty, and the
    // library's listeners would stay disabled.
    SetAccepting(true);
    for (struct evconnlistener* refuser : vRefusers)
        evconnlistener_free(refuser);
    vRefusers.clear();
    vLibraryListeners.clear();
}

std::unordered_map<struct bufferevent*, HTTPConnectionLimit::Connection>::iterator
HTTPConnectionLimit::ConnectionOf(struct evhttp_request* req)
{
    struct evhttp_connection* evcon = evhttp_request_get_connection(req);
    if (evcon == nullptr)
        return mapConnections.end();
    return mapConnections.find(evhttp_connection_get_bufferevent(evcon));
}

// The first request is the earliest point at which the connection object can be reached. From then
// on the close callback reports its end, so the extra reference is given back.
void HTTPConnectionLimit::SawRequest(struct evhttp_request* req)
{
    const auto it = ConnectionOf(req);
    if (it == mapConnections.end())
        return;
    Connection& conn = it->second;
    conn.nInProgress++;
    evhttp_request_set_on_complete_cb(req, OnRequestComplete, this);
    if (!conn.fSeen) {
        conn.fSeen = true;
        evhttp_connection_set_closecb(evhttp_request_get_connection(req), OnConnectionClosed, this);
        bufferevent_decref(it->first); // the library holds it as long as the connection is open
    }
    // The last connection that could give way may just have become busy.
    if (OpenConnections() >= nMax)
        UpdateGate();
}

// Marks a connection whose current request may be cut off in favour of a new connection. With the
// gate shut, this can be what opens it again.
void HTTPConnectionLimit::MayGiveWay(struct evhttp_request* req)
{
    const auto it = ConnectionOf(req);
    if (it == mapConnections.end())
        return;
    it->second.fRefusalWaits = true;
    if (!fAccepting)
        UpdateGate();
}

// Idle connections, those still without a request included, are shut at once; busy ones follow in
// OnRequestComplete when their last request ends.
void HTTPConnectionLimit::CloseWhenIdle()
{
    fClosingWhenIdle = true;
    for (auto it = mapConnections.begin(); it != mapConnections.end();) {
        // Taken before Close erases the element, which would invalidate the iterator.
        auto itNext = std::next(it);
        if (it->second.nInProgress == 0)
            Close(it);
        it = itNext;
    }
}

struct bufferevent* HTTPConnectionLimit::NewBufferEvent(struct event_base* base, void* arg)
{
    HTTPConnectionLimit* limit = static_cast<HTTPConnectionLimit*>(arg);
    struct bufferevent* bev = bufferevent_socket_new(base, -1, BEV_OPT_CLOSE_ON_FREE);
    if (bev == nullptr)
        return nullptr; // the library makes one of its own, which goes uncounted
    // Our own reference keeps the map key valid even if the library frees its side before any
    // request is seen.
    bufferevent_incref(bev);
    limit->mapConnections[bev].timeWaitingSince = Clock::now();
    if (limit->OpenConnections() > limit->nMax) {
        // Accepted before the gate shut: when no connection can give way, the new one goes.
        const auto itWaiting = limit->NextToGiveWay(bev);
        limit->Close(itWaiting != limit->mapConnections.end() ? itWaiting : limit->mapConnections.find(bev));
    }
    if (limit->OpenConnections() >= limit->nMax)
        limit->Check();
    return bev;
}

void HTTPConnectionLimit::OnConnectionClosed(struct evhttp_connection* evcon, void* arg)
{
    HTTPConnectionLimit* limit = static_cast<HTTPConnectionLimit*>(arg);
    // Forgotten already when we closed it ourselves.
    limit->mapConnections.erase(evhttp_connection_get_bufferevent(evcon));
    if (!limit->fAccepting)
        limit->UpdateGate();
}

void HTTPConnectionLimit::OnRequestComplete(struct evhttp_request* req, void* arg)
{
    HTTPConnectionLimit* limit = static_cast<HTTPConnectionLimit*>(arg);
    const auto it = limit->ConnectionOf(req);
    if (it == limit->mapConnections.end())
        return;
    Connection& conn = it->second;
    if (conn.nInProgress > 0)
        conn.nInProgress--;
    if (conn.nInProgress > 0)
        return;
    // The mark applied to the finished request only, and the idle time is counted from now.
    conn.fRefusalWaits = false;
    conn.timeWaitingSince = Clock::now();
    // The reply has been written out; the library goes on with the connection after this
    // call, which therefore only shuts the socket down.
    if (limit->fClosingWhenIdle)
        limit->Close(it);
    else if (!limit->fAccepting)
        limit->UpdateGate();
}

void HTTPConnectionLimit::OnCheck(evutil_socket_t, short, void* arg)
{
    static_cast<HTTPConnectionLimit*>(arg)->Check();
}

// Closing at once gives the client a prompt end instead of a wait in the backlog. The check then
// runs without waiting for the timer, since a slot may have come free.
void HTTPConnectionLimit::OnRefuse(struct evconnlistener*, evutil_socket_t fd, struct sockaddr*, int, void* arg)
{
    evutil_closesocket(fd);
    static_cast<HTTPConnectionLimit*>(arg)->Check();
}

void HTTPConnectionLimit::Check()
{
    const Clock::time_point timeDeadline = Clock::now() - std::chrono::seconds(FIRST_REQUEST_SECONDS);
    for (auto it = mapConnections.begin(); it != mapConnections.end();) {
        auto itNext = std::next(it);
        if (!it->second.fSeen) {
            // Dropping our reference frees a buffer the library has let go of; one it still
            // holds gets the reference back.
            if (bufferevent_decref(it->first) == 1) {
                mapConnections.erase(it);
            } else {
                bufferevent_incref(it->first);
                if (it->second.timeWaitingSince < timeDeadline)
                    Close(it);
            }
        }
        it = itNext;
    }
    UpdateGate();
}

// Shuts the socket down but leaves closing the descriptor to the bufferevent, which owns it. The
// iterator is invalid afterwards.
void HTTPConnectionLimit::Close(std::unordered_map<struct bufferevent*, Connection>::iterator it)
{
    const evutil_socket_t fd = bufferevent_getfd(it->first);
    if (fd >= 0)
        shutdown(fd, SHUT_RDWR);
    if (!it->second.fSeen)
        bufferevent_decref(it->first); // the library frees it once it has seen the end
    mapConnections.erase(it);
}

// Prefers a connection marked by MayGiveWay, otherwise the one idle longest: of two idle for 10
// and 30 seconds, the second. Returns end() when all the others are busy and unmarked.
std::unordered_map<struct bufferevent*, HTTPConnectionLimit::Connection>::iterator
HTTPConnectionLimit::NextToGiveWay(struct bufferevent* bevExcept)
{
    auto itLongest = mapConnections.end();
    for (auto it = mapConnections.begin(); it != mapConnections.end(); ++it) {
        if (it->first == bevExcept)
            continue;
        // The library serves one request of a connection at a time.
        if (it->second.fRefusalWaits && it->second.nInProgress == 1)
            return it;
        if (it->second.nInProgress > 0)
            continue;
        if (itLongest == mapConnections.end() || it->second.timeWaitingSince < itLongest->second.timeWaitingSince)
            itLongest = it;
    }
    return itLongest;
}

// With nMax = 2 and two open connections, the gate stays open if one is idle: a third is let in
// and NewBufferEvent closes the idle one. With both busy and unmarked it shuts.
void HTTPConnectionLimit::UpdateGate()
{
    SetAccepting(OpenConnections() < nMax || NextToGiveWay(nullptr) != mapConnections.end());
}

void HTTPConnectionLimit::SetAccepting(bool fAccept)
{
    if (fAccept == fAccepting || vRefusers.empty())
        return;
    fAccepting = fAccept;
    // The active listener is disabled before the other is enabled, so the two do not compete for
    // connections on the shared socket.
    for (size_t i = 0; i < vRefusers.size(); i++) {
        if (fAccept) {
            evconnlistener_disable(vRefusers[i]);
            evconnlistener_enable(vLibraryListeners[i]);
        } else {
            evconnlistener_disable(vLibraryListeners[i]);
            evconnlistener_enable(vRefusers[i]);
        }
    }
    LogIfCategory("http", "HTTP: %s new connections (%u open)\n", fAccept ? "accepting" : "refusing",
                  static_cast<unsigned int>(OpenConnections()));
}
