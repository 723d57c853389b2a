#ifndef ZELQUENT_HTTPSERVER_H
#define ZELQUENT_HTTPSERVER_H

#include <functional>
#include <string>

class HTTPRequest;
struct event_base;

/**
 * The HTTP server: the daemon's only listener for operator requests. One event-loop
 * thread ("zelquent-http") accepts connections, refuses peers outside the access list
 * (403) and unknown methods (405), finds the handler registered for the URI (404 when
 * none), runs the handler's admission check and queues the request; -rpcthreads workers
 * ("zelquent-httpworker") run the handlers; a full queue answers 500 at once. Replies go
 * back through the loop thread, the only thread that drives the event library while it
 * runs.
 *
 * Life cycle, all on the start-up and shutdown thread: InitHTTPServer (bound, nothing
 * running; handlers may be registered), StartHTTPServer (serving), InterruptHTTPServer
 * (no new connections, 503 for new requests, workers leaving), StopHTTPServer (workers
 * and loop joined, everything freed).
 */

/** A handler of a URI prefix: the request and the URI after the prefix. The result is not used. */
typedef std::function<bool(HTTPRequest* req, const std::string& strPath)> HTTPRequestHandler;
/**
 * A handler's check on the loop thread, before the request takes a place in the work
 * queue: true queues it; false when the check has answered it (at once or later). It
 * must be quick and never wait: every connection waits for it.
 */
typedef std::function<bool(HTTPRequest* req)> HTTPRequestAdmission;

/** Builds the access list, the event base and server, binds the endpoints and creates the queue. */
bool InitHTTPServer();
/** Starts the loop thread and the workers; false when a thread cannot be started. */
bool StartHTTPServer();
/** Stops accepting and queueing; workers finish their running item and leave. */
void InterruptHTTPServer();
/** Waits for the workers and the loop, then frees everything. */
void StopHTTPServer();

/** The event base, or null outside InitHTTPServer ... StopHTTPServer. */
struct event_base* EventBase();

/** Appends a handler, with its check when it has one; the first registered entry that
 *  matches a URI wins. */
void RegisterHTTPHandler(const std::string& strPrefix, bool fExactMatch, const HTTPRequestHandler& handler,
                         const HTTPRequestAdmission& admission = HTTPRequestAdmission());
/** Removes the first entry with that prefix and flag. */
void UnregisterHTTPHandler(const std::string& strPrefix, bool fExactMatch);

#endif // ZELQUENT_HTTPSERVER_H
