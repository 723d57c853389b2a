#include "httprpc.h"

#include "httpserver.h"
#include "rpc/server.h"
#include "rpc/timer.h"
#include "utilstrencodings.h"

#include "test/httptestserver.h"
#include "test/rpccalls.h"
#include "test/util/outputcapture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

std::string Basic(const std::string& strUserPass)
{
    return "Basic " + BytesToBase64(strUserPass);
}

UniValue Echo(const UniValue& params, bool fHelp)
{
    if (fHelp)
        throw std::runtime_error("echo ( args )\n\nReturns its arguments.");
    return params;
}

// The RPC layer's help and stop rows: the tests' requests run from this table.
const CRPCCommand helpAndStopRows[] = {
    {"control", "help", &help, true, true, false},
    {"control", "stop", &stop, true, true, false},
};

class HTTPRPCTest : public HTTPServerTest
{
protected:
    const CRPCTable table{helpAndStopRows, 2};
    ScopedRPCTable installed{table};

    bool StartRPCServer(std::vector<std::string> vArgs)
    {
        if (!InitServer(vArgs) || !StartRPC() || !StartHTTPRPC())
            return false;
        return StartHTTPServer();
    }

    void TearDown() override
    {
        InterruptHTTPServer();
        InterruptHTTPRPC();
        InterruptRPC();
        StopHTTPRPC();
        StopRPC();
        HTTPServerTest::TearDown();
    }

    HTTPTestClient::Reply RPC(const std::string& strBody, const std::string& strAuth)
    {
        return Call("POST", "/", strBody, "Authorization: " + strAuth + "\r\n");
    }
};

