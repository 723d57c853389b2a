/*
 * Checks the building blocks around the node list: a set that drops its oldest element when full,
 * a counting semaphore with movable grants, the node signals and the one-shot queue. The set and
 * semaphore tests work on local objects. The other two touch process-wide state, so they undo
 * their changes through scoped connections and a final clear.
 */
#include "boundedset.h"
#include "nodelist.h"
#include "nodesignals.h"
#include "semaphore.h"
#include "sync.h"

#include <boost/thread/thread.hpp>
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

namespace {

TEST(BoundedSetTest, OldestGoesFirstAndAPresentElementChangesNothing)
{
    CBoundedSet<std::string> set(3);
    for (const char* psz : {"a", "b", "c", "d"})
        EXPECT_TRUE(set.insert(psz).second);
    EXPECT_EQ(std::vector<std::string>({"b", "c", "d"}), std::vector<std::string>(set.begin(), set.end()));
    EXPECT_FALSE(set.insert("c").second);
    EXPECT_TRUE(set.insert("e").second); // "c" kept its age: "b" goes, then "c"
    EXPECT_EQ(std::vector<std::string>({"c", "d", "e"}), std::vector<std::string>(set.begin(), set.end()));
    // Lowering the limit trims at once, oldest first: "c" and "d" go, "e" stays.
    set.max_size(1);
    EXPECT_EQ(std::vector<std::string>({"e"}), std::vector<std::string>(set.begin(), set.end()));
    EXPECT_EQ(1u, set.max_size());

    // An erased element leaves its place: the next insertion pushes out the oldest left.
    set.max_size(3);
    set.insert("f");
    set.insert("g");
    set.erase("f");
    set.erase("x");
    EXPECT_EQ(std::vector<std::string>({"e", "g"}), std::vector<std::string>(set.begin(), set.end()));
    set.insert("h");
    set.insert("i");
    EXPECT_EQ(std::vector<std::string>({"g", "h", "i"}), std::vector<std::string>(set.begin(), set.end()));

    // A limit of 0 means no limit, not an empty set.
    CBoundedSet<int> unbounded(0);
    for (int i = 0; i < 10000; i++)
        unbounded.insert(i);
    EXPECT_EQ(10000u, unbounded.size());
}

TEST(SemaphoreTest, GrantsCountTheirSlots)
{
    CSemaphore sem(2);
    // The flag makes a grant try instead of wait; waiting would block for good on the third. Slots
    // are taken in declaration order, so c comes away empty.
    CSemaphoreGrant a(sem, true), b(sem, true), c(sem, true);
    EXPECT_TRUE(a);
    EXPECT_TRUE(b);
    EXPECT_FALSE(c) << "two slots only";
    b.Release();
    EXPECT_TRUE(c.TryAcquire());

    // Moving into a grant that holds a slot gives that slot back first.
    CSemaphoreGrant target(sem, true);
    EXPECT_FALSE(target);
    // Free slots go from 0 to 1 here: a's old slot is released, while c's changes owner without
    // being counted again.
    c.MoveTo(a);
    EXPECT_TRUE(a);
    EXPECT_FALSE(c);
    EXPECT_TRUE(target.TryAcquire()) << "a's old slot came back";
    EXPECT_FALSE(sem.try_wait());
    {
        CSemaphoreGrant scoped;
        target.MoveTo(scoped);
    } // released with its owner
    EXPECT_TRUE(sem.try_wait());
}

TEST(SemaphoreTest, WaitEndsOnPostOrInterruption)
{
    CSemaphore sem(0);
    std::atomic<bool> fGot{false};
    boost::thread waiter([&] {
        CSemaphoreGrant grant(sem);
        fGot = true;
    });
    // The count remembers the post, so it does not matter whether the waiter is already waiting.
    sem.post();
    waiter.join();
    EXPECT_TRUE(fGot);
    EXPECT_TRUE(sem.try_wait()) << "the grant gave its slot back when it ended";

    std::atomic<bool> fInterrupted{false};
    boost::thread blocked([&] {
        try {
            sem.wait();
        } catch (const boost::thread_interrupted&) {
            fInterrupted = true;
        }
    });
    // Boost keeps the request until the thread reaches an interruption point, so it also works if
    // wait has not begun.
    blocked.interrupt();
    blocked.join();
    EXPECT_TRUE(fInterrupted);
}

TEST(NodeSignalsTest, HandlersRunInOrderAndTheLastResultCounts)
{
    CNodeSignals& signals = GetNodeSignals();
    EXPECT_FALSE(signals.ProcessMessages(nullptr)) << "no handler, no result";
    std::vector<int> vCalls;
    boost::signals2::scoped_connection first = signals.ProcessMessages.connect([&](CNode*) {
        vCalls.push_back(1);
        return true;
    });
    boost::signals2::scoped_connection second = signals.ProcessMessages.connect([&](CNode*) {
        vCalls.push_back(2);
        return false;
    });
    const boost::optional<bool> result = signals.ProcessMessages(nullptr);
    // The optional tests true even when it holds false, so presence and value are checked
    // separately.
    ASSERT_TRUE(result);
    EXPECT_FALSE(*result);
    EXPECT_EQ(std::vector<int>({1, 2}), vCalls);
}

TEST(OneShotTest, TheSameTextQueuesTwice)
{
    {
        LOCK(cs_dequeOneShots);
        dequeOneShots.clear();
    }
    AddOneShot("seed.example");
    AddOneShot("seed.example");
    // Taken only after both AddOneShot calls, then held so that the comparison and the clear see
    // the same queue.
    LOCK(cs_dequeOneShots);
    EXPECT_EQ(std::deque<std::string>({"seed.example", "seed.example"}), dequeOneShots);
    dequeOneShots.clear();
}

} // namespace
