#include "httpserver.h"

#include "chainparamsbase.h"
#include "httpconnectionlimit.h"
#include "httploopevent.h"
#include "httprequest.h"
#include "httpworkqueue.h"
#include "logging.h"
#include "namedthread.h"
#include "netbase.h"
#include "repeatedlinefilter.h"
#include "rpc/protocol.h"
#include "sync.h"
#include "ui_interface.h"
#include "util.h"
#include "utiltime.h"

#include <event2/bufferevent.h>
#include <event2/event.h>
#include <event2/http.h>
#include <event2/thread.h>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <boost/thread/thread.hpp>

#include <cassert>
#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

const int DEFAULT_HTTP_THREADS = 4;
const int DEFAULT_HTTP_WORKQUEUE = 16;
const int DEFAULT_HTTP_SERVER_TIMEOUT = 30;
// Open connections: far below the usual descriptor limit of 1024, which P2P shares.
const int DEFAULT_HTTP_MAX_CONNECTIONS = 100;
const int MAX_HTTP_MAX_CONNECTIONS = 65536;
// A library line repeated within this interval is only counted.
const int64_t LIBRARY_LINE_REPEAT_MICROS = 10 * 1000000LL;
// Sane bounds: every worker is a thread with its own stack, every queued request memory.
const int MAX_HTTP_THREADS = 256;
const int MAX_HTTP_WORKQUEUE = 65536;
const size_t MAX_HEADERS_SIZE = 8192;
const size_t MAX_BODY_SIZE = 0x02000000; // 32 MiB

/** Queued work. */
class HTTPClosure
{
public:
    virtual void operator()() = 0;
    virtual ~HTTPClosure() {}
};

/** One queued request; destroying it destroys the request (500 when unanswered). */
class HTTPWorkItem : public HTTPClosure
{
public:
    HTTPWorkItem(std::unique_ptr<HTTPRequest> reqIn, const std::string& strPathIn, const HTTPRequestHandler& handlerIn)
        : req(std::move(reqIn)), strPath(strPathIn), handler(handlerIn)
    {
    }

    // Nothing a handler throws may end the worker or the process: the client gets a 500.
    void operator()() override
    {
        try {
            handler(req.get(), strPath);
        } catch (const boost::thread_interrupted&) {
            AnswerAfterFailure("thread interrupted");
            throw;
        } catch (const std::exception& e) {
            AnswerAfterFailure(e.what());
        } catch (...) {
            AnswerAfterFailure("unknown exception");
        }
    }

private:
    void AnswerAfterFailure(const char* pszWhat)
    {
        LogFormatted("HTTP handler for %s failed: %s\n", req->GetURI(), pszWhat);
        if (req->ReplySent())
            return;
        try {
            req->WriteHeader("Content-Type", "application/json");
            req->WriteReply(HTTP_STATUS_INTERNAL_SERVER_ERROR,
                            WriteJSONRPCReply(NullUniValue, JSONRPCError(RPC_INTERNAL_ERROR, "Internal error"),
                                              NullUniValue));
        } catch (...) {
            // The request's destructor still answers "Unhandled request".
        }
    }

    std::unique_ptr<HTTPRequest> req;
    std::string strPath;
    HTTPRequestHandler handler;
};

struct HTTPHandlerEntry {
    std::string prefix;
    bool exactMatch;
    HTTPRequestHandler handler;
    HTTPRequestAdmission admission;
};

/*
 * Module state. Owner: start-up and shutdown (one thread). InitHTTPServer creates it and
 * StopHTTPServer frees it; in between the loop thread reads eventHTTP, listenSockets,
 * rpcAllowSubnets and workQueue, and the workers use workQueue. The access list is
 * written only before the loop runs.
 */
