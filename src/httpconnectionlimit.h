#ifndef ZELQUENT_HTTPCONNECTIONLIMIT_H
#define ZELQUENT_HTTPCONNECTIONLIMIT_H

// The HTTP server's bound on open connections and its watch over the ones that hold a
// place without using it. Idle connections cost a descriptor each until the server's
// timeout; without a bound a client could take them all, after which every accept fails.
//
// A connection waits (for its first request, or for the next after a reply) or has a
// request in progress. Three rules keep a client that sends whole requests served:
// - a connection that has sent no complete request within FIRST_REQUEST_SECONDS of its
//   accept is closed;
// - at the bound, a new connection takes the place of one whose request is a refusal
//   answered later (wrong credentials: the answer's delay only slows its sender down);
// - failing that, of the one that has waited longest.
// Only when every open connection has another request in progress do the library's
// listeners stop accepting; listeners of our own on the same sockets then accept and close
// each new connection at once, until a place is free.
//
// The library reports no connection that closes before its first request, so each
// connection's buffer is held with a reference of ours until one arrives (its close is
// then reported) or until dropping the reference frees it; a check once a second and at
// every refused connection finds those. A connection is closed by shutting its socket
// down: the library sees the end of the stream on its next turn and frees it as a closed
// connection (never mid-callback).
//
// Everything runs on the thread of the event loop, after Attach and before the destructor.

#include <chrono>
#include <cstddef>
#include <unordered_map>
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
    /** Seconds a new connection has to send its first complete request. */
    static constexpr int FIRST_REQUEST_SECONDS = 5;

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
    /** Every request, before it is handled: it is in progress until its reply is sent, and
     *  its connection's close is reported from now on. */
    void SawRequest(struct evhttp_request* req);
    /** The request is refused and its answer waits: its connection may be closed meanwhile
     *  for a new one. */
    void MayGiveWay(struct evhttp_request* req);
    /** At shutdown, once no new request is handled: closes every waiting connection, and
     *  each other one as soon as its reply is sent, so that the loop can end. */
    void CloseWhenIdle();
    /** Connections accepted and not yet closed (or not yet found closed). */
    size_t OpenConnections() const { return mapConnections.size(); }

private:
    typedef std::chrono::steady_clock Clock;

    struct Connection {
        /** A complete request came: our reference is dropped, the close callback set. */
        bool fSeen = false;
        /** Requests handed to the server whose replies are not sent yet. */
        int nInProgress = 0;
        /** The request in progress is a refusal whose answer waits (MayGiveWay). */
        bool fRefusalWaits = false;
        /** The accept, or the end of its last request. */
        Clock::time_point timeWaitingSince;
    };

    static struct bufferevent* NewBufferEvent(struct event_base* base, void* arg);
    static void OnConnectionClosed(struct evhttp_connection* evcon, void* arg);
    static void OnRequestComplete(struct evhttp_request* req, void* arg);
    static void OnCheck(evutil_socket_t fd, short what, void* arg);
    static void OnRefuse(struct evconnlistener* listener, evutil_socket_t fd, struct sockaddr* addr, int len, void* arg);

    /** Lets go of the buffers the library has freed, closes the connections past their
     *  first-request time, then opens or shuts the gate. */
    void Check();
    /** The request's connection; end() when it has none, or one we do not count (closed by
     *  us already, or made by the library itself). */
    std::unordered_map<struct bufferevent*, Connection>::iterator ConnectionOf(struct evhttp_request* req);
    /** Shuts the socket down and forgets the connection. */
    void Close(std::unordered_map<struct bufferevent*, Connection>::iterator it);
    /** The connection to close for a new one, other than bevExcept: one whose refusal waits,
     *  else the one that has waited longest; end() when none can give way. */
    std::unordered_map<struct bufferevent*, Connection>::iterator NextToGiveWay(struct bufferevent* bevExcept);
    /** Accepting while a place is free or can be freed. */
    void UpdateGate();
    void SetAccepting(bool fAccept);

    struct event_base* base;
    const size_t nMax;
    struct event* evCheck = nullptr;
    /** The library's listeners and ours, one pair per socket. */
    std::vector<struct evconnlistener*> vLibraryListeners;
    std::vector<struct evconnlistener*> vRefusers;
    bool fAccepting = true;
    /** Set by CloseWhenIdle. */
    bool fClosingWhenIdle = false;
    /** Every open connection by its buffer; an unseen one's buffer holds a reference of ours. */
    std::unordered_map<struct bufferevent*, Connection> mapConnections;
};

#endif // ZELQUENT_HTTPCONNECTIONLIMIT_H
