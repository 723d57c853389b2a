/*
 * Copies a libevent request into plain members on construction, and turns each way of answering it
 * into a function that runs later on the event loop. WriteReply, WriteReplyLater and
 * CloseUnanswered each build such a function and pass it to HandToLoop, which gives up the
 * library's pointer and marks the request answered. The destructor takes the same path when no
 * answer was given.
 */
#include "httprequest.h"

#include "httploopevent.h"
#include "logging.h"

#include <event2/buffer.h>
#include <event2/http.h>
#include <event2/keyvalq_struct.h>

#include <cassert>
#include <cctype>
#include <utility>

namespace {

HTTPRequest::RequestMethod MethodOf(enum evhttp_cmd_type type)
{
    switch (type) {
    case EVHTTP_REQ_GET:
        return HTTPRequest::GET;
    case EVHTTP_REQ_POST:
        return HTTPRequest::POST;
    case EVHTTP_REQ_HEAD:
        return HTTPRequest::HEAD;
    case EVHTTP_REQ_PUT:
        return HTTPRequest::PUT;
    default:
        return HTTPRequest::OTHER;
    }
}

CService PeerOf(struct evhttp_request* req)
{
    struct evhttp_connection* conn = evhttp_request_get_connection(req);
    if (conn == nullptr)
        return CService();
    char* pszAddress = nullptr;
    uint16_t nPort = 0;
    evhttp_connection_get_peer(conn, &pszAddress, &nPort);
    CNetAddr addr;
    // Only a numeric address is accepted; a missing or unparsable one gives the same empty service
    // as a missing connection.
    if (pszAddress == nullptr || !ParseNumericAddress(pszAddress, addr))
        return CService();
    return CService(addr, nPort);
}

bool EqualsIgnoringCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); i++) {
        // The casts matter: tolower is undefined for a negative char, and header bytes above 127
        // may be negative.
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

} // namespace

HTTPRequest::HTTPRequest(struct evhttp_request* reqIn, struct event_base* baseIn) : req(reqIn), base(baseIn)
{
    const char* pszURI = evhttp_request_get_uri(req);
    strURI = pszURI != nullptr ? pszURI : "";
    method = MethodOf(evhttp_request_get_command(req));
    peer = PeerOf(req);

    const struct evkeyvalq* headers = evhttp_request_get_input_headers(req);
    // Received order and duplicates are kept, which is why GetHeader finds the first of several
    // equal names.
    for (const struct evkeyval* header = headers->tqh_first; header != nullptr; header = header->next.tqe_next)
        vHeaders.emplace_back(header->key, header->value);

    struct evbuffer* buf = evhttp_request_get_input_buffer(req);
    if (buf != nullptr) {
        strBody.resize(evbuffer_get_length(buf));
        if (!strBody.empty())
            evbuffer_remove(buf, &strBody[0], strBody.size());
    }
}

HTTPRequest::~HTTPRequest()
{
    if (!fReplySent) {
        // Keep track of whether a handler forgot to answer.
        LogFormatted("%s: Unhandled request\n", "~HTTPRequest");
        WriteReply(HTTP_STATUS_INTERNAL_SERVER_ERROR, "Unhandled request");
    }
}

std::pair<bool, std::string> HTTPRequest::GetHeader(const std::string& strName) const
{
    for (const auto& header : vHeaders) {
        if (EqualsIgnoringCase(header.first, strName))
            return std::make_pair(true, header.second);
    }
    return std::make_pair(false, std::string());
}

std::string HTTPRequest::ReadBody()
{
    std::string strRet;
    // Swapping hands the text over and empties the member, so a caller such as AnswerRefusedLogin
    // can also use this just to release the body early.
    strRet.swap(strBody);
    return strRet;
}

void HTTPRequest::WriteHeader(const std::string& strName, const std::string& strValue)
{
    vReplyHeaders.emplace_back(strName, strValue);
}

void HTTPRequest::WriteReply(int nStatus, const std::string& strReply)
{
    std::vector<std::pair<std::string, std::string>> vHeadersOut;
    vHeadersOut.swap(vReplyHeaders);
    HandToLoop(
        [nStatus, vHeadersOut = std::move(vHeadersOut), body = std::string(strReply)](struct evhttp_request* r) {
            struct evkeyvalq* out = evhttp_request_get_output_headers(r);
            for (const auto& header : vHeadersOut)
                evhttp_add_header(out, header.first.c_str(), header.second.c_str());
            // The bytes are copied into the library's buffer, so the captured text may go away
            // with the event once this function returns.
            evbuffer_add(evhttp_request_get_output_buffer(r), body.data(), body.size());
            evhttp_send_reply(r, nStatus, nullptr, nullptr);
        },
        0);
}

void HTTPRequest::WriteReplyLater(int nStatus, int64_t nDelayMillis, std::function<void()> fnSent)
{
    fReplyWaits = true;
    HandToLoop(
        [nStatus, fnSent = std::move(fnSent)](struct evhttp_request* r) {
            evhttp_send_reply(r, nStatus, nullptr, nullptr);
            // Runs whether or not the peer is still connected, so a caller that counts waiting
            // replies stays in step.
            fnSent();
        },
        nDelayMillis);
}

void HTTPRequest::CloseUnanswered()
{
    HandToLoop(
        [](struct evhttp_request* r) {
            // Looked up on the loop, not when the close was asked for, because the peer can leave
            // in between.
            struct evhttp_connection* conn = evhttp_request_get_connection(r);
            if (conn != nullptr)
                evhttp_connection_free(conn); // frees the request with it
            else
                evhttp_request_free(r); // the peer left already: the request is ours alone
        },
        0);
}

void HTTPRequest::HandToLoop(std::function<void(struct evhttp_request*)> fnOnLoop, int64_t nDelayMillis)
{
    assert(!fReplySent && req != nullptr);
    struct evhttp_request* r = req;
    // The function captures the library's pointer rather than this object, which may be destroyed
    // before the loop gets to it. The event deletes itself after running, so it must not be
    // touched once triggered.
    HTTPLoopEvent* ev = new HTTPLoopEvent(base, true, [fn = std::move(fnOnLoop), r]() { fn(r); });
    if (nDelayMillis > 0) {
        struct timeval tv;
        // Split into seconds and microseconds: 1250 ms becomes 1 s and 250000 us.
        tv.tv_sec = nDelayMillis / 1000;
        tv.tv_usec = (nDelayMillis % 1000) * 1000;
        ev->Trigger(&tv);
    } else {
        ev->Trigger(nullptr);
    }
    // From here the library's request belongs to the loop; clearing the pointer makes a second
    // answer fail the assertion, and the flag keeps the destructor from sending its 500.
    fReplySent = true;
    req = nullptr;
}

const char* HTTPRequest::MethodName(RequestMethod m)
{
    switch (m) {
    case GET:
        return "GET";
    case POST:
        return "POST";
    case HEAD:
        return "HEAD";
    case PUT:
        return "PUT";
    default:
        return "unknown";
    }
}