struct event_base* eventBase = nullptr;
struct evhttp* eventHTTP = nullptr;
std::vector<struct evhttp_bound_socket*> listenSockets;
std::vector<CSubNet> rpcAllowSubnets;
std::unique_ptr<WorkQueue<HTTPClosure>> workQueue;
/** Freed after eventHTTP, whose connections report their close to it. */
std::unique_ptr<HTTPConnectionLimit> connectionLimit;
boost::thread threadHTTP;
std::future<bool> futureHTTPLoop;
std::vector<boost::thread> vWorkerThreads;
/**
 * Keeps the loop running while the server may still hand it replies: without it the loop
 * would end as soon as no socket is open, and replies of requests still with the workers
 * after the interrupt would never be sent. Released once the work queue is gone.
 */
struct event* eventKeepLoop = nullptr;

/** Leaf lock (doc/lockorder.md): read by the loop thread for every request. */
CMutex csHTTPHandlers;
std::vector<HTTPHandlerEntry> httpHandlers GUARDED_BY(csHTTPHandlers);

/** A start-up message for the user; logged when no front end listens. */
void ShowMessage(const std::string& strMessage, unsigned int nStyle)
{
    if (uiSignals.MessageBoxRequest.empty()) {
        LogFormatted("%s\n", strMessage);
        return;
    }
    uiSignals.MessageBoxRequest(strMessage, "", nStyle);
}

/** An option's integer value, at least nMin; values above nMax are lowered (logged). */
int ClampedArg(const char* pszName, int nDefault, int nMin, int nMax)
{
    const int64_t nValue = GetArgInt64(pszName, nDefault);
    if (nValue < nMin)
        return nMin;
    if (nValue > nMax) {
        LogFormatted("%s=%d is above the limit of %d; using %d\n", pszName, nValue, nMax, nMax);
        return nMax;
    }
    return static_cast<int>(nValue);
}

bool ClientAllowed(const CNetAddr& netaddr)
{
    if (!netaddr.IsValid())
        return false;
    for (const CSubNet& subnet : rpcAllowSubnets) {
        if (subnet.Match(netaddr))
            return true;
    }
    return false;
}

bool InitHTTPAllowList()
{
    rpcAllowSubnets.clear();
    rpcAllowSubnets.push_back(CSubNet("127.0.0.0/8"));
    rpcAllowSubnets.push_back(CSubNet("::1"));
    for (const std::string& strAllow : GetArgValueList("-rpcallowip")) {
        const CSubNet subnet(strAllow);
        if (!subnet.IsValid()) {
            ShowMessage(textformat::FormatToString(
                            "Invalid -rpcallowip subnet: %s. Valid are a single IP (e.g. 1.2.3.4), a "
                            "network/netmask (e.g. 1.2.3.4/255.255.255.0) or a network/CIDR (e.g. 1.2.3.4/24).",
                            strAllow),
                        STYLE_ERROR);
            return false;
        }
        const std::string strSubnet = subnet.ToString();
        if (strSubnet.size() >= 2 && strSubnet.compare(strSubnet.size() - 2, 2, "/0") == 0) {
            ShowMessage(textformat::FormatToString("WARNING: -rpcallowip=%s admits every address of its kind: anyone "
                                                   "who can reach the RPC port may try to log in.",
                                                   strAllow),
                        STYLE_WARNING);
        }
        rpcAllowSubnets.push_back(subnet);
    }
    std::string strAllowed;
    for (const CSubNet& subnet : rpcAllowSubnets)
        strAllowed += subnet.ToString() + " ";
    LogIfCategory("http", "Allowing HTTP connections from: %s\n", strAllowed);
    return true;
}

