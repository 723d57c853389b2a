#ifndef ZELQUENT_HTTPREQUEST_H
#define ZELQUENT_HTTPREQUEST_H

#include "netbase.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

struct evhttp_request;
struct event_base;

/** The HTTP status codes the server and its handlers answer with. */
enum HTTPStatusCode {
    HTTP_STATUS_OK = 200,
    HTTP_STATUS_BAD_REQUEST = 400,
    HTTP_STATUS_UNAUTHORIZED = 401,
    HTTP_STATUS_FORBIDDEN = 403,
    HTTP_STATUS_NOT_FOUND = 404,
    HTTP_STATUS_BAD_METHOD = 405,
    HTTP_STATUS_INTERNAL_SERVER_ERROR = 500,
    HTTP_STATUS_SERVICE_UNAVAILABLE = 503,
};

/**
 * One received request and its single reply.
 *
 * Built on the event-loop thread when the request is complete: the URI, method, peer,
 * headers and body are copied out of the library's request then (the body is drained
 * from the library's buffer), so handlers on the workers never touch library objects.
 * Every reply is handed to the loop thread, which writes and sends it. A request
 * destroyed without a reply is answered 500 "Unhandled request".
 */
class HTTPRequest
{
public:
    enum RequestMethod {
        OTHER = 0,
        GET,
        POST,
        HEAD,
        PUT,
    };

    /** On the loop thread; base is the loop the reply is handed to. */
    HTTPRequest(struct evhttp_request* req, struct event_base* base);
    ~HTTPRequest();
    HTTPRequest(const HTTPRequest&) = delete;
    HTTPRequest& operator=(const HTTPRequest&) = delete;

    /** The request URI as received (path and query). */
    const std::string& GetURI() const { return strURI; }
    /** The connection's peer, parsed numerically; the zero service when unknown. */
    const CService& GetPeer() const { return peer; }
    RequestMethod GetRequestMethod() const { return method; }
    /** The first header of that name, compared without regard to ASCII case. */
    std::pair<bool, std::string> GetHeader(const std::string& strName) const;
    /** The whole body; a second call returns an empty text. */
    std::string ReadBody();

    /** Adds a reply header. */
    void WriteHeader(const std::string& strName, const std::string& strValue);
    /** Hands the reply to the loop thread and returns; at most one reply per request (asserted). */
    void WriteReply(int nStatus, const std::string& strReply = "");
    /**
     * The reply is sent nDelayMillis from now by the loop, without holding the calling
     * thread; fnSent then runs on the loop thread.
     */
    void WriteReplyLater(int nStatus, int64_t nDelayMillis, std::function<void()> fnSent);
    /** Closes the connection without any reply (counts as the request's reply). */
    void CloseUnanswered();
    bool ReplySent() const { return fReplySent; }
    /** The reply was handed over by WriteReplyLater. */
    bool ReplyWaits() const { return fReplyWaits; }

    /** "GET", "POST", "HEAD", "PUT" or "unknown". */
    static const char* MethodName(RequestMethod method);

private:
    void HandToLoop(std::function<void(struct evhttp_request*)> fnOnLoop, int64_t nDelayMillis);

    struct evhttp_request* req;
    struct event_base* base;
    bool fReplySent = false;
    bool fReplyWaits = false;

    std::string strURI;
    RequestMethod method = OTHER;
    CService peer;
    std::vector<std::pair<std::string, std::string>> vHeaders;
    std::string strBody;
    std::vector<std::pair<std::string, std::string>> vReplyHeaders;
};

#endif // ZELQUENT_HTTPREQUEST_H
