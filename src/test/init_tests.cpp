/*
 * Checks the hooks the node runs around RPC commands and around the start and stop of the RPC
 * server, the installation of the seams, and the shutdown flags. HandleRPCPreCommand is called
 * directly with command rows and refuses by throwing a UniValue. The start and stop hooks are
 * judged by shared state: notifiedBlock and the two condition variables that waiting commands
 * sleep on. Options, the pool and the block index are process-wide, so a test that changes them
 * puts them back before it ends.
 */
#include "init.h"

#include "blockchangecondition.h"
#include "blockrecords.h"
#include "chainstate.h"
#include "initseams.h"
#include "primitives/transaction.h"
#include "rpc/blockchange.h"
#include "rpc/protocol.h"
#include "rpc/server.h"
#include "rpccommandlist.h"
#include "script/script.h"
#include "shutdown.h"
#include "txmempool.h"
#include "ui_interface.h"
#include "uint256.h"
#include "wallet/db.h"
#include "wallet/walletinterface.h"

#include "test/util/nodesetup.h"
#include "test/util/options.h"
#include "test/util/seamfakes.h"
#include "test/util/seams.h"
#include "test/util/tempdir.h"

#include <gtest/gtest.h>

#include <boost/thread/thread.hpp>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

UniValue Nothing(const UniValue&, bool)
{
    return NullUniValue;
}

// Each starts from the process state as at start (no shutdown asked for, no tip announced).
using StartupHooks = NodeTestingSetup;
using StartupSeams = NodeTestingSetup;
using Shutdown = NodeTestingSetup;

TEST_F(StartupHooks, WalletCommandsNeedAWallet)
{
    // Of the three trailing flags, the first lets a command run in safe mode and the last marks
    // one that needs a wallet.
    const CRPCCommand walletCommand = {"wallet", "getbalance", &Nothing, false, false, true};
    const CRPCCommand plainCommand = {"control", "help", &Nothing, true, true, false};
    try {
        HandleRPCPreCommand(walletCommand);
        ADD_FAILURE() << "a wallet command ran without a wallet";
    } catch (const UniValue& objError) {
        EXPECT_EQ(objError.write(), "{\"code\":-32601,\"message\":\"Method not found (disabled)\"}");
    }
    EXPECT_NO_THROW(HandleRPCPreCommand(plainCommand));

    FakeWallet wallet;
    // Declared after wallet, so it is destroyed first, while the fake it refers to still exists.
    ScopedSeam installWallet(SetWalletInterface, wallet);
    EXPECT_NO_THROW(HandleRPCPreCommand(walletCommand));
}

// The error a hook throws for a row, as text; empty when the command may run.
std::string PreCommandRefusal(const CRPCCommand& cmd)
{
    // Only a UniValue counts as a refusal; an exception of another type passes through and fails
    // the test.
    try {
        HandleRPCPreCommand(cmd);
    } catch (const UniValue& objError) {
        return objError.write();
    }
    return "";
}

TEST_F(StartupHooks, SafeModeRefusesTheCommandsNotMarkedSafe)
{
    const CRPCCommand safeCommand = {"blockchain", "getblockcount", &Nothing, true, false, false};
    const CRPCCommand unsafeCommand = {"rawtransactions", "sendrawtransaction", &Nothing, false, false, false};
    const CRPCCommand walletCommand = {"wallet", "getbalance", &Nothing, false, false, true};
    const std::string strSafeMode = "{\"code\":-2,\"message\":\"Safe mode: testsafemode enabled\"}";
    struct Case {
        std::vector<std::string> vArgs;
        const CRPCCommand* pcmd;
        std::string strRefusal;
    } cases[] = {
        {{}, &unsafeCommand, ""},
        {{"-testsafemode"}, &safeCommand, ""},
        {{"-testsafemode"}, &unsafeCommand, strSafeMode},
        {{"-testsafemode", "-disablesafemode"}, &unsafeCommand, ""},
        // The wallet test comes first.
        {{"-testsafemode"}, &walletCommand, "{\"code\":-32601,\"message\":\"Method not found (disabled)\"}"},
    };
    for (const Case& c : cases) {
        ParseArgs(c.vArgs);
        EXPECT_EQ(PreCommandRefusal(*c.pcmd), c.strRefusal) << c.pcmd->strName << " " << c.vArgs.size();
    }
    ResetOptions();
}

