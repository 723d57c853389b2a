#ifndef ZELQUENT_HTTPCONNECTIONLIMIT_H
#define ZELQUENT_HTTPCONNECTIONLIMIT_H

// The HTTP server's bound on open connections. Idle connections cost a descriptor each
// until the server's timeout; without a bound a client could take them all, after which
// every accept fails. At the bound the library's listeners stop accepting and listeners of
// our own on the same sockets accept and close each new connection at once, until open
// ones close.
//
// The library reports no connection that closes before its first request, so each
// connection's buffer is held with a reference of ours until one arrives (its close is
// then reported) or until dropping the reference frees it; a check once a second and at
// every refused connection finds those, closing their sockets.
//
// Everything runs on the thread of the event loop, after Attach and before the destructor.

#include <cstddef>
#include <vector>

#include <event2/util.h>

struct bufferevent;
struct event;
struct event_base;
struct evconnlistener;
struct evhttp;
struct evhttp_bound_socket;
struct evhttp_connection;
struct evhttp_request;
struct sockaddr;

class HTTPConnectionLimit
{
public:
    HTTPConnectionLimit(struct event_base* base, size_t nMaxConnections);
    /** Frees what it holds; after evhttp_free of the server, before event_base_free. */
    ~HTTPConnectionLimit();
    HTTPConnectionLimit(const HTTPConnectionLimit&) = delete;
    HTTPConnectionLimit& operator=(const HTTPConnectionLimit&) = delete;

    /** Takes over creating the server's connection buffers and the refusals on its sockets;
     *  false when an event or listener cannot be created (logged). */
    bool Attach(struct evhttp* http, const std::vector<struct evhttp_bound_socket*>& vSockets);
    /** Before the server's sockets are closed: no more refusals or checks, the library's
     *  listeners left as they are. */
    void Detach();
    /** Every request, before it is handled: its connection's close is reported from now on. */
    void SawRequest(struct evhttp_request* req);
    /** Connections accepted and not yet closed (or not yet found closed). */
    size_t OpenConnections() const { return vUnseen.size() + nSeen; }

private:
    static struct bufferevent* NewBufferEvent(struct event_base* base, void* arg);
    static void OnConnectionClosed(struct evhttp_connection* evcon, void* arg);
    static void OnCheck(evutil_socket_t fd, short what, void* arg);
    static void OnRefuse(struct evconnlistener* listener, evutil_socket_t fd, struct sockaddr* addr, int len, void* arg);

    /** Lets go of the buffers the library has freed, then opens or shuts the gate. */
    void Check();
    void SetAccepting(bool fAccept);

    struct event_base* base;
    const size_t nMax;
    struct event* evCheck = nullptr;
    /** The library's listeners and ours, one pair per socket. */
    std::vector<struct evconnlistener*> vLibraryListeners;
    std::vector<struct evconnlistener*> vRefusers;
    bool fAccepting = true;
    /** Buffers of connections without a request yet, each with a reference of ours. */
    std::vector<struct bufferevent*> vUnseen;
    /** Connections whose close callback is set. */
    size_t nSeen = 0;
};

#endif // ZELQUENT_HTTPCONNECTIONLIMIT_H