/** Binds the endpoints; true when at least one was bound. */
bool HTTPBindAddresses(struct evhttp* http)
{
    // Only the low 16 bits of the option count.
    const int nDefaultPort = static_cast<int>(GetArgInt64("-rpcport", BaseParams().RPCPort()) & 0xffff);
    std::vector<std::pair<std::string, int>> endpoints;

    if (!IsArgSet("-rpcallowip")) {
        endpoints.emplace_back("::1", nDefaultPort);
        endpoints.emplace_back("127.0.0.1", nDefaultPort);
        if (IsArgSet("-rpcbind"))
            LogFormatted("WARNING: option -rpcbind was ignored because -rpcallowip was not specified, refusing to "
                         "allow everyone to connect\n");
    } else if (IsArgSet("-rpcbind")) {
        for (const std::string& strBind : GetArgValueList("-rpcbind")) {
            int nPort = nDefaultPort;
            std::string strHost;
            SplitHostPort(strBind, nPort, strHost);
            endpoints.emplace_back(strHost, nPort);
        }
    } else {
        // Operators rely on this form, so it stays; it exposes the port on every interface.
        LogFormatted("WARNING: -rpcallowip is set without -rpcbind: the RPC server listens on every network "
                     "interface\n");
        endpoints.emplace_back("::", nDefaultPort);
        endpoints.emplace_back("0.0.0.0", nDefaultPort);
    }

    for (const auto& endpoint : endpoints) {
        LogIfCategory("http", "Binding RPC on address %s port %i\n", endpoint.first, endpoint.second);
        struct evhttp_bound_socket* handle = evhttp_bind_socket_with_handle(
            http, endpoint.first.empty() ? nullptr : endpoint.first.c_str(), static_cast<uint16_t>(endpoint.second));
        if (handle != nullptr)
            listenSockets.push_back(handle);
        else
            LogFormatted("Binding RPC on address %s port %i failed.\n", endpoint.first, endpoint.second);
    }
    return !listenSockets.empty();
}

/** The request callback, on the loop thread, once per complete request. */
extern "C" void HandleHTTPRequest(struct evhttp_request* req, void*)
{
    if (connectionLimit)
        connectionLimit->SawRequest(req);
    // A reply's last segment must not wait for the client's delayed acknowledgement of the
    // one before it: large replies (REST blocks) would take tens of milliseconds more.
    struct evhttp_connection* evcon = evhttp_request_get_connection(req);
    if (evcon != nullptr) {
        struct bufferevent* bev = evhttp_connection_get_bufferevent(evcon);
        const evutil_socket_t fd = bufferevent_getfd(bev);
        const int nOne = 1;
        if (fd >= 0)
            setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&nOne), sizeof(nOne));
        bufferevent_set_max_single_write(bev, 1 << 20);
    }
    std::unique_ptr<HTTPRequest> hreq(new HTTPRequest(req, eventBase));
    LogIfCategory("http", "Received a %s request for %s from %s\n", HTTPRequest::MethodName(hreq->GetRequestMethod()),
                  hreq->GetURI(), hreq->GetPeer().ToString());

    if (!ClientAllowed(hreq->GetPeer())) {
        hreq->WriteReply(HTTP_STATUS_FORBIDDEN);
        return;
    }
    if (hreq->GetRequestMethod() == HTTPRequest::OTHER) {
        hreq->WriteReply(HTTP_STATUS_BAD_METHOD);
        return;
    }

    const std::string& strURI = hreq->GetURI();
    std::string strPath;
    HTTPRequestHandler handler;
    HTTPRequestAdmission admission;
    {
        LOCK(csHTTPHandlers);
        for (const HTTPHandlerEntry& entry : httpHandlers) {
            const bool fMatch = entry.exactMatch ? strURI == entry.prefix
                                                 : strURI.compare(0, entry.prefix.size(), entry.prefix) == 0;
            if (fMatch) {
                strPath = strURI.substr(entry.prefix.size());
                handler = entry.handler;
                admission = entry.admission;
                break;
            }
        }
    }
    if (!handler) {
        hreq->WriteReply(HTTP_STATUS_NOT_FOUND);
        return;
    }
    // Requests the check refuses never take a place in the queue, however many come; nor,
    // while a refusal's answer waits, a place a new connection needs.
    if (admission && !admission(hreq.get())) {
        if (hreq->ReplyWaits() && connectionLimit)
            connectionLimit->MayGiveWay(req);
        return;
    }

    HTTPRequest* preq = hreq.get();
    std::unique_ptr<HTTPClosure> item(new HTTPWorkItem(std::move(hreq), strPath, handler));
    assert(workQueue);
    if (!workQueue->Enqueue(item))
        preq->WriteReply(HTTP_STATUS_INTERNAL_SERVER_ERROR, "Work queue depth exceeded");
}