TEST_F(StartupHooks, StoppedHookReleasesEveryWaiter)
{
    // Both loops below run while IsRPCRunning is true, so without this call the threads would
    // return at once and test nothing.
    StartRPC();
    std::atomic<int> nReturned{0};
    // Waits without a time-out: a block-wait command, and the block-template long poll.
    boost::thread blockWaiter([&nReturned]() {
        WAIT_LOCK(cs_notifiedBlock, lock);
        while (IsRPCRunning())
            cond_notifiedBlock.wait(lock);
        nReturned++;
    });
    boost::thread longPoller([&nReturned]() {
        WAIT_LOCK(csBestBlock, lock);
        while (IsRPCRunning())
            cvBlockChange.wait(lock);
        nReturned++;
    });
    // Gives both threads time to reach their wait and shows that neither has returned on its own.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(nReturned, 0);

    // A waiter leaves its loop only when it wakes and finds IsRPCRunning false, so the flag must
    // be down before the wake-up. One woken earlier would go back to sleep, and it has no
    // time-out.
    InterruptRPC();
    HandleRPCStopped();
    // A timed join turns a waiter that was not released into a failed check after ten seconds,
    // where a plain join would block.
    EXPECT_TRUE(blockWaiter.try_join_for(boost::chrono::seconds(10)));
    EXPECT_TRUE(longPoller.try_join_for(boost::chrono::seconds(10)));
    EXPECT_EQ(nReturned, 2);
}

TEST_F(StartupHooks, NewTipsReachTheBlockWaitsWhileRPCRuns)
{
    // One indexed block, as the block index holds it.
    const uint256 hash(0x1234);
    CBlockIndex entry;
    entry.nHeight = 7;
    {
        LOCK(cs_main);
        // phashBlock points at the key stored in the map, so it is valid until the erase at the
        // end of the test.
        entry.phashBlock = &mapBlockIndex.emplace(hash, &entry).first->first;
    }
    auto Notified = []() {
        LOCK(cs_notifiedBlock);
        return std::make_pair(notifiedBlock.hash, notifiedBlock.height);
    };

    HandleRPCStarted();
    uiSignals.ChainTipChanged(uint256(0x9999)); // not in the index: nothing changes
    EXPECT_EQ(Notified(), std::make_pair(uint256(), 0));
    uiSignals.ChainTipChanged(hash);
    EXPECT_EQ(Notified(), std::make_pair(hash, 7));

    HandleRPCStopped();
    // The height differs from the one announced before, so a hook still connected would show as
    // (hash, 8).
    entry.nHeight = 8;
    uiSignals.ChainTipChanged(hash);
    EXPECT_EQ(Notified(), std::make_pair(hash, 7));
    {
        LOCK(cs_main);
        // entry lives on the stack; the map must drop its pointer before the test returns.
        mapBlockIndex.erase(hash);
    }
}

TEST_F(StartupSeams, InstallSeamsInstallsThePoolLookupAndTheDaemonTable)
{
    CMutableTransaction mtx;
    mtx.vout.push_back(CTxOut(1, CScript() << OP_TRUE));
    const CTransaction tx(mtx);
    // The transaction is in the pool before the seams are installed, so the failed first lookup
    // shows that the lookup source is absent, not the transaction.
    mempool.AddUnchecked(tx.GetHash(), CTxMemPoolEntry(tx, 0, 0, 0.0, 1));

    // Before: the empty pool and the empty table.
    CTransaction found;
    EXPECT_FALSE(GetMempoolTxSource().Lookup(tx.GetHash(), found));
    EXPECT_EQ(GetRPCTable()["getrawtransaction"], nullptr);

    InstallSeams();
    EXPECT_TRUE(GetMempoolTxSource().Lookup(tx.GetHash(), found));
    EXPECT_EQ(found.GetHash(), tx.GetHash());
    EXPECT_EQ(&GetRPCTable(), &DaemonRPCTable());

    SetMempoolTxSource(nullptr);
    SetRPCTable(nullptr);
    mempool.Clear();
}

TEST_F(Shutdown, RequestFlags)
{
    EXPECT_FALSE(ShutdownRequested());
    StartShutdown();
    EXPECT_TRUE(ShutdownRequested());
    StartShutdown();
    EXPECT_TRUE(ShutdownRequested());

    // Once the shutdown is being prepared the request stays, whatever the stop flag says.
    PrepareShutdown();
    fStopRequested = false;
    EXPECT_TRUE(ShutdownRequested());
}

TEST_F(Shutdown, PreparingItClosesTheWalletDatabase)
{
    // Closed with the chain state, before the wallet is deleted: nothing later may find
    // its files attached.
    const TemporaryDirectory dir("zelq-shutdown-wallet");
    // Without a successful open, the IsOpen check at the end would pass and prove nothing.
    ASSERT_TRUE(walletDbEnv.Open(dir.Path()));
    PrepareShutdown();
    EXPECT_FALSE(walletDbEnv.IsOpen());
}

} // namespace
