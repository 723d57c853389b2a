#include "rpc/server.h"

#include "rpc/protocol.h"
#include "rpc/warmup.h"
#include "shutdown.h"
#include "test/rpccalls.h"
#include "test/util/rpcsetup.h"
#include "test/util/seamfakes.h"
#include "test/util/seams.h"
#include "wallet/walletinterface.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

UniValue Echo(const UniValue& params, bool fHelp)
{
    if (fHelp)
        throw std::runtime_error("echo ( args )\n\nReturns its arguments.");
    return params;
}

UniValue Fail(const UniValue&, bool fHelp)
{
    if (fHelp)
        throw std::runtime_error("fail\n\nAlways fails.");
    throw std::runtime_error("it failed");
}

UniValue FailWithCode(const UniValue&, bool fHelp)
{
    if (fHelp)
        throw std::runtime_error("failcode\n\nFails with a code.");
    throw JSONRPCError(-8, "bad parameter");
}

UniValue Balance(const UniValue&, bool fHelp)
{
    if (fHelp)
        throw std::runtime_error("balance\n\nNeeds the wallet.");
    return 1;
}

UniValue Hidden(const UniValue&, bool fHelp)
{
    if (fHelp)
        throw std::runtime_error("secret\n\nNot listed.");
    return "hidden";
}

UniValue Interrupting(const UniValue&, bool fHelp)
{
    if (fHelp)
        throw std::runtime_error("interrupt\n\nStops the RPC layer.");
    InterruptRPC();
    return true;
}

UniValue NoHelp(const UniValue&, bool)
{
    return "answers even in help mode";
}

const CRPCCommand testRows[] = {
    {"zeta", "echo", &Echo, true, false, false},
    {"alpha", "fail", &Fail, true, false, false},
    {"alpha", "failcode", &FailWithCode, true, false, false},
    {"wallet", "balance", &Balance, false, false, true},
    {"alpha", "secret", &Hidden, true, true, false},
    {"alpha", "quiet", &NoHelp, true, false, false},
    {"control", "interrupt", &Interrupting, true, false, false},
    // A later row of a name replaces the earlier one: "secret" ends up hidden.
    {"hidden", "secret", &Hidden, true, true, false},
};
const CRPCTable testTable(testRows, sizeof(testRows) / sizeof(testRows[0]));

// Each starts from the RPC layer as at process start (warm-up, not running, no timers).
using RPCTable = RPCTestingSetup;
using RPCBatch = RPCTestingSetup;
using RPCLifecycle = RPCTestingSetup;
using RPCWarmup = RPCTestingSetup;

TEST_F(RPCTable, RunCommandOutcomes)
{
    EXPECT_EQ(testTable.RunCommand("echo", Params("[1,\"a\"]")).write(), "[1,\"a\"]");
    ExpectError(CallError(testTable, "nosuch", Params("[]")), -32601, "Method not found");
    ExpectError(CallError(testTable, "Echo", Params("[]")), -32601, "Method not found");
    ExpectError(CallError(testTable, "fail", Params("[]")), -1, "it failed");
    ExpectError(CallError(testTable, "failcode", Params("[]")), -8, "bad parameter");
    // The replacing row runs, although it is hidden from the list.
    EXPECT_EQ(testTable.RunCommand("secret", Params("[]")).get_str(), "hidden");
}

TEST_F(RPCTable, BeforeCommandSignalCanRefuse)
{
    std::string strSeen;
    boost::signals2::scoped_connection conn = OnRPCPreCommand([&strSeen](const CRPCCommand& cmd) {
        strSeen = cmd.strName;
        if (cmd.fNeedsWallet)
            throw JSONRPCError(-32601, "Method not found (disabled)");
    });
    ExpectError(CallError(testTable, "balance", Params("[]")), -32601, "Method not found (disabled)");
    EXPECT_EQ(strSeen, "balance");
    EXPECT_EQ(testTable.RunCommand("echo", Params("[]")).write(), "[]");
    EXPECT_EQ(strSeen, "echo");
}