/** The request callback once the server is interrupted. */
extern "C" void RejectHTTPRequest(struct evhttp_request* req, void*)
{
    LogIfCategory("http", "Rejecting request while shutting down\n");
    // Counted, so that the shutdown closes its connection only once the answer is out.
    if (connectionLimit)
        connectionLimit->SawRequest(req);
    evhttp_send_error(req, HTTP_STATUS_SERVICE_UNAVAILABLE, nullptr);
}

extern "C" void LogLibeventMessage(int severity, const char* msg)
{
    // Some messages end in a line break of their own.
    std::string strMessage(msg != nullptr ? msg : "");
    while (!strMessage.empty() && strMessage.back() == '\n')
        strMessage.pop_back();
    if (severity >= EVENT_LOG_WARN) {
        // A failing accept reports itself as fast as the loop turns. Built on first use,
        // used by any thread that the library logs on.
        static RepeatedLineFilter filter(LIBRARY_LINE_REPEAT_MICROS);
        for (const std::string& strLine : filter.Filter(strMessage, GetTimeMicroseconds()))
            LogFormatted("libevent: %s\n", strLine);
    } else {
        LogIfCategory("libevent", "libevent: %s\n", strMessage);
    }
}

extern "C" void KeepLoopCallback(evutil_socket_t, short, void*) {}

/** The loop thread's body: true unless the loop had to be broken. */
bool RunHTTPEventLoop(struct event_base* base)
{
    LogIfCategory("http", "Entering http event loop\n");
    event_base_dispatch(base);
    LogIfCategory("http", "Exited http event loop\n");
    return event_base_got_break(base) == 0;
}

bool HTTPLoopRunning()
{
    return threadHTTP.joinable() &&
           futureHTTPLoop.wait_for(std::chrono::seconds(0)) != std::future_status::ready;
}

/** Runs fn on the loop thread and waits for it; runs it here when no loop runs. */
void RunOnEventLoop(const std::function<void()>& fn)
{
    if (!HTTPLoopRunning()) {
        fn();
        return;
    }
    auto promiseDone = std::make_shared<std::promise<void>>();
    std::future<void> futureDone = promiseDone->get_future();
    HTTPLoopEvent* ev = new HTTPLoopEvent(eventBase, true, [fn, promiseDone]() {
        fn();
        promiseDone->set_value();
    });
    ev->Trigger(nullptr);
    while (futureDone.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
        if (!HTTPLoopRunning()) {
            // The loop ended before it got to the event, and never will: do it here.
            if (futureDone.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
                fn();
            return;
        }
    }
}

} // namespace

