/*
 * Pins the JSON-RPC request parser and reply writer to exact texts. A request goes from text
 * through ParseJSON into JSONRequest::parse; a refusal is thrown as a UniValue and caught by
 * ParseError, while the request object stays with the caller, so fields filled in before the throw
 * can still be checked. Replies are compared as whole strings, which makes member order and the
 * closing newline part of what is tested. The last test changes process-wide options and log
 * categories and empties them again.
 */
#include "rpc/protocol.h"

#include "logging.h"
#include "logsetup.h"

#include "test/util/outputcapture.h"
#include "test/util/options.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace {

// A text that does not parse marks the test as failed but does not stop it; the caller goes on
// with whatever v holds.
UniValue ParseJSON(const std::string& str)
{
    UniValue v;
    EXPECT_TRUE(v.read(str)) << str;
    return v;
}

// Runs parse on the text and returns the error object it throws (null when none).
UniValue ParseError(const std::string& strRequest, JSONRequest& jreq)
{
    try {
        jreq.parse(ParseJSON(strRequest));
    } catch (const UniValue& objError) {
        return objError;
    }
    return NullUniValue;
}

TEST(RPCProtocol, ExactReplyBytes)
{
    EXPECT_EQ(WriteJSONRPCReply(UniValue(1), NullUniValue, UniValue(1)), "{\"result\":1,\"error\":null,\"id\":1}\n");
    // An error reply carries a null result even when a result was passed.
    EXPECT_EQ(WriteJSONRPCReply(UniValue("ignored"), JSONRPCError(-5, "Block not found"), UniValue("a")),
              "{\"result\":null,\"error\":{\"code\":-5,\"message\":\"Block not found\"},\"id\":\"a\"}\n");
    EXPECT_EQ(JSONRPCError(-32601, "Method not found").write(), "{\"code\":-32601,\"message\":\"Method not found\"}");
}

TEST(RPCProtocol, IdsOfEveryTypeAreEchoed)
{
    for (const char* strId : {"null", "7", "-1.5e3", "\"x\"", "true", "{\"a\":[1,{}]}", "[1,\"b\",null]"}) {
        JSONRequest jreq;
        jreq.parse(ParseJSON(std::string("{\"method\":\"help\",\"id\":") + strId + "}"));
        // The expected id is parsed and written again, so -1.5e3 is compared in the form the JSON
        // library gives it.
        EXPECT_EQ(jreq.id.write(), ParseJSON(strId).write());
        EXPECT_EQ(WriteJSONRPCReply(UniValue("r"), NullUniValue, jreq.id),
                  "{\"result\":\"r\",\"error\":null,\"id\":" + ParseJSON(strId).write() + "}\n");
    }
    // Without an "id" member the id is null.
    JSONRequest jreq;
    jreq.parse(ParseJSON("{\"method\":\"help\"}"));
    EXPECT_TRUE(jreq.id.isNull());
}

TEST(RPCProtocol, MalformedRequests)
{
    struct Case {
        std::string strRequest;
        std::string strMessage;
        std::string strId;
    } cases[] = {
        {"5", "Invalid Request object", "null"},
        {"[{\"method\":\"help\"}]", "Invalid Request object", "null"},
        {"{\"id\":7}", "Missing method", "7"},
        {"{\"id\":7,\"method\":null}", "Missing method", "7"},
        {"{\"id\":\"q\",\"method\":5}", "Method must be a string", "\"q\""},
        {"{\"id\":1,\"method\":\"getinfo\",\"params\":{}}", "Params must be an array", "1"},
        {"{\"id\":1,\"method\":\"getinfo\",\"params\":\"x\"}", "Params must be an array", "1"},
    };
    for (const Case& c : cases) {
        JSONRequest jreq;
        const UniValue objError = ParseError(c.strRequest, jreq);
        // An accepted request leaves a null value here, and the lookups below would have no code
        // or message to read.
        ASSERT_TRUE(objError.isObject()) << c.strRequest;
        EXPECT_EQ(find_value(objError, "code").get_int(), -32600) << c.strRequest;
        EXPECT_EQ(find_value(objError, "message").get_str(), c.strMessage) << c.strRequest;
        // The id read before the failure still belongs to the request.
        EXPECT_EQ(jreq.id.write(), c.strId) << c.strRequest;
    }
}

TEST(RPCProtocol, ParamsAbsentOrNullAreEmpty)
{
    for (const char* strRequest : {"{\"method\":\"a\"}", "{\"method\":\"a\",\"params\":null}"}) {
        JSONRequest jreq;
        jreq.parse(ParseJSON(strRequest));
        EXPECT_TRUE(jreq.params.isArray());
        EXPECT_EQ(jreq.params.size(), 0u);
    }
    JSONRequest jreq;
    jreq.parse(ParseJSON("{\"method\":\"a\",\"params\":[1,\"x\"],\"jsonrpc\":\"2.0\",\"other\":3}"));
    EXPECT_EQ(jreq.method, "a");
    EXPECT_EQ(jreq.params.write(), "[1,\"x\"]");
}

TEST(RPCProtocol, MethodIsLoggedFiltered)
{
    ParseArgs({"-debug=rpc"});
    SetLogCategories(DebugCategoriesFromOptions());
    std::string strLog;
    // A new thread builds its category set from the list handed above.
    std::thread t([&strLog]() {
        strLog = CaptureLog([]() {
            JSONRequest a;
            a.parse(ParseJSON("{\"method\":\"he\\nl<p>\"}"));
            JSONRequest b;
            b.parse(ParseJSON("{\"method\":\"getblocktemplate\"}"));
        });
    });
    // The thread writes strLog by reference, so it must have ended before the string is compared.
    t.join();
    SetLogCategories({});
    ParseArgs({});
    // The JSON text holds an escaped newline, so the method really contains a line break. It is
    // dropped along with the angle brackets, and "he\nl<p>" is logged as "help". The
    // getblocktemplate request leaves no line at all.
    EXPECT_EQ(strLog, "ThreadRPCServer method=help\n");
}

} // namespace
