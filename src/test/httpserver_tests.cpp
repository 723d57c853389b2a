/*
 * Drives the HTTP server of this process over loopback sockets and checks dispatch, error replies,
 * the bounds on queued work and connections, and shutdown. A test that serves requests sets
 * options with InitServer, registers handlers, calls StartHTTPServer and then talks to nPort
 * through blocking clients. Where a worker has to be busy, its handler waits on a Gate:
 * WaitEntered tells the test that the worker is inside, Open lets it finish. The fixture's
 * teardown interrupts and stops the server again, so both calls have to bear being repeated after
 * a test that made them itself.
 */
#include "httpserver.h"

#include "httprequest.h"
#include "sync.h"

#include "test/httptestserver.h"
#include "test/util/outputcapture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <stdexcept>
#include <thread>

namespace {

// Handlers block here until the test opens the gate.
class Gate
{
public:
    // Counts the caller before it waits, so WaitEntered also sees handlers that are still blocked.
    // Nothing closes the gate again: after Open, later callers pass straight through.
    void Enter()
    {
        WAIT_LOCK(mutex, lock);
        nEntered++;
        cond.notify_all();
        // Waiting releases the mutex, so further handlers can enter and Open can take it. The
        // predicate covers spurious wake-ups and a gate that is already open.
        cond.wait(lock, [this]() { return fOpen; });
    }
    // False if fewer than n calls have come in after 10 seconds, so a stuck server fails the test
    // instead of hanging it. nEntered never goes down: n counts all entries so far, not the
    // handlers waiting now.
    bool WaitEntered(int n)
    {
        WAIT_LOCK(mutex, lock);
        return cond.wait_for(lock, std::chrono::seconds(10), [this, n]() { return nEntered >= n; });
    }
    void Open()
    {
        LOCK(mutex);
        fOpen = true;
        cond.notify_all();
    }
    /** A handler that waits here, then answers "done". */
    HTTPRequestHandler Handler()
    {
        // The lambda holds a bare pointer to this Gate, which must therefore outlive every call of
        // the handler.
        return [this](HTTPRequest* req, const std::string&) {
            Enter();
            req->WriteReply(HTTP_STATUS_OK, "done");
            return true;
        };
    }

private:
    CMutex mutex;
    // A plain std::condition_variable accepts only std::unique_lock<std::mutex>; this one waits on
    // whatever lock type WAIT_LOCK declares.
    std::condition_variable_any cond;
    int nEntered = 0;
    bool fOpen = false;
};

// Echoes what the dispatcher passes on, which is the rest of the URI after the matched prefix,
// query string included.
bool ReplyWithPath(HTTPRequest* req, const std::string& strPath)
{
    req->WriteReply(HTTP_STATUS_OK, "path=" + strPath);
    return true;
}

TEST_F(HTTPServerTest, DispatchByExactOrPrefixMatch)
{
    ASSERT_TRUE(InitServer({}));
    Register("/", true, ReplyWithPath);
    Register("/rest/tx/", false, ReplyWithPath);
    // Two entries share prefix and flag on purpose: the earlier one must win, and the later one
    // must be kept, not replace it or be dropped.
    Register("/a/", false, [](HTTPRequest* req, const std::string&) {
        req->WriteReply(HTTP_STATUS_OK, "first");
        return true;
    });
    Register("/a/", false, [](HTTPRequest* req, const std::string&) {
        req->WriteReply(HTTP_STATUS_OK, "second");
        return true;
    });
    ASSERT_TRUE(StartHTTPServer());

    // "/x" gives 404 because "/" is registered as an exact match, and "/rest/tx" because it lacks
    // the final slash of the prefix "/rest/tx/".
    struct Case {
        std::string strMethod;
        std::string strURI;
        int nStatus;
        std::string strBody;
    } cases[] = {
        {"GET", "/", 200, "path="},
        {"POST", "/", 200, "path="},
        {"PUT", "/", 200, "path="},
        {"GET", "/x", 404, ""},
        {"GET", "/rest/tx/abc.json?x=1", 200, "path=abc.json?x=1"},
        {"GET", "/rest/tx", 404, ""},
        {"GET", "/a/b", 200, "first"},
        {"DELETE", "/", 405, ""},
        {"OPTIONS", "/", 405, ""},
        {"PATCH", "/x", 405, ""}, // the method is refused before any handler lookup
    };
    for (const Case& c : cases) {
        const HTTPTestClient::Reply reply = Call(c.strMethod, c.strURI);
        EXPECT_EQ(reply.nStatus, c.nStatus) << c.strMethod << " " << c.strURI;
        EXPECT_EQ(reply.strBody, c.strBody) << c.strMethod << " " << c.strURI;
    }

    // Unregistering removes only the first entry of the prefix and flag.
    UnregisterHTTPHandler("/a/", false);
    EXPECT_EQ(Call("GET", "/a/b").strBody, "second");
}

TEST_F(HTTPServerTest, HandlerFailuresAreAnswered)
{
    ASSERT_TRUE(InitServer({}));
    Register("/silent", true, [](HTTPRequest*, const std::string&) { return true; });
    Register("/throw", true, [](HTTPRequest*, const std::string&) -> bool { throw std::runtime_error("boom"); });
    // An int is not a std::exception, so this passes only if the server also catches exceptions of
    // any other type.
    Register("/int", true, [](HTTPRequest*, const std::string&) -> bool { throw 5; });
    Register("/ok", true, ReplyWithPath);
    ASSERT_TRUE(StartHTTPServer());

    HTTPTestClient client(nPort);
    HTTPTestClient::Reply reply;
    // A failed ASSERT in here leaves only the lambda, not the test; the checks below would then
    // see status 0 or an incomplete reply.
    std::string strLog = CaptureLog([&]() {
        ASSERT_TRUE(client.SendRaw(HTTPTestClient::Request("GET", "/silent", "")));
        ASSERT_TRUE(client.ReadReply(reply));
    });
    EXPECT_EQ(reply.nStatus, 500);
    EXPECT_EQ(reply.strBody, "Unhandled request");
    EXPECT_NE(strLog.find("~HTTPRequest: Unhandled request\n"), std::string::npos) << strLog;

    // Exceptions reach neither the worker's loop nor the process; the same connection goes on.
    for (const char* pszURI : {"/throw", "/int"}) {
        ASSERT_TRUE(client.SendRaw(HTTPTestClient::Request("GET", pszURI, "")));
        ASSERT_TRUE(client.ReadReply(reply));
        EXPECT_EQ(reply.nStatus, 500) << pszURI;
        EXPECT_EQ(reply.mapHeaders["content-type"], "application/json");
        // The code -32603 is JSON-RPC's internal error. The exception's own text, "boom", does not
        // reach the client.
        EXPECT_EQ(reply.strBody, "{\"result\":null,\"error\":{\"code\":-32603,\"message\":\"Internal error\"},\"id\":null}\n");
    }
    ASSERT_TRUE(client.SendRaw(HTTPTestClient::Request("GET", "/ok", "")));
    ASSERT_TRUE(client.ReadReply(reply));
    EXPECT_EQ(reply.nStatus, 200);
}

TEST_F(HTTPServerTest, FullQueueAnswersAtOnce)
{
    // Both values below 1 count as 1.
    ASSERT_TRUE(InitServer({"-rpcthreads=-5", "-rpcworkqueue=0"}));
    // With one worker and one queue place, the first request occupies the worker, the second fills
    // the queue and the third must be refused while both still wait.
    Gate gate;
    Register("/", true, gate.Handler());
    ASSERT_TRUE(StartHTTPServer());

    HTTPTestClient running(nPort), pending(nPort), refused(nPort);
    ASSERT_TRUE(running.SendRaw(HTTPTestClient::Request("POST", "/", "1")));
    // Until the worker has taken the first request, that request may still fill the only queue
    // place, and the second would be refused in place of the third.
    ASSERT_TRUE(gate.WaitEntered(1));
    ASSERT_TRUE(pending.SendRaw(HTTPTestClient::Request("POST", "/", "2")));
    // Nothing visible tells when the second request is queued, so the server gets 200 ms to read
    // it before the third is sent.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_TRUE(refused.SendRaw(HTTPTestClient::Request("POST", "/", "3")));
    HTTPTestClient::Reply reply;
    ASSERT_TRUE(refused.ReadReply(reply));
    EXPECT_EQ(reply.nStatus, 500);
    EXPECT_EQ(reply.strBody, "Work queue depth exceeded");

    gate.Open();
    ASSERT_TRUE(running.ReadReply(reply));
    EXPECT_EQ(reply.strBody, "done");
    ASSERT_TRUE(pending.ReadReply(reply));
    EXPECT_EQ(reply.strBody, "done");
}

TEST_F(HTTPServerTest, InterruptRefusesAndStopAnswersPending)
{
    ASSERT_TRUE(InitServer({"-rpcthreads=1", "-rpcworkqueue=4"}));
    Gate gate;
    Register("/", true, [&gate](HTTPRequest* req, const std::string& strPath) {
        gate.Enter();
        req->WriteReply(HTTP_STATUS_OK, "done" + strPath);
        return true;
    });
    Register("/quick", true, ReplyWithPath);
    ASSERT_TRUE(StartHTTPServer());

    HTTPTestClient keepAlive(nPort), running(nPort), pending(nPort);
    HTTPTestClient::Reply reply;
    // One full exchange before the interrupt makes sure that the server has accepted this
    // connection and keeps it alive.
    ASSERT_TRUE(keepAlive.SendRaw(HTTPTestClient::Request("GET", "/quick", "")));
    ASSERT_TRUE(keepAlive.ReadReply(reply));
    ASSERT_TRUE(running.SendRaw(HTTPTestClient::Request("POST", "/", "")));
    ASSERT_TRUE(gate.WaitEntered(1));
    ASSERT_TRUE(pending.SendRaw(HTTPTestClient::Request("POST", "/", "")));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));

    InterruptHTTPServer();
    // An open connection is answered 503; no new connection is accepted.
    ASSERT_TRUE(keepAlive.SendRaw(HTTPTestClient::Request("GET", "/quick", "")));
    ASSERT_TRUE(keepAlive.ReadReply(reply));
    EXPECT_EQ(reply.nStatus, 503);
    // The kernel completes connections to a listening socket even before the server accepts them,
    // so a failed connect shows that the socket no longer listens.
    HTTPTestClient late(nPort);
    EXPECT_FALSE(late.Connected());

    // The running item still completes; the pending one is answered 500 at stop.
    gate.Open();
    ASSERT_TRUE(running.ReadReply(reply));
    EXPECT_EQ(reply.nStatus, 200);
    // Stopping runs on its own thread so that the test can read the pending reply while the stop
    // is under way.
    std::thread stopper([]() { StopHTTPServer(); });
    ASSERT_TRUE(pending.ReadReply(reply));
    stopper.join();
    EXPECT_EQ(reply.nStatus, 500);
    EXPECT_EQ(reply.strBody, "Unhandled request");
}

