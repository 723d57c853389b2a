#include "httpconnectionlimit.h"

#include "logging.h"

#include <event2/bufferevent.h>
#include <event2/event.h>
#include <event2/http.h>
#include <event2/listener.h>

#include <algorithm>

namespace {

const struct timeval CHECK_INTERVAL = {1, 0};

} // namespace

HTTPConnectionLimit::HTTPConnectionLimit(struct event_base* baseIn, size_t nMaxConnections)
    : base(baseIn), nMax(std::max<size_t>(nMaxConnections, 1))
{
}

HTTPConnectionLimit::~HTTPConnectionLimit()
{
    Detach();
    if (evCheck != nullptr)
        event_free(evCheck);
    for (struct bufferevent* bev : vUnseen)
        bufferevent_decref(bev);
}

bool HTTPConnectionLimit::Attach(struct evhttp* http, const std::vector<struct evhttp_bound_socket*>& vSockets)
{
    evCheck = event_new(base, -1, EV_PERSIST, OnCheck, this);
    if (evCheck == nullptr || event_add(evCheck, &CHECK_INTERVAL) != 0) {
        LogFormatted("HTTP: unable to create an event\n");
        return false;
    }
    for (struct evhttp_bound_socket* socket : vSockets) {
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
    SetAccepting(true);
    for (struct evconnlistener* refuser : vRefusers)
        evconnlistener_free(refuser);
    vRefusers.clear();
    vLibraryListeners.clear();
}

void HTTPConnectionLimit::SawRequest(struct evhttp_request* req)
{
    struct evhttp_connection* evcon = evhttp_request_get_connection(req);
    if (evcon == nullptr)
        return;
    struct bufferevent* bev = evhttp_connection_get_bufferevent(evcon);
    auto it = std::find(vUnseen.begin(), vUnseen.end(), bev);
    if (it == vUnseen.end())
        return; // seen before
    vUnseen.erase(it);
    nSeen++;
    evhttp_connection_set_closecb(evcon, OnConnectionClosed, this);
    bufferevent_decref(bev); // the library holds it as long as the connection is open
}

struct bufferevent* HTTPConnectionLimit::NewBufferEvent(struct event_base* base, void* arg)
{
    HTTPConnectionLimit* limit = static_cast<HTTPConnectionLimit*>(arg);
    struct bufferevent* bev = bufferevent_socket_new(base, -1, BEV_OPT_CLOSE_ON_FREE);
    if (bev == nullptr)
        return nullptr; // the library makes one of its own, which goes uncounted
    bufferevent_incref(bev);
    limit->vUnseen.push_back(bev);
    if (limit->OpenConnections() >= limit->nMax)
        limit->Check();
    return bev;
}

void HTTPConnectionLimit::OnConnectionClosed(struct evhttp_connection*, void* arg)
{
    HTTPConnectionLimit* limit = static_cast<HTTPConnectionLimit*>(arg);
    if (limit->nSeen > 0)
        limit->nSeen--;
    if (!limit->fAccepting)
        limit->Check();
}

void HTTPConnectionLimit::OnCheck(evutil_socket_t, short, void* arg)
{
    static_cast<HTTPConnectionLimit*>(arg)->Check();
}

void HTTPConnectionLimit::OnRefuse(struct evconnlistener*, evutil_socket_t fd, struct sockaddr*, int, void* arg)
{
    evutil_closesocket(fd);
    static_cast<HTTPConnectionLimit*>(arg)->Check();
}

void HTTPConnectionLimit::Check()
{
    // Dropping our reference frees a buffer the library has let go of; one it still holds
    // gets the reference back.
    auto itKeep = vUnseen.begin();
    for (struct bufferevent* bev : vUnseen) {
        if (bufferevent_decref(bev) == 1)
            continue;
        bufferevent_incref(bev);
        *itKeep++ = bev;
    }
    vUnseen.erase(itKeep, vUnseen.end());
    SetAccepting(OpenConnections() < nMax);
}

void HTTPConnectionLimit::SetAccepting(bool fAccept)
{
    if (fAccept == fAccepting || vRefusers.empty())
        return;
    fAccepting = fAccept;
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
