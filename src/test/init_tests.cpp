#include "init.h"

#include "rpc/blockchange.h"
#include "rpc/protocol.h"
#include "rpc/server.h"
#include "shutdown.h"
#include "ui_interface.h"
#include "uint256.h"
#include "wallet/walletinterface.h"

#include <gtest/gtest.h>

#include <boost/thread/thread.hpp>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace {

UniValue Nothing(const UniValue&, bool)
{
    return NullUniValue;
}

class FakeWallet : public CWalletInterface
{
public:
    bool IsWalletLoaded() const override { return true; }
};

TEST(StartupHooks, WalletCommandsNeedAWallet)
{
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
    SetWalletInterface(&wallet);
    EXPECT_NO_THROW(HandleRPCPreCommand(walletCommand));
    SetWalletInterface(nullptr);
}

TEST(StartupHooks, StoppedHookReleasesBlockWaiters)
{
    StartRPC();
    std::atomic<bool> fReturned{false};
    // A block wait without a time-out, as the block-wait commands do it.
    boost::thread waiter([&fReturned]() {
        WAIT_LOCK(cs_notifiedBlock, lock);
        while (IsRPCRunning())
            cond_notifiedBlock.wait(lock);
        fReturned = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(fReturned);

    InterruptRPC();
    HandleRPCStopped();
    EXPECT_TRUE(waiter.try_join_for(boost::chrono::seconds(10)));
    EXPECT_TRUE(fReturned);
}

TEST(Shutdown, RequestFlags)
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

} // namespace