bool InitHTTPServer()
{
    if (!InitHTTPAllowList())
        return false;

    if (GetArgBool("-rpcssl", false)) {
        ShowMessage("SSL mode for RPC (-rpcssl) is no longer supported.", STYLE_ERROR);
        return false;
    }

    event_set_log_callback(&LogLibeventMessage);
    event_enable_debug_logging(LogCategoryEnabled("libevent") ? EVENT_DBG_ALL : EVENT_DBG_NONE);
    // Before the base exists: events are created and activated from the workers.
    if (evthread_use_pthreads() != 0) {
        LogFormatted("HTTP: the event library has no thread support: exiting\n");
        return false;
    }

    // The default coarse clock fires timers up to a tick early: a refused login must never
    // be answered before its delay.
    struct event_config* config = event_config_new();
    if (config != nullptr) event_config_set_flag(config, EVENT_BASE_FLAG_PRECISE_TIMER);
    struct event_base* base = config != nullptr ? event_base_new_with_config(config) : nullptr;
    if (config != nullptr) event_config_free(config);
    if (base == nullptr) {
        LogFormatted("Couldn't create an event_base: exiting\n");
        return false;
    }
    struct evhttp* http = evhttp_new(base);
    if (http == nullptr) {
        LogFormatted("couldn't create evhttp. Exiting.\n");
        event_base_free(base);
        return false;
    }

    evhttp_set_timeout(http, static_cast<int>(GetArgInt64("-rpcservertimeout", DEFAULT_HTTP_SERVER_TIMEOUT)));
    evhttp_set_max_headers_size(http, MAX_HEADERS_SIZE);
    evhttp_set_max_body_size(http, MAX_BODY_SIZE);
    // Every method reaches our callback, which answers the unknown ones with 405.
    evhttp_set_allowed_methods(http, EVHTTP_REQ_GET | EVHTTP_REQ_POST | EVHTTP_REQ_HEAD | EVHTTP_REQ_PUT |
                                         EVHTTP_REQ_DELETE | EVHTTP_REQ_OPTIONS | EVHTTP_REQ_TRACE |
                                         EVHTTP_REQ_CONNECT | EVHTTP_REQ_PATCH);
    evhttp_set_gencb(http, HandleHTTPRequest, nullptr);

    if (!HTTPBindAddresses(http)) {
        LogFormatted("Unable to bind any endpoint for RPC server\n");
        evhttp_free(http);
        event_base_free(base);
        return false;
    }

    std::unique_ptr<HTTPConnectionLimit> limit(new HTTPConnectionLimit(
        base, ClampedArg("-rpcmaxconnections", DEFAULT_HTTP_MAX_CONNECTIONS, 1, MAX_HTTP_MAX_CONNECTIONS)));
    if (!limit->Attach(http, listenSockets)) {
        listenSockets.clear();
        evhttp_free(http);
        limit.reset();
        event_base_free(base);
        return false;
    }

    LogIfCategory("http", "Initialized HTTP server\n");
    const int nWorkQueueDepth = ClampedArg("-rpcworkqueue", DEFAULT_HTTP_WORKQUEUE, 1, MAX_HTTP_WORKQUEUE);
    LogFormatted("HTTP: creating work queue of depth %d\n", nWorkQueueDepth);
    workQueue.reset(new WorkQueue<HTTPClosure>(nWorkQueueDepth));
    eventBase = base;
    eventHTTP = http;
    connectionLimit = std::move(limit);
    return true;
}

bool StartHTTPServer()
{
    LogIfCategory("http", "Starting HTTP server\n");
    const int nThreads = ClampedArg("-rpcthreads", DEFAULT_HTTP_THREADS, 1, MAX_HTTP_THREADS);
    LogFormatted("HTTP: starting %d worker threads\n", nThreads);

    struct event_base* base = eventBase;
    WorkQueue<HTTPClosure>* queue = workQueue.get();
    eventKeepLoop = event_new(base, -1, EV_PERSIST, KeepLoopCallback, nullptr);
    struct timeval tvDay = {86400, 0};
    if (eventKeepLoop == nullptr || event_add(eventKeepLoop, &tvDay) != 0) {
        LogFormatted("HTTP: unable to create an event\n");
        return false;
    }
    try {
        auto promiseLoop = std::make_shared<std::promise<bool>>();
        futureHTTPLoop = promiseLoop->get_future();
        threadHTTP = boost::thread([base, promiseLoop]() {
            RunNamedThread("http", [base, promiseLoop]() { promiseLoop->set_value(RunHTTPEventLoop(base)); });
        });
        for (int i = 0; i < nThreads; i++)
            vWorkerThreads.emplace_back([queue]() { RunNamedThread("httpworker", [queue]() { queue->Run(); }); });
    } catch (const boost::thread_resource_error& e) {
        // What did start is stopped again by the shutdown sequence.
        LogFormatted("HTTP: unable to start a thread: %s\n", e.what());
        return false;
    }
    return true;
}

