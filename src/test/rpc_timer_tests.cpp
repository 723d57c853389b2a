/*
 * Checks that named delayed calls replace one another, can be cancelled and get their delays
 * converted without overflow, first with hand-fired timers and then on a real libevent loop.
 * RPCRunLater asks the installed factory for a timer; ManualTimers hands one out, notes the
 * milliseconds and lists it in mapAlive, so a test can see which timers exist and run them with
 * FireAll. The registered factory is global state: the fixture installs it before a test and
 * afterwards deletes the timers before withdrawing it. The last test uses no fixture, since it
 * owns its event base and timers.
 */
#include "rpc/timer.h"

#include "httploopevent.h"
#include "httprpctimer.h"
#include "rpc/server.h"

#include <event2/event.h>
#include <event2/thread.h>

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <string>

namespace {

// Timers that fire only when the test says so; each knows whether it is still alive.
class ManualTimers : public RPCTimerInterface
{
public:
    // The constructor enters the timer in mapAlive and the destructor takes it out, so the map's
    // size tells whether a replaced timer was really deleted. The owner must outlive its timers.
    struct Timer : public RPCTimerBase {
        Timer(ManualTimers& ownerIn, std::function<void()>& funcIn, int64_t nMillisIn, int nIdIn)
            : owner(ownerIn), func(funcIn), nMillis(nMillisIn), nId(nIdIn)
        {
            owner.mapAlive[nId] = this;
        }
        ~Timer() override { owner.mapAlive.erase(nId); }
        ManualTimers& owner;
        std::function<void()> func;
        int64_t nMillis;
        int nId;
    };

    const char* Name() override { return "manual"; }
    RPCTimerBase* NewTimer(std::function<void()>& func, int64_t nMillis) override
    {
        nLastMillis = nMillis;
        return new Timer(*this, func, nMillis, nNextId++);
    }

    // Fires every live timer once, as the loop would when their delays have passed.
    void FireAll()
    {
        // The pass walks a copy, so a timer that a callback starts waits for the next FireAll.
        std::map<int, Timer*> mapCopy = mapAlive;
        for (auto& entry : mapCopy)
            entry.second->func();
    }

    std::map<int, Timer*> mapAlive;
    int64_t nLastMillis = 0;
    int nNextId = 0;
};

std::string ErrorMessage(const std::function<void()>& fn)
{
    try {
        fn();
    } catch (const UniValue& objError) {
        return find_value(objError, "message").get_str();
    }
    return "";
}

class RPCTimerTest : public ::testing::Test
{
protected:
    ManualTimers timers;
    void SetUp() override { SetRPCTimerFactory(&timers); }
    void TearDown() override
    {
        // Deleting the timers runs ~Timer, which writes to mapAlive, so it has to happen while the
        // fixture's member still exists.
        DeleteAllRPCTimers();
        ClearRPCTimerFactory(&timers);
    }
};

TEST_F(RPCTimerTest, SameNameReplacesPendingTimer)
{
    std::string strRan;
    RPCRunLater("lockwallet", [&strRan]() { strRan += "first "; }, 60);
    RPCRunLater("lockwallet", [&strRan]() { strRan += "second "; }, 30);
    EXPECT_EQ(timers.mapAlive.size(), 1u);
    EXPECT_EQ(timers.nLastMillis, 30000);
    timers.FireAll();
    EXPECT_EQ(strRan, "second ");

    // A fired timer stays registered; a new one of the name replaces it without running it.
    RPCRunLater("lockwallet", [&strRan]() { strRan += "third "; }, 1);
    EXPECT_EQ(timers.mapAlive.size(), 1u);
    timers.FireAll();
    EXPECT_EQ(strRan, "second third ");
}

TEST_F(RPCTimerTest, StopCancelsPendingTimers)
{
    bool fRan = false;
    RPCRunLater("a", [&fRan]() { fRan = true; }, 5);
    RPCRunLater("b", [&fRan]() { fRan = true; }, 5);
    EXPECT_EQ(timers.mapAlive.size(), 2u);
    StopRPC();
    EXPECT_TRUE(timers.mapAlive.empty());
    timers.FireAll();
    EXPECT_FALSE(fRan);
}

TEST_F(RPCTimerTest, DelaysSaturateInsteadOfOverflowing)
{
    // Seconds become milliseconds: max / 100 times 1000 is about ten times the int64_t maximum, so
    // the result is held at the maximum.
    RPCRunLater("far", []() {}, std::numeric_limits<int64_t>::max() / 100);
    EXPECT_EQ(timers.nLastMillis, std::numeric_limits<int64_t>::max());
    RPCRunLater("past", []() {}, std::numeric_limits<int64_t>::min());
    // The lower bound is minus the maximum, one above the int64_t minimum.
    EXPECT_EQ(timers.nLastMillis, -std::numeric_limits<int64_t>::max());
    // The quotient is 9223372036854775; times 1000 it still fits, 807 below the maximum, so it
    // must come through unclamped.
    RPCRunLater("edge", []() {}, std::numeric_limits<int64_t>::max() / 1000);
    EXPECT_EQ(timers.nLastMillis, std::numeric_limits<int64_t>::max() / 1000 * 1000);
}

TEST_F(RPCTimerTest, NoFactoryNoTimer)
{
    ManualTimers other;
    ClearRPCTimerFactory(&other); // not the registered one: no change
    RPCRunLater("kept", []() {}, 1);
    EXPECT_EQ(timers.mapAlive.size(), 1u);

    ClearRPCTimerFactory(&timers);
    EXPECT_EQ(ErrorMessage([]() { RPCRunLater("x", []() {}, 1); }), "No timer handler registered for RPC");
    // The failed call removed nothing.
    EXPECT_EQ(timers.mapAlive.size(), 1u);
}

// The HTTP implementation on a real event loop: due timers fire on the loop, cancelled ones never.
TEST(HTTPRPCTimer, FiresOnTheLoopUnlessDestroyed)
{
    // Locking has to be set up before event_base_new, because libevent gives locks to bases
    // created afterwards.
    ASSERT_EQ(evthread_use_pthreads(), 0);
    struct event_base* base = event_base_new();
    ASSERT_NE(base, nullptr);
    HTTPRPCTimerInterface factory(base);
    EXPECT_STREQ(factory.Name(), "HTTP");

    int nFired = 0;
    bool fCancelledRan = false;
    std::function<void()> fnDue = [&nFired]() { nFired++; };
    std::function<void()> fnPast = [&nFired]() { nFired++; };
    std::function<void()> fnCancelled = [&fCancelledRan]() { fCancelledRan = true; };
    std::unique_ptr<RPCTimerBase> due(factory.NewTimer(fnDue, 20));
    // A delay already past still fires, so this timer and the one due in 20 ms bring nFired to 2.
    std::unique_ptr<RPCTimerBase> past(factory.NewTimer(fnPast, -5));
    std::unique_ptr<RPCTimerBase> cancelled(factory.NewTimer(fnCancelled, 30));
    cancelled.reset();

    event_base_dispatch(base); // returns once no event is pending
    EXPECT_EQ(nFired, 2);
    EXPECT_FALSE(fCancelledRan);
    // The timers go before event_base_free, as their events belong to the base.
    due.reset();
    past.reset();
    event_base_free(base);
}

} // namespace
