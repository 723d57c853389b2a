#include "httprpc.h"

#include "httprequest.h"
#include "httprpctimer.h"
#include "allocators.h"
#include "httpserver.h"
#include "jsonread.h"
#include "lockedbase64.h"
#include "logging.h"
#include "rpc/authcookie.h"
#include "rpc/protocol.h"
#include "rpc/server.h"
#include "rpc/timer.h"
#include "ui_interface.h"
#include "util.h"
#include "utilstrencodings.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <deque>
#include <memory>
#include <stdexcept>

namespace {

/** A refused login is answered this much after its turn came. */
const int64_t REFUSED_LOGIN_DELAY_MILLIS = 250;
/** Refused logins in their delay at a time. */
const size_t MAX_DELAYED_REFUSALS = 32;
/** Refused logins waiting for a turn at most; further ones are closed unanswered. A client
 *  that leaves keeps its turn, so without a bound connections opened and closed fast would
 *  put every turn off without end. */
const size_t MAX_WAITING_REFUSALS = 32;

/**
 * "user:password" that decoded Basic credentials must equal. Written by StartHTTPRPC
 * before the HTTP threads start and only read afterwards, so it needs no lock. Kept until
 * the process ends: built on first use and never destroyed, since a worker may still check
 * a request after the handler stopped, and a static destructor would run after the main
 * thread's lock records are gone.
 */
LockedString& RPCCredentials()
{
    static LockedString* pstrCredentials = new LockedString();
    return *pstrCredentials;
}

/** Owned from StartHTTPRPC to StopHTTPRPC (start-up and shutdown thread). */
std::unique_ptr<HTTPRPCTimerInterface> httpRPCTimerInterface;

/**
 * The answer times of the refused logins handed to the loop and not answered yet, in
 * order: each is answered its delay after its turn, which comes when the refusal
 * MAX_DELAYED_REFUSALS places before it is answered. The loop thread's only (refusals are
 * judged before the queue); StartHTTPRPC empties it before the loop runs.
 */
std::deque<std::chrono::steady_clock::time_point> dequeRefusalAnswerTimes;

/** Fills the credentials from -rpcuser/-rpcpassword, or from a new cookie. */
bool InitRPCAuthentication()
{
    // The password leaves the option tables here, once, and stays only in locked memory.
    const LockedString strPassword = TakeSecretArg("-rpcpassword");
    if (strPassword.empty()) {
        LogFormatted("No rpcpassword set - using random cookie authentication\n");
        if (!GenerateAuthCookie(&RPCCredentials())) {
            const std::string strMessage = TranslateText("Error: A fatal internal error occurred, see debug.log for details");
            if (uiSignals.MessageBoxRequest.empty())
                LogFormatted("%s\n", strMessage);
            else
                uiSignals.MessageBoxRequest(strMessage, "", STYLE_ERROR);
            return false;
        }
        return true;
    }
    const std::string strUser = GetArgString("-rpcuser", "");
    LockedString& strCredentials = RPCCredentials();
    strCredentials.assign(strUser.data(), strUser.size());
    strCredentials += ":";
    strCredentials += strPassword;
    return true;
}

/** The 401 of a refused login, on a timer of the loop: no thread waits for it. */
void AnswerRefusedLogin(HTTPRequest* req)
{
    std::deque<std::chrono::steady_clock::time_point>& dequeTimes = dequeRefusalAnswerTimes;
    if (dequeTimes.size() >= MAX_DELAYED_REFUSALS + MAX_WAITING_REFUSALS) {
        req->CloseUnanswered();
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    auto turn = now;
    if (dequeTimes.size() >= MAX_DELAYED_REFUSALS)
        turn = std::max(now, dequeTimes[dequeTimes.size() - MAX_DELAYED_REFUSALS]);
    const auto answer = turn + std::chrono::milliseconds(REFUSED_LOGIN_DELAY_MILLIS);
    dequeTimes.push_back(answer);
    // Whole milliseconds, rounded up: never before its time.
    const int64_t nDelayMillis = std::chrono::ceil<std::chrono::milliseconds>(answer - now).count();
    req->ReadBody(); // not needed while the answer waits
    // The timers fire in the order of their times, which is the order of the list.
    req->WriteReplyLater(HTTP_STATUS_UNAUTHORIZED, nDelayMillis, []() { dequeRefusalAnswerTimes.pop_front(); });
}

/** The loop thread's check of "/", before the request takes a place in the work queue: a
 *  flood of wrong credentials must leave the queue to the clients that have the right ones. */
bool AdmitJSONRPCRequest(HTTPRequest* req)
{
    if (req->GetRequestMethod() != HTTPRequest::POST) {
        req->WriteReply(HTTP_STATUS_BAD_METHOD, "JSONRPC server handles only POST requests");
        return false;
    }

    std::pair<bool, std::string> authHeader = req->GetHeader("authorization");
    if (!authHeader.first) {
        req->WriteReply(HTTP_STATUS_UNAUTHORIZED);
        return false;
    }
    const bool fAuthorized = CheckRPCAuthorization(authHeader.second);
    WipeMemory(&authHeader.second[0], authHeader.second.size());
    if (!fAuthorized) {
        LogFormatted("ThreadRPCServer incorrect password attempt from %s\n", req->GetPeer().ToString());
        AnswerRefusedLogin(req);
        return false;
    }
    return true;
}

void WriteJSONErrorReply(HTTPRequest* req, const UniValue& objError, const UniValue& id)
{
    int nStatus = HTTP_STATUS_INTERNAL_SERVER_ERROR;
    const int nCode = find_value(objError, "code").get_int();
    if (nCode == RPC_INVALID_REQUEST)
        nStatus = HTTP_STATUS_BAD_REQUEST;
    else if (nCode == RPC_METHOD_NOT_FOUND)
        nStatus = HTTP_STATUS_NOT_FOUND;

    const std::string strReply = WriteJSONRPCReply(NullUniValue, objError, id);
    req->WriteHeader("Content-Type", "application/json");
    req->WriteReply(nStatus, strReply);
}

} // namespace

bool CheckRPCAuthorization(const std::string& strAuth)
{
    const LockedString& strCredentials = RPCCredentials();
    if (strCredentials.empty())
        return false;
    if (strAuth.compare(0, 6, "Basic ") != 0)
        return false;

    size_t nBegin = 6;
    size_t nEnd = strAuth.size();
    while (nBegin < nEnd && std::isspace(static_cast<unsigned char>(strAuth[nBegin])))
        nBegin++;
    while (nEnd > nBegin && std::isspace(static_cast<unsigned char>(strAuth[nEnd - 1])))
        nEnd--;
    if (!IsStrictBase64(strAuth.data() + nBegin, nEnd - nBegin))
        return false;

    LockedString strBase64;
    strBase64.assign(strAuth.data() + nBegin, nEnd - nBegin);
    const LockedString strUserPass = LockedBase64Decode(strBase64);
    return TimingResistantEqual(strUserPass, strCredentials);
}

bool HandleJSONRPCRequest(HTTPRequest* req, const std::string&)
{
    JSONRequest jreq;
    UniValue valRequest;
    std::string strBody = req->ReadBody();
    // The request may carry pass phrases and private keys: none of it stays in freed memory.
    struct WipeRequest {
        std::string& strBody;
        UniValue& valRequest;
        JSONRequest& jreq;
        ~WipeRequest()
        {
            WipeMemory(&strBody[0], strBody.size());
            WipeJSONValue(valRequest);
            WipeJSONValue(jreq.params);
        }
    } wipeRequest{strBody, valRequest, jreq};
    try {
        if (!ReadJSON(strBody, valRequest))
            throw JSONRPCError(RPC_PARSE_ERROR, "Parse error");

        const CRPCTable& table = GetRPCTable();
        std::string strReply;
        if (valRequest.isObject()) {
            jreq.parse(valRequest);
            const UniValue result = table.RunCommand(jreq.method, jreq.params);
            strReply = WriteJSONRPCReply(result, NullUniValue, jreq.id);
        } else if (valRequest.isArray()) {
            // Every element's failure is inside its own reply.
            strReply = RunJSONRPCBatch(valRequest.get_array(), table);
        } else {
            throw JSONRPCError(RPC_PARSE_ERROR, "Top-level object parse error");
        }

        req->WriteHeader("Content-Type", "application/json");
        req->WriteReply(HTTP_STATUS_OK, strReply);
    } catch (const UniValue& objError) {
        WriteJSONErrorReply(req, objError, jreq.id);
        return false;
    } catch (const std::exception& e) {
        WriteJSONErrorReply(req, JSONRPCError(RPC_PARSE_ERROR, e.what()), jreq.id);
        return false;
    }
    return true;
}

bool StartHTTPRPC()
{
    LogIfCategory("rpc", "Starting HTTP RPC server\n");
    if (!InitRPCAuthentication())
        return false;

    RegisterHTTPHandler("/", true, HandleJSONRPCRequest, AdmitJSONRPCRequest);

    assert(EventBase());
    dequeRefusalAnswerTimes.clear();
    httpRPCTimerInterface.reset(new HTTPRPCTimerInterface(EventBase()));
    SetRPCTimerFactory(httpRPCTimerInterface.get());
    return true;
}

void InterruptHTTPRPC()
{
    LogIfCategory("rpc", "Interrupting HTTP RPC server\n");
}

void StopHTTPRPC()
{
    LogIfCategory("rpc", "Stopping HTTP RPC server\n");
    UnregisterHTTPHandler("/", true);
    if (httpRPCTimerInterface) {
        ClearRPCTimerFactory(httpRPCTimerInterface.get());
        httpRPCTimerInterface.reset();
    }
}
