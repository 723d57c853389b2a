#include "sync.h"

#include <gtest/gtest.h>

#include <boost/thread/condition_variable.hpp>
#include <boost/thread/thread.hpp>

#include <cstdlib>
#include <memory>
#include <thread>

namespace {

// Turns the lock-order checker on for one test and restores the build's default.
class LockOrderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fWasChecking = lockorder::IsChecking();
        lockorder::SetChecking(true);
    }
    void TearDown() override { lockorder::SetChecking(fWasChecking); }

private:
    bool fWasChecking = false;
};

// The analysis cannot follow a deliberate recursive entry; the lock itself allows it.
bool TryAgainWhileHeld(CCriticalSection& cs) NO_THREAD_SAFETY_ANALYSIS
{
    CScopedLock again(cs, true);
    return again.OwnsLock();
}

void TakeInOrder(CCriticalSection& first, CCriticalSection& second)
{
    LOCK(first);
    LOCK(second);
}

} // namespace

TEST(ScopedLock, BlockingTryAndOwnership)
{
    CCriticalSection cs;
    {
        CScopedLock lock(cs);
        EXPECT_TRUE(lock.OwnsLock());
        EXPECT_TRUE(TryAgainWhileHeld(cs)); // recursive: the holder's try succeeds

        bool fOtherGot = true;
        std::thread([&] {
            CScopedLock other(cs, true);
            fOtherGot = other.OwnsLock();
        }).join();
        EXPECT_FALSE(fOtherGot);
    }
    // Both scopes released exactly what they took: another thread gets it now.
    bool fOtherGot = false;
    std::thread([&] {
        CScopedLock other(cs, true);
        fOtherGot = static_cast<bool>(other);
    }).join();
    EXPECT_TRUE(fOtherGot);
}

TEST(ScopedLock, ConditionWaitReleasesAndRetakes)
{
    CMutex mutex;
    boost::condition_variable_any cond;
    bool fReady = false;
    std::thread producer([&] {
        LOCK(mutex);
        fReady = true;
        cond.notify_one();
    });
    {
        WAIT_LOCK(mutex, lock);
        while (!fReady)
            cond.wait(lock);
        EXPECT_TRUE(lock.OwnsLock());
    }
    producer.join();
}

TEST(ScopedLock, InterruptedWaitLeavesTheLockHeld)
{
    CMutex mutex;
    boost::condition_variable_any cond;
    bool fInterrupted = false;
    bool fOwnedAfter = false;
    boost::thread waiter([&] {
        WAIT_LOCK(mutex, lock);
        try {
            while (true)
                cond.wait(lock);
        } catch (const boost::thread_interrupted&) {
            fInterrupted = true;
            fOwnedAfter = lock.OwnsLock();
        }
    });
    waiter.interrupt();
    waiter.join();
    EXPECT_TRUE(fInterrupted);
    EXPECT_TRUE(fOwnedAfter);
    // Released on scope exit: the lock is free again.
    TRY_LOCK(mutex, lockAfter);
    EXPECT_TRUE(lockAfter.OwnsLock());
}

TEST_F(LockOrderTest, OneOrderAndReentryPass)
{
    CCriticalSection a, b;
    for (int i = 0; i < 3; ++i)
        TakeInOrder(a, b);
    {
        LOCK(a);
        LOCK(b);
        TakeInOrder(a, b); // re-entry of both in the known order
    }
    EXPECT_FALSE(lockorder::Holds(&a));
    EXPECT_FALSE(lockorder::Holds(&b));
}

TEST_F(LockOrderTest, TryLockInEitherOrderIsNoDeadlock)
{
    CCriticalSection a, b;
    TakeInOrder(a, b);
    LOCK(b);
    TRY_LOCK(a, lockA);
    EXPECT_TRUE(lockA.OwnsLock());
}

TEST_F(LockOrderTest, ReleasedOutOfOrderIsForgotten)
{
    CMutex a, b;
    auto lockA = std::make_unique<CScopedLock<CMutex>>(a, "a", __FILE__, __LINE__);
    {
        LOCK(b);
        lockA.reset(); // a released before b
        EXPECT_FALSE(lockorder::Holds(&a));
        EXPECT_TRUE(lockorder::Holds(&b));
    }
    EXPECT_FALSE(lockorder::Holds(&b));
}

namespace {
CCriticalSection csLateLock;

// Locks in its destructor, which runs after the thread's lock record is gone when it
// was built before the thread's first lock.
struct LocksWhenDestroyed {
    ~LocksWhenDestroyed() { LOCK(csLateLock); }
};
} // namespace

TEST_F(LockOrderTest, LockingAfterTheThreadRecordIsGoneIsSafe)
{
    std::thread([] {
        thread_local LocksWhenDestroyed late;
        (void)&late;
        LOCK(csLateLock);
    }).join();
    LOCK(csLateLock);
    EXPECT_TRUE(lockorder::Holds(&csLateLock));
}

using LockOrderDeathTest = LockOrderTest;

TEST_F(LockOrderDeathTest, InvertedOrderReportsBothOrders)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    CCriticalSection csFirst, csSecond;
    EXPECT_DEATH(
        {
            {
                LOCK(csFirst);
                LOCK(csSecond);
            }
            LOCK(csSecond);
            LOCK(csFirst);
        },
        "POTENTIAL DEADLOCK DETECTED\nPrevious lock order was:\n csFirst  .*sync_tests.cpp:[0-9]+\n csSecond  .*\n"
        "Current lock order is:\n csSecond  .*\n csFirst  .*sync_tests.cpp:[0-9]+\n");
}

TEST_F(LockOrderDeathTest, DestroyedMutexTakesItsOrdersAlong)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A new lock at the same address starts with no history: taking it before a is no
    // inversion of the destroyed lock's order, so the checker must let the child finish.
    EXPECT_EXIT(
        {
            CCriticalSection a;
            alignas(CCriticalSection) unsigned char storage[sizeof(CCriticalSection)];
            {
                auto* b = new (storage) CCriticalSection();
                TakeInOrder(a, *b);
                b->~CCriticalSection();
            }
            auto* c = new (storage) CCriticalSection();
            TakeInOrder(*c, a);
            c->~CCriticalSection();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(LockOrderDeathTest, AssertLockHeldNamesTheLock)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    CCriticalSection csGuard;
    {
        LOCK(csGuard);
        AssertLockHeld(csGuard);
    }
    EXPECT_DEATH(AssertLockHeld(csGuard), "lock csGuard not held");
}