TEST_F(RPCTable, HelpListAndSingleCommands)
{
    // Categories in byte order, names within them; hidden rows, the handler that answers
    // in help mode and (without a wallet) wallet rows are left out.
    EXPECT_EQ(testTable.HelpText(""), "== Alpha ==\n"
                                       "fail\n"
                                       "failcode\n"
                                       "\n"
                                       "== Control ==\n"
                                       "interrupt\n"
                                       "\n"
                                       "== Zeta ==\n"
                                       "echo ( args )");
    EXPECT_EQ(testTable.HelpText("secret"), "secret\n\nNot listed.");
    EXPECT_EQ(testTable.HelpText("echo"), "echo ( args )\n\nReturns its arguments.");
    EXPECT_EQ(testTable.HelpText("balance"), "help: unknown command: balance");
    EXPECT_EQ(testTable.HelpText("nosuch"), "help: unknown command: nosuch");

    FakeWallet wallet;
    std::string strWithWallet, strBalance;
    {
        ScopedSeam installWallet(SetWalletInterface, wallet);
        strWithWallet = testTable.HelpText("");
        strBalance = testTable.HelpText("balance");
    }
    EXPECT_NE(strWithWallet.find("== Wallet ==\nbalance"), std::string::npos) << strWithWallet;
    EXPECT_EQ(strBalance, "balance\n\nNeeds the wallet.");
}

TEST_F(RPCTable, HelpAndStopCommands)
{
    // help lists the installed table: by category, the control section one of them;
    // hidden rows are not listed.
    const CRPCTable& table = RPCLayerTable();
    ScopedRPCTable installed(table);
    const std::string strList = table.RunCommand("help", Params("[]")).get_str();
    const std::string strControl = "== Control ==\nhelp ( \"command\" )\nstop";
    const size_t nControl = strList.find(strControl);
    ASSERT_NE(nControl, std::string::npos) << strList;
    EXPECT_TRUE(nControl == 0 || strList.compare(nControl - 2, 2, "\n\n") == 0);
    const size_t nEnd = nControl + strControl.size();
    EXPECT_TRUE(nEnd == strList.size() || strList.compare(nEnd, 2, "\n\n") == 0);
    EXPECT_EQ(strList.find("waitfornewblock"), std::string::npos);
    EXPECT_EQ(table.RunCommand("help", Params("[\"\"]")).get_str(), strList);
    EXPECT_EQ(table.RunCommand("help", Params("[\"stop\"]")).get_str(), "stop\n\nStop ZELQuent server.");

    const std::string strHelpHelp = "help ( \"command\" )\n\nList all commands, or get help for a specified command.\n"
                                    "\nArguments:\n1. \"command\"     (string, optional) The command to get help on\n"
                                    "\nResult:\n\"text\"     (string) The help text\n";
    EXPECT_EQ(table.RunCommand("help", Params("[\"help\"]")).get_str(), strHelpHelp);
    ExpectError(CallError(table, "help", Params("[\"a\",\"b\"]")), -1, strHelpHelp);
    ExpectError(CallError(table, "help", Params("[5]")), -1, "JSON value is not a string as expected");

    ExpectError(CallError(table, "stop", Params("[1,2]")), -1, "stop\n\nStop ZELQuent server.");
    EXPECT_FALSE(ShutdownRequested());
    EXPECT_EQ(table.RunCommand("stop", Params("[\"ignored\"]")).get_str(), "ZELQuent server stopping");
    EXPECT_TRUE(ShutdownRequested());
    fStopRequested = false;
}

