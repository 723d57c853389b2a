// The main thread's wait for the shutdown request: woken by a request from another
// thread and by a stop signal, at once when a request is already there.

#include "compat/stopsignal.h"
#include "compat/wakepipe.h"
#include "shutdown.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <functional>
#include <future>
#include <signal.h>
#include <thread>

namespace {

using namespace std::chrono_literals;

/** Clears the stop request before and after each test: the flag is process-wide. */
class ShutdownWaitTest : public ::testing::Test
{
protected:
    void SetUp() override { fStopRequested = false; }
    void TearDown() override { fStopRequested = false; }

    /** Runs the wait on a thread; false if it has not returned within the bound. A wait
     *  that never wakes is released by a request, so the test fails instead of hanging. */
    static bool WaitReturns(const std::function<void()>& wake)
    {
        std::future<void> waiting = std::async(std::launch::async, [] { WaitForShutdownRequest(); });
        wake();
        const bool fReturned = waiting.wait_for(10s) == std::future_status::ready;
        if (!fReturned) StartShutdown();
        waiting.get();
        return fReturned;
    }
};

TEST_F(ShutdownWaitTest, RequestFromAnotherThreadWakesTheWait)
{
    EXPECT_TRUE(WaitReturns([] {
        // Late enough that the waiter is normally asleep already.
        std::this_thread::sleep_for(50ms);
        StartShutdown();
    }));
    EXPECT_TRUE(ShutdownRequested());
}

TEST_F(ShutdownWaitTest, PendingRequestReturnsAtOnce)
{
    StartShutdown();
    const auto start = std::chrono::steady_clock::now();
    WaitForShutdownRequest();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

TEST_F(ShutdownWaitTest, WakeUpOfAnEarlierRequestThatWasWithdrawnDoesNotEndTheWait)
{
    // Start-up withdraws a request when the operator agrees to rebuild; its byte may still
    // be in the pipe, but the wait goes on until the next request.
    StartShutdown();
    fStopRequested = false;
    std::atomic<bool> fRequested{false};
    EXPECT_TRUE(WaitReturns([&] {
        std::this_thread::sleep_for(50ms);
        fRequested = true;
        StartShutdown();
    }));
    EXPECT_TRUE(fRequested);
}

TEST_F(ShutdownWaitTest, StopSignalWakesTheWait)
{
    ASSERT_GE(ShutdownWakeDescriptor(), 0);
    struct sigaction previous;
    ASSERT_EQ(sigaction(SIGTERM, nullptr, &previous), 0);
    ASSERT_TRUE(InstallStopSignalHandlers(&fStopRequested, ShutdownWakeDescriptor()));
    EXPECT_TRUE(WaitReturns([] {
        std::this_thread::sleep_for(50ms);
        raise(SIGTERM);
    }));
    EXPECT_TRUE(fStopRequested);
    sigaction(SIGTERM, &previous, nullptr);
    sigaction(SIGINT, &previous, nullptr);
}

TEST(WakePipe, WaitTakesEveryPendingWakeUp)
{
    CWakePipe pipe;
    ASSERT_TRUE(pipe.IsOpen());
    pipe.Wake();
    pipe.Wake();
    pipe.Wait(); // both bytes at once
    std::atomic<bool> fWoken{false};
    std::thread waiter([&] {
        pipe.Wait();
        fWoken = true;
    });
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(fWoken) << "a second wait returned without a new wake-up";
    pipe.Wake();
    waiter.join();
    EXPECT_TRUE(fWoken);
}

} // namespace