TEST_F(HTTPRPCTest, AuthorizationHeaderChecks)
{
    ASSERT_TRUE(StartRPCServer({"-rpcuser=u", "-rpcpassword=p"}));
    const std::string strGood = BytesToBase64(std::string("u:p"));
    struct Case {
        std::string strHeader;
        bool fAccepted;
    } cases[] = {
        {"Basic " + strGood, true},
        {"Basic   " + strGood + " \t", true},
        {"basic " + strGood, false},
        {"BASIC " + strGood, false},
        {"Basic" + strGood, false},
        {"Bearer " + strGood, false},
        {Basic("u:p "), false},
        {Basic("u:"), false},
        {Basic(":p"), false},
        {Basic("u:pp"), false},
        {Basic("u:p\n"), false},
        // A cyclic repeat: its length differs from the credentials' by a multiple of 256.
        {Basic([]() { std::string s; for (int i = 0; i < 257; i++) s += "u:p"; return s; }()), false},
        // Not base64, or not only base64: refused instead of decoded up to the bad part.
        {"Basic " + strGood + "!", false},
        {"Basic " + strGood.substr(0, 3), false},
        {"Basic " + strGood + "====", false},
        {"Basic dTpw=A==", false},
        {"Basic dTpx", false}, // "u:q"
        {"Basic dTpwAA==", false},
        {"Basic ", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckRPCAuthorization(c.strHeader), c.fAccepted) << c.strHeader;
    // The decoded credentials must leave no bits unused.
    EXPECT_FALSE(CheckRPCAuthorization("Basic dTpw" + std::string("YR==")));
}

TEST_F(HTTPRPCTest, PasswordLeavesTheOptionTables)
{
    ASSERT_TRUE(StartRPCServer({"-rpcpassword=s3cret-value"}));
    EXPECT_FALSE(IsArgSet("-rpcpassword"));
    EXPECT_TRUE(GetArgValueList("-rpcpassword").empty());
    // Without -rpcuser the user is empty.
    EXPECT_TRUE(CheckRPCAuthorization(Basic(":s3cret-value")));
    EXPECT_EQ(RPC("{\"method\":\"help\",\"params\":[\"stop\"],\"id\":1}", Basic(":s3cret-value")).strBody,
              "{\"result\":\"stop\\n\\nStop ZELQuent server.\",\"error\":null,\"id\":1}\n");
}

TEST_F(HTTPRPCTest, StatusOfEachOutcome)
{
    ASSERT_TRUE(StartRPCServer({"-rpcpassword=pw"}));
    const std::string strAuth = Basic(":pw");
    struct Case {
        std::string strBody;
        int nStatus;
        std::string strReply;
    } cases[] = {
        {"{\"method\":\"help\",\"params\":[\"stop\"],\"id\":[1]}", 200,
         "{\"result\":\"stop\\n\\nStop ZELQuent server.\",\"error\":null,\"id\":[1]}\n"},
        {"not json", 500, "{\"result\":null,\"error\":{\"code\":-32700,\"message\":\"Parse error\"},\"id\":null}\n"},
        {"", 500, "{\"result\":null,\"error\":{\"code\":-32700,\"message\":\"Parse error\"},\"id\":null}\n"},
        {"\"text\"", 500,
         "{\"result\":null,\"error\":{\"code\":-32700,\"message\":\"Top-level object parse error\"},\"id\":null}\n"},
        {"{\"id\":\"x\"}", 400, "{\"result\":null,\"error\":{\"code\":-32600,\"message\":\"Missing method\"},\"id\":\"x\"}\n"},
        {"{\"method\":\"nosuch\",\"id\":2}", 404,
         "{\"result\":null,\"error\":{\"code\":-32601,\"message\":\"Method not found\"},\"id\":2}\n"},
        {"{\"method\":\"help\",\"params\":[5],\"id\":3}", 500,
         "{\"result\":null,\"error\":{\"code\":-1,\"message\":\"JSON value is not a string as expected\"},\"id\":3}\n"},
        {"[{\"method\":\"nosuch\",\"id\":2}]", 200,
         "[{\"result\":null,\"error\":{\"code\":-32601,\"message\":\"Method not found\"},\"id\":2}]\n"},
        // Nesting deeper than the reader allows, in the body and in the id.
        {std::string(600, '[') + std::string(600, ']'), 500,
         "{\"result\":null,\"error\":{\"code\":-32700,\"message\":\"Parse error\"},\"id\":null}\n"},
        {"{\"method\":\"help\",\"id\":" + std::string(600, '[') + std::string(600, ']') + "}", 500,
         "{\"result\":null,\"error\":{\"code\":-32700,\"message\":\"Parse error\"},\"id\":null}\n"},
    };
    for (const Case& c : cases) {
        const HTTPTestClient::Reply reply = RPC(c.strBody, strAuth);
        EXPECT_EQ(reply.nStatus, c.nStatus) << c.strBody.substr(0, 40);
        EXPECT_EQ(reply.strBody, c.strReply) << c.strBody.substr(0, 40);
        EXPECT_EQ(reply.mapHeaders.at("content-type"), "application/json");
    }

    // The method test comes before the credentials.
    const HTTPTestClient::Reply reply = Call("GET", "/");
    EXPECT_EQ(reply.nStatus, 405);
    EXPECT_EQ(reply.strBody, "JSONRPC server handles only POST requests");
}

TEST_F(HTTPRPCTest, RequestsRunFromTheInstalledTable)
{
    ASSERT_TRUE(StartRPCServer({"-rpcpassword=pw"}));
    const std::string strAuth = Basic(":pw");
    const CRPCCommand echoRow[] = {{"test", "echo", &Echo, true, false, false}};
    const CRPCTable echoTable(echoRow, 1);
    SetRPCTable(&echoTable);
    HTTPTestClient::Reply reply = RPC("{\"method\":\"echo\",\"params\":[7],\"id\":1}", strAuth);
    EXPECT_EQ(reply.nStatus, 200);
    EXPECT_EQ(reply.strBody, "{\"result\":[7],\"error\":null,\"id\":1}\n");
    reply = RPC("[{\"method\":\"echo\",\"params\":[8],\"id\":2},{\"method\":\"help\",\"id\":3}]", strAuth);
    EXPECT_EQ(reply.nStatus, 200);
    EXPECT_EQ(reply.strBody, "[{\"result\":[8],\"error\":null,\"id\":2},"
                             "{\"result\":null,\"error\":{\"code\":-32601,\"message\":\"Method not found\"},\"id\":3}]\n");

    // With no table installed every method is unknown.
    SetRPCTable(nullptr);
    reply = RPC("{\"method\":\"help\",\"id\":4}", strAuth);
    EXPECT_EQ(reply.nStatus, 404);
    EXPECT_EQ(reply.strBody, "{\"result\":null,\"error\":{\"code\":-32601,\"message\":\"Method not found\"},\"id\":4}\n");
}

TEST_F(HTTPRPCTest, RefusedLoginsHoldNoWorker)
{
    // One worker only: a refusal that slept on it would hold every other client.
    ASSERT_TRUE(StartRPCServer({"-rpcpassword=pw", "-rpcthreads=1", "-rpcworkqueue=256"}));
    const std::string strHelp = HTTPTestClient::Request("POST", "/", "{\"method\":\"help\"}",
                                                        "Authorization: " + Basic(":pw") + "\r\n");
    const std::string strWrong = HTTPTestClient::Request("POST", "/", "{\"method\":\"help\"}",
                                                         "Authorization: " + Basic(":wrong") + "\r\n");

    // More refusals than may wait at once: 32 are in their delay, 32 wait for a turn and
    // the excess connections are closed unanswered.
    const int nClients = 70;
    std::vector<std::unique_ptr<HTTPTestClient>> vWrong;
    const auto start = std::chrono::steady_clock::now();
    std::string strLog = CaptureLog([&]() {
        for (int i = 0; i < nClients; i++) {
            vWrong.emplace_back(new HTTPTestClient(nPort));
            ASSERT_TRUE(vWrong.back()->SendRaw(strWrong));
        }
        // A valid client is answered meanwhile, without waiting behind the refusals.
        HTTPTestClient good(nPort);
        HTTPTestClient::Reply reply;
        ASSERT_TRUE(good.SendRaw(strHelp));
        ASSERT_TRUE(good.ReadReply(reply));
        EXPECT_EQ(reply.nStatus, 200);
        // Refusals sleeping on the one worker would hold it 250 ms each, so the valid client,
        // sent after 64 of them, would wait 16 s; the bound leaves room for a busy machine.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2000));

        int nRefused = 0;
        int nClosed = 0;
        for (const auto& client : vWrong) {
            if (client->ReadReply(reply)) {
                EXPECT_EQ(reply.nStatus, 401);
                EXPECT_EQ(reply.strBody, "");
                EXPECT_EQ(reply.mapHeaders.count("www-authenticate"), 0u);
                EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(250));
                nRefused++;
            } else {
                nClosed++;
            }
        }
        EXPECT_EQ(nRefused, 64);
        EXPECT_EQ(nClosed, nClients - 64);
        // The second 32 had their turn once the first were answered.
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
    });
    EXPECT_NE(strLog.find("ThreadRPCServer incorrect password attempt from 127.0.0.1:"), std::string::npos);

    // The waiting refusals are counted down again once sent.
    HTTPTestClient again(nPort);
    HTTPTestClient::Reply reply;
    ASSERT_TRUE(again.SendRaw(strWrong));
    ASSERT_TRUE(again.ReadReply(reply));
    EXPECT_EQ(reply.nStatus, 401);
}

