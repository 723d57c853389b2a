// The relock of a timed unlock against the other users of the wallet lock: it never waits
// for them, and it races none of the commands that use the keys (run under
// ThreadSanitizer in CI).

#include "rpccommandlist.h"
#include "sync.h"
#include "test/rpccalls.h"
#include "test/util/lockheldelsewhere.h"
#include "test/util/walletsetup.h"

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <memory>
#include <string>
#include <thread>

namespace {

/** Timers of an event loop on a thread of its own: each runs as soon as the loop comes to
 *  it, whatever its delay; a timer destroyed before then never runs. */
class LoopRPCTimers : public RPCTimerInterface
{
    struct Pending {
        std::function<void()> func;
        bool fCancelled = false;
    };
    struct Timer : public RPCTimerBase {
        Timer(LoopRPCTimers& ownerIn, std::shared_ptr<Pending> pendingIn) : owner(ownerIn), pending(pendingIn) {}
        ~Timer() override
        {
            LOCK(owner.mutex);
            pending->fCancelled = true;
        }
        LoopRPCTimers& owner;
        std::shared_ptr<Pending> pending;
    };

    CMutex mutex;
    std::deque<std::shared_ptr<Pending>> queue;

public:
    const char* Name() override { return "loop"; }
    RPCTimerBase* NewTimer(std::function<void()>& func, int64_t) override
    {
        auto pending = std::make_shared<Pending>();
        pending->func = func;
        LOCK(mutex);
        queue.push_back(pending);
        return new Timer(*this, pending);
    }

    /** Runs the next timer that is still scheduled; false when none is. */
    bool RunNext()
    {
        std::function<void()> func;
        {
            LOCK(mutex);
            while (!queue.empty() && queue.front()->fCancelled)
                queue.pop_front();
            if (queue.empty())
                return false;
            func = queue.front()->func;
            queue.pop_front();
        }
        func();
        return true;
    }
};

class WalletRelockTest : public WalletRPCTestingSetup
{
protected:
    UniValue Call(const std::string& strMethod, const std::string& strParams = "[]")
    {
        return DaemonRPCTable().RunCommand(strMethod, Params(strParams));
    }

    void Encrypt() { ASSERT_TRUE(wallet->EncryptWallet(LockedString("correct horse"))); }

    // A member: the timers the test leaves scheduled are deleted after its body.
    LoopRPCTimers loop;
};

TEST_F(WalletRelockTest, TheRelockNeverWaitsForTheWallet)
{
    Encrypt();
    Call("walletpassphrase", "[\"correct horse\", 60]");

    // Another thread holds the wallet lock while the timer fires.
    LockHeldElsewhere<CCriticalSection> held(wallet->cs_wallet, "wallet->cs_wallet");
    timers.FireLast();
    EXPECT_FALSE(wallet->IsLocked());
    ASSERT_NE(timers.pLast, nullptr);
    EXPECT_EQ(timers.pLast->nMillis, 1000);
    held.Release();

    timers.FireLast();
    EXPECT_TRUE(wallet->IsLocked());
    EXPECT_EQ(WalletUnlockedUntil(), 0);

    // A retry of an older unlock does not lock a newer one.
    Call("walletpassphrase", "[\"correct horse\", 60]");
    {
        LOCK(wallet->cs_wallet);
        std::thread([&]() { timers.FireLast(); }).join();
    }
    ManualRPCTimers::Timer* pRetry = timers.pLast;
    Call("walletpassphrase", "[\"correct horse\", 600]");
    ASSERT_TRUE(timers.setAlive.count(pRetry));
    pRetry->func();
    EXPECT_FALSE(wallet->IsLocked());
}

// Two unlocks while the wallet stays busy: the older unlock's retries must not replace the
// newer one's, else nothing locks the wallet once it is free.
TEST_F(WalletRelockTest, AnOlderUnlocksRetriesLeaveTheNewerRelockInPlace)
{
    Encrypt();
    // Fires a timer that is still scheduled; gives the timer it scheduled, if any. (Timers
    // are followed one by one: a freed timer's address may come back for a new one.)
    const auto Fire = [&](ManualRPCTimers::Timer* p) -> ManualRPCTimers::Timer* {
        if (p == nullptr || timers.setAlive.count(p) == 0)
            return nullptr;
        timers.pLast = nullptr;
        p->func();
        return timers.pLast;
    };
    Call("walletpassphrase", "[\"correct horse\", 60]");
    ManualRPCTimers::Timer* pOlderRetry;
    {
        LockHeldElsewhere<CCriticalSection> held(wallet->cs_wallet, "wallet->cs_wallet");
        pOlderRetry = Fire(timers.pLast);
    }
    Call("walletpassphrase", "[\"correct horse\", 60]");
    ManualRPCTimers::Timer* pNewerRelock = timers.pLast;
    ManualRPCTimers::Timer* pNewerRetry;
    ManualRPCTimers::Timer* pOlderRetryLater;
    {
        // The timers fire in the order they were made, each finding the wallet busy.
        LockHeldElsewhere<CCriticalSection> held(wallet->cs_wallet, "wallet->cs_wallet");
        ManualRPCTimers::Timer* pOlderRetry2 = Fire(pOlderRetry);
        pNewerRetry = Fire(pNewerRelock);
        pOlderRetryLater = Fire(pOlderRetry2);
    }
    EXPECT_FALSE(wallet->IsLocked());
    // The wallet free, the timers still to come fire.
    Fire(pNewerRetry);
    Fire(pOlderRetryLater);
    EXPECT_TRUE(wallet->IsLocked());
    EXPECT_EQ(WalletUnlockedUntil(), 0);
}

TEST_F(WalletRelockTest, RelocksRaceNoCommandThatUsesTheKeys)
{
    const std::string strAddress = Call("getnewaddress").get_str();
    Encrypt();
    SetRPCTimerFactory(&loop);

    std::atomic<bool> fUnlocking{true};
    std::thread eventLoop([&]() {
        while (fUnlocking) {
            if (!loop.RunNext())
                std::this_thread::yield();
        }
        // The retries of relocks that found the wallet busy.
        while (loop.RunNext()) {
        }
    });
    std::thread unlocker([&]() {
        for (int n = 0; n < 10; n++)
            Call("walletpassphrase", "[\"correct horse\", 1]");
    });

    // Each command meets the wallet unlocked or locked, never half of either.
    const std::string strLocked = "-13 Error: Please enter the wallet passphrase with walletpassphrase first.";
    int nSigned = 0;
    int nRefused = 0;
    for (int n = 0; n < 300; n++) {
        const std::string strError = ErrorOf([&]() {
            Call(n % 2 ? "signmessage" : "dumpprivkey",
                 n % 2 ? "[\"" + strAddress + "\", \"m\"]" : "[\"" + strAddress + "\"]");
        });
        if (strError == "no error")
            nSigned++;
        else if (strError == strLocked)
            nRefused++;
        else
            ADD_FAILURE() << strError;
    }
    unlocker.join();
    fUnlocking = false;
    eventLoop.join();
    EXPECT_EQ(nSigned + nRefused, 300);

    // The last unlock's relock came through in the end.
    EXPECT_TRUE(wallet->IsLocked());
    EXPECT_EQ(WalletUnlockedUntil(), 0);
}

} // namespace