void InterruptHTTPServer()
{
    LogIfCategory("http", "Interrupting HTTP server\n");
    if (eventHTTP != nullptr) {
        RunOnEventLoop([]() {
            // No new connections; requests on open ones are refused from now on.
            if (connectionLimit)
                connectionLimit->Detach();
            for (struct evhttp_bound_socket* socket : listenSockets)
                evhttp_del_accept_socket(eventHTTP, socket);
            listenSockets.clear();
            evhttp_set_gencb(eventHTTP, RejectHTTPRequest, nullptr);
        });
    }
    if (workQueue)
        workQueue->Interrupt();
}

void StopHTTPServer()
{
    LogIfCategory("http", "Stopping HTTP server\n");
    if (workQueue) {
        LogIfCategory("http", "Waiting for HTTP worker threads to exit\n");
        workQueue->WaitForWorkers();
        for (boost::thread& thread : vWorkerThreads)
            thread.join();
        vWorkerThreads.clear();
        // Pending requests are destroyed unanswered here and answered 500 by the loop.
        workQueue.reset();
    }
    if (eventKeepLoop != nullptr) {
        // Every reply is handed over: the loop may end once it has sent them. A keep-alive
        // connection would hold it until the server's timeout: each is closed as soon as
        // it has no reply to send.
        RunOnEventLoop([]() {
            event_free(eventKeepLoop);
            if (connectionLimit)
                connectionLimit->CloseWhenIdle();
        });
        eventKeepLoop = nullptr;
    }
    // No fixed pause: the loop runs until the replies handed over are sent and their
    // connections closed, and the wait below bounds that.
    if (eventBase != nullptr) {
        LogIfCategory("http", "Waiting for HTTP event thread to exit\n");
        if (threadHTTP.joinable()) {
            if (futureHTTPLoop.wait_for(std::chrono::milliseconds(2000)) == std::future_status::timeout) {
                LogFormatted("HTTP event loop did not exit within allotted time, sending loopbreak\n");
                // The one call the library allows from any thread to end a running loop.
                event_base_loopbreak(eventBase);
            }
            threadHTTP.join();
        }
    }
    if (eventHTTP != nullptr) {
        evhttp_free(eventHTTP);
        eventHTTP = nullptr;
    }
    listenSockets.clear();
    connectionLimit.reset();
    if (eventBase != nullptr) {
        event_base_free(eventBase);
        eventBase = nullptr;
    }
    LogIfCategory("http", "Stopped HTTP server\n");
}

struct event_base* EventBase()
{
    return eventBase;
}

void RegisterHTTPHandler(const std::string& strPrefix, bool fExactMatch, const HTTPRequestHandler& handler,
                         const HTTPRequestAdmission& admission)
{
    LogIfCategory("http", "Registering HTTP handler for %s (exactmatch %d)\n", strPrefix, fExactMatch ? 1 : 0);
    LOCK(csHTTPHandlers);
    httpHandlers.push_back(HTTPHandlerEntry{strPrefix, fExactMatch, handler, admission});
}

void UnregisterHTTPHandler(const std::string& strPrefix, bool fExactMatch)
{
    LOCK(csHTTPHandlers);
    for (auto it = httpHandlers.begin(); it != httpHandlers.end(); ++it) {
        if (it->prefix == strPrefix && it->exactMatch == fExactMatch) {
            LogIfCategory("http", "Unregistering HTTP handler for %s (exactmatch %d)\n", strPrefix,
                          fExactMatch ? 1 : 0);
            httpHandlers.erase(it);
            return;
        }
    }
}