TEST_F(HTTPRPCTest, AtTheBoundAConnectionWaitingForItsRefusalGivesWay)
{
    ASSERT_TRUE(StartRPCServer({"-rpcpassword=pw", "-rpcmaxconnections=2"}));
    const std::string strWrong = HTTPTestClient::Request("POST", "/", "{\"method\":\"help\"}",
                                                         "Authorization: " + Basic(":wrong") + "\r\n");
    HTTPTestClient first(nPort), second(nPort);
    ASSERT_TRUE(first.SendRaw(strWrong));
    ASSERT_TRUE(second.SendRaw(strWrong));
    // Both places are held by refusals in their delay; a client with the right credentials
    // takes one of them.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const HTTPTestClient::Reply reply = Call("POST", "/", "{\"method\":\"help\",\"id\":1}",
                                             "Authorization: " + Basic(":pw") + "\r\n");
    EXPECT_EQ(reply.nStatus, 200);
    int nRefused = 0;
    for (HTTPTestClient* client : {&first, &second}) {
        HTTPTestClient::Reply refusal;
        if (client->ReadReply(refusal)) {
            EXPECT_EQ(refusal.nStatus, 401);
            nRefused++;
        }
    }
    EXPECT_EQ(nRefused, 1);
}

// The command that holds the one worker until the test lets it go.
std::promise<void>* pBusyStarted = nullptr;
std::shared_future<void> futureBusyRelease;
UniValue Busy(const UniValue&, bool fHelp)
{
    if (fHelp)
        throw std::runtime_error("busy\n\nWaits.");
    pBusyStarted->set_value();
    futureBusyRelease.wait();
    return NullUniValue;
}