TEST_F(HTTPServerTest, AtTheBoundAWaitingConnectionGivesWay)
{
    ASSERT_TRUE(InitServer({"-rpcmaxconnections=2"}));
    Register("/", true, ReplyWithPath);
    ASSERT_TRUE(StartHTTPServer());

    // The bound held by a connection that sends nothing and one with half a request: a
    // client with a whole request is answered all the same, and one of them is closed.
    HTTPTestClient idle(nPort), halfOpen(nPort);
    // The blank line that ends the headers is missing, so the server cannot take this for a whole
    // request.
    ASSERT_TRUE(halfOpen.SendRaw("POST / HTTP/1.1\r\nHost: 127.0.0.1\r\n"));
    // Each round opens a new connection, so a place has to be found under the bound of 2 every
    // time.
    for (int i = 0; i < 5; i++) {
        HTTPTestClient::Reply reply = Call("GET", "/");
        EXPECT_EQ(reply.nStatus, 200) << i;
    }
    // Either connection may be the one that gave way. The second is looked at only if the first is
    // still open after 5 seconds.
    EXPECT_TRUE(idle.ClosedWithoutReply(5000) || halfOpen.ClosedWithoutReply(5000));
}

TEST_F(HTTPServerTest, ConnectionsBeyondTheBoundOfBusyOnesAreClosedUnanswered)
{
    // Two workers are needed to have both requests inside the handler at once; with one,
    // WaitEntered(2) would time out.
    ASSERT_TRUE(InitServer({"-rpcmaxconnections=2", "-rpcthreads=2"}));
    Gate gate;
    Register("/", true, gate.Handler());
    ASSERT_TRUE(StartHTTPServer());

    HTTPTestClient::Reply reply;
    std::unique_ptr<HTTPTestClient> first(new HTTPTestClient(nPort)), second(new HTTPTestClient(nPort));
    for (HTTPTestClient* client : {first.get(), second.get()})
        ASSERT_TRUE(client->SendRaw(HTTPTestClient::Request("GET", "/", "")));
    ASSERT_TRUE(gate.WaitEntered(2));
    // Both have a request in progress: every further connection is closed unanswered.
    for (int i = 0; i < 20; i++) {
        HTTPTestClient third(nPort);
        // The result is ignored because the server may already have closed the connection, which
        // can make the send fail.
        third.SendRaw(HTTPTestClient::Request("GET", "/", ""));
        EXPECT_FALSE(third.ReadReply(reply, 5000)) << i;
    }
    // Once their replies are sent (the connections kept alive), connections are answered again.
    gate.Open();
    for (HTTPTestClient* client : {first.get(), second.get()})
        ASSERT_TRUE(client->ReadReply(reply));
    bool fAnswered = false;
    // A client can hold its reply before the server counts the connection as idle again, so a
    // refused attempt is repeated after 100 ms, up to 100 times.
    for (int nTry = 0; nTry < 100 && !fAnswered; nTry++) {
        HTTPTestClient next(nPort);
        fAnswered = next.SendRaw(HTTPTestClient::Request("GET", "/", "")) && next.ReadReply(reply, 5000);
        if (!fAnswered)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(fAnswered);
}

TEST_F(HTTPServerTest, StopClosesIdleKeepAliveConnectionsAtOnce)
{
    ASSERT_TRUE(InitServer({}));
    Register("/", true, ReplyWithPath);
    ASSERT_TRUE(StartHTTPServer());
    // Covers both kinds of idle connection: one that has completed a request and one that has
    // never sent a byte.
    HTTPTestClient keepAlive(nPort), silent(nPort);
    HTTPTestClient::Reply reply;
    ASSERT_TRUE(keepAlive.SendRaw(HTTPTestClient::Request("GET", "/", "")));
    ASSERT_TRUE(keepAlive.ReadReply(reply));

    // Else the loop waits for the server's time-out and is broken after its allotted time.
    const std::string strLog = CaptureLog([]() {
        InterruptHTTPServer();
        StopHTTPServer();
    });
    EXPECT_EQ(strLog.find("did not exit within allotted time"), std::string::npos) << strLog;
    EXPECT_TRUE(keepAlive.ClosedWithoutReply(1000));
    EXPECT_TRUE(silent.ClosedWithoutReply(1000));
}

TEST_F(HTTPServerTest, StopWithoutStart)
{
    ASSERT_TRUE(InitServer({}));
    const auto start = std::chrono::steady_clock::now();
    StopHTTPServer();
    // No loop was started here, so the stop must not sit out a wait for one to finish; the event
    // base must still be released.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(EventBase(), nullptr);
}

TEST_F(HTTPServerTest, RefusedOptions)
{
    // An IPv4 prefix has at most 32 bits, so /33 is out of range; "localhost" is a name, not an
    // address; -rpcssl is refused for being given at all.
    for (const std::vector<std::string>& vArgs :
         {std::vector<std::string>{"-rpcallowip=1.2.3.4/33"}, std::vector<std::string>{"-rpcallowip=localhost"},
          std::vector<std::string>{"-rpcssl"}}) {
        const std::string strLog = CaptureLog([&]() { EXPECT_FALSE(InitServer(vArgs)) << vArgs[0]; });
        EXPECT_EQ(EventBase(), nullptr);
        if (vArgs[0] == "-rpcssl")
            EXPECT_NE(strLog.find("SSL mode for RPC (-rpcssl) is no longer supported."), std::string::npos);
        else
            EXPECT_NE(strLog.find("Invalid -rpcallowip subnet: " + vArgs[0].substr(12) +
                                  ". Valid are a single IP"),
                      std::string::npos)
                << strLog;
    }

    // An allow entry that matches every address is warned about; binding everything too.
    const std::string strLog = CaptureLog([&]() {
        // A /0 subnet compares no bits and so matches every IPv4 address. It is accepted:
        // InitServer succeeds and only the log warns.
        EXPECT_TRUE(InitServer({"-rpcallowip=0.0.0.0/0", "-rpcbind=127.0.0.1"}));
    });
    EXPECT_NE(strLog.find("WARNING: -rpcallowip=0.0.0.0/0 admits every address"), std::string::npos) << strLog;
}

} // namespace