TEST_F(RPCTable, HelpReadsTheInstalledTable)
{
    // Nothing installed: an empty table, so even help is unknown.
    EXPECT_TRUE(GetRPCTable().Rows().empty());
    ExpectError(CallError(GetRPCTable(), "help", Params("[]")), -32601, "Method not found");

    // help lists the installed table, whichever table it was run through.
    const CRPCCommand helpRow[] = {{"control", "help", &help, true, true, false}};
    const CRPCTable helpOnly(helpRow, 1);
    {
        ScopedRPCTable installed(testTable);
        EXPECT_EQ(&GetRPCTable(), &testTable);
        EXPECT_EQ(helpOnly.RunCommand("help", Params("[]")).get_str(), testTable.HelpText(""));
        EXPECT_EQ(helpOnly.RunCommand("help", Params("[\"help\"]")).get_str(), "help: unknown command: help");
    }
    EXPECT_TRUE(GetRPCTable().Rows().empty());
}

TEST_F(RPCBatch, ElementsAnsweredInOrder)
{
    StartRPC();
    EXPECT_EQ(RunJSONRPCBatch(Params("[]"), testTable), "[]\n");
    EXPECT_EQ(RunJSONRPCBatch(Params("[5,{\"id\":3},{\"method\":\"echo\",\"params\":[2],\"id\":4},"
                                     "{\"method\":\"fail\",\"id\":5}]"),
                              testTable),
              "[{\"result\":null,\"error\":{\"code\":-32600,\"message\":\"Invalid Request object\"},\"id\":null},"
              "{\"result\":null,\"error\":{\"code\":-32600,\"message\":\"Missing method\"},\"id\":3},"
              "{\"result\":[2],\"error\":null,\"id\":4},"
              "{\"result\":null,\"error\":{\"code\":-1,\"message\":\"it failed\"},\"id\":5}]\n");
    InterruptRPC();
}

TEST_F(RPCBatch, ErrorsOutsideTheHandlerAreParseErrors)
{
    StartRPC();
    boost::signals2::scoped_connection conn = OnRPCPreCommand([](const CRPCCommand&) { throw std::runtime_error("hook"); });
    EXPECT_EQ(RunJSONRPCBatch(Params("[{\"method\":\"echo\",\"id\":1}]"), testTable),
              "[{\"result\":null,\"error\":{\"code\":-32700,\"message\":\"hook\"},\"id\":1}]\n");
    InterruptRPC();
}

TEST_F(RPCBatch, StopsBetweenElementsOnceInterrupted)
{
    StartRPC();
    EXPECT_EQ(RunJSONRPCBatch(Params("[{\"method\":\"echo\",\"id\":1},{\"method\":\"interrupt\",\"id\":2},"
                                     "{\"method\":\"echo\",\"id\":3},7]"),
                              testTable),
              "[{\"result\":[],\"error\":null,\"id\":1},{\"result\":true,\"error\":null,\"id\":2}]\n");
    EXPECT_FALSE(IsRPCRunning());
}

TEST_F(RPCLifecycle, FlagAndSignals)
{
    int nStarted = 0;
    int nStopped = 0;
    boost::signals2::scoped_connection c1 = OnRPCStarted([&nStarted]() { nStarted++; });
    boost::signals2::scoped_connection c2 = OnRPCStopped([&nStopped]() { nStopped++; });
    EXPECT_TRUE(StartRPC());
    EXPECT_TRUE(IsRPCRunning());
    EXPECT_EQ(nStarted, 1);
    InterruptRPC();
    EXPECT_FALSE(IsRPCRunning());
    // The dispatcher does not look at the flag.
    EXPECT_EQ(testTable.RunCommand("echo", Params("[]")).write(), "[]");
    StopRPC();
    EXPECT_EQ(nStopped, 1);
}

TEST_F(RPCWarmup, TextStateAndError)
{
    std::string strText;
    EXPECT_TRUE(GetRPCWarmupState(&strText));
    EXPECT_EQ(strText, "RPC server started");
    SetRPCWarmupText("Loading block index...");
    EXPECT_TRUE(GetRPCWarmupState(&strText));
    EXPECT_EQ(strText, "Loading block index...");
    ExpectError(JSONRPCWarmupError(), -28, "Loading block index...");
    EXPECT_DEATH(
        {
            SetRPCWarmupFinished();
            SetRPCWarmupFinished();
        },
        "fRPCInWarmup");
}

} // namespace