TEST_F(HTTPRPCTest, RequestsWithoutTheRightCredentialsNeverTakeAPlaceInTheQueue)
{
    ASSERT_TRUE(StartRPCServer({"-rpcpassword=pw", "-rpcthreads=1", "-rpcworkqueue=1"}));
    // Static: the worker may still read them while a failed case unwinds.
    static const CRPCCommand rows[] = {{"test", "busy", &Busy, true, false, false},
                                       {"control", "help", &help, true, true, false}};
    static const CRPCTable busyTable(rows, 2);
    SetRPCTable(&busyTable);
    std::promise<void> promiseStarted;
    std::promise<void> promiseRelease;
    pBusyStarted = &promiseStarted;
    futureBusyRelease = promiseRelease.get_future().share();
    // Also when a check fails: the server stops only once the worker is free.
    struct Release {
        std::promise<void>& promise;
        bool fDone = false;
        void operator()()
        {
            if (!fDone)
                promise.set_value();
            fDone = true;
        }
        ~Release() { (*this)(); }
    } release{promiseRelease};
    const std::string strGood = "Authorization: " + Basic(":pw") + "\r\n";

    // The worker runs "busy" and the queue's one place holds "help".
    HTTPTestClient busy(nPort);
    ASSERT_TRUE(busy.SendRaw(HTTPTestClient::Request("POST", "/", "{\"method\":\"busy\",\"id\":1}", strGood)));
    ASSERT_EQ(promiseStarted.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    HTTPTestClient queued(nPort);
    ASSERT_TRUE(queued.SendRaw(HTTPTestClient::Request("POST", "/", "{\"method\":\"help\",\"id\":2}", strGood)));
    // The loop queues it as soon as it has read it.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    HTTPTestClient::Reply reply = Call("POST", "/", "{\"method\":\"help\"}", strGood);
    ASSERT_EQ(reply.nStatus, 500);
    EXPECT_EQ(reply.strBody, "Work queue depth exceeded");

    // Answered as if the queue had room.
    EXPECT_EQ(Call("POST", "/", "{\"method\":\"help\"}", "Authorization: " + Basic(":wrong") + "\r\n").nStatus, 401);
    EXPECT_EQ(Call("POST", "/", "{\"method\":\"help\"}").nStatus, 401);
    EXPECT_EQ(Call("GET", "/").nStatus, 405);

    release();
    ASSERT_TRUE(busy.ReadReply(reply));
    EXPECT_EQ(reply.nStatus, 200);
    ASSERT_TRUE(queued.ReadReply(reply));
    EXPECT_EQ(reply.nStatus, 200);
}

TEST_F(HTTPRPCTest, TimersRunOnTheLoopUntilTheHandlerStops)
{
    ASSERT_TRUE(StartRPCServer({"-rpcpassword=pw"}));
    std::promise<std::thread::id> promiseRan;
    RPCRunLater("soon", [&promiseRan]() { promiseRan.set_value(std::this_thread::get_id()); }, 0);
    std::future<std::thread::id> futureRan = promiseRan.get_future();
    ASSERT_EQ(futureRan.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_NE(futureRan.get(), std::this_thread::get_id());

    StopHTTPRPC();
    EXPECT_EQ(Call("POST", "/", "{}", "Authorization: " + Basic(":pw") + "\r\n").nStatus, 404);
    try {
        RPCRunLater("late", []() {}, 1);
        ADD_FAILURE() << "a timer without a factory";
    } catch (const UniValue& objError) {
        EXPECT_EQ(objError.write(), "{\"code\":-32603,\"message\":\"No timer handler registered for RPC\"}");
    }
}

TEST_F(HTTPRPCTest, NoHeaderIsRefusedAtOnceAndQuietly)
{
    ASSERT_TRUE(StartRPCServer({"-rpcpassword=pw"}));
    const auto start = std::chrono::steady_clock::now();
    HTTPTestClient::Reply reply;
    const std::string strLog = CaptureLog([&]() { reply = Call("POST", "/", "{\"method\":\"help\"}"); });
    EXPECT_EQ(reply.nStatus, 401);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
    EXPECT_EQ(strLog.find("incorrect password"), std::string::npos);
}

} // namespace
