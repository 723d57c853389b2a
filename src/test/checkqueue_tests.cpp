/*
 * Runs CCheckQueue with different numbers of worker threads and checks the combined result, the
 * number of runs and that the queue ends idle. RecordingCheck reports through shared atomic
 * counters, MakeChecks builds batches of it, and QueueWithWorkers owns a queue with its threads.
 * Most tests add checks through a CCheckQueueControl, which needs an idle queue and waits at the
 * latest in its destructor, so the counters have to outlive it.
 */
#include "checkqueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>
#include <vector>

#include <boost/thread/thread.hpp>

namespace
{
// A check that records that it ran. Not copyable: the queue may only swap checks.
struct RecordingCheck {
    // Null in a default-constructed check, which then runs without being counted. Add leaves such
    // checks behind in the caller's vector.
    std::atomic<int>* pnRuns = nullptr;
    bool fResult = true;
    int nSleepMillis = 0;
    std::atomic<int>* pnDone = nullptr;

    RecordingCheck() = default;
    RecordingCheck(std::atomic<int>* pnRunsIn, bool fResultIn) : pnRuns(pnRunsIn), fResult(fResultIn) {}
    RecordingCheck(const RecordingCheck&) = delete;
    RecordingCheck& operator=(const RecordingCheck&) = delete;
    // Moving stays possible because std::vector has to relocate its elements when it grows.
    RecordingCheck(RecordingCheck&&) = default;
    RecordingCheck& operator=(RecordingCheck&&) = default;

    // May run on several threads at once, so shared results are written only through atomics. The
    // counters rise after the sleep and therefore count finished checks.
    bool operator()()
    {
        if (nSleepMillis)
            std::this_thread::sleep_for(std::chrono::milliseconds(nSleepMillis));
        if (pnRuns)
            ++*pnRuns;
        if (pnDone)
            ++*pnDone;
        return fResult;
    }

    // Has to exchange every field: one left out would stay with the wrong check when the queue
    // takes a batch.
    void swap(RecordingCheck& other)
    {
        std::swap(pnRuns, other.pnRuns);
        std::swap(fResult, other.fResult);
        std::swap(nSleepMillis, other.nSleepMillis);
        std::swap(pnDone, other.pnDone);
    }
};

typedef CCheckQueue<RecordingCheck> RecordingQueue;

// A queue with its worker threads, interrupted and joined at the end.
class QueueWithWorkers
{
public:
    QueueWithWorkers(int nWorkers, unsigned int nBatchSize = 128) : queue(nBatchSize)
    {
        for (int i = 0; i < nWorkers; i++)
            workers.create_thread([this] { queue.Thread(); });
    }
    ~QueueWithWorkers()
    {
        // Workers stay in queue.Thread() until interrupted, so joining alone would hang. They must
        // be gone before the queue member is destroyed.
        workers.interrupt_all();
        workers.join_all();
    }

    RecordingQueue queue;

private:
    boost::thread_group workers;
};

// nFailAt is the index of the one check that returns false; the default -1 matches no index, so
// all pass.
std::vector<RecordingCheck> MakeChecks(int n, std::atomic<int>* pnRuns, int nFailAt = -1)
{
    std::vector<RecordingCheck> vChecks;
    vChecks.reserve(n);
    for (int i = 0; i < n; i++)
        vChecks.emplace_back(pnRuns, i != nFailAt);
    return vChecks;
}

class CheckQueueTest : public ::testing::TestWithParam<int>
{
};
} // namespace

TEST_P(CheckQueueTest, AllPassingChecksRunOnceAndLeaveTheQueueIdle)
{
    QueueWithWorkers q(GetParam());
    for (int nRound = 0; nRound < 5; nRound++) {
        // Declared outside the control's scope, because the control's destructor may still wait
        // for checks that write to it.
        std::atomic<int> nRuns{0};
        {
            CCheckQueueControl<RecordingCheck> control(&q.queue);
            // Added in pieces, as block connection adds one transaction's checks at a time.
            for (int i = 0; i < 10; i++) {
                std::vector<RecordingCheck> vChecks = MakeChecks(100, &nRuns);
                control.Add(vChecks);
                EXPECT_EQ(vChecks.size(), 100u);
                EXPECT_EQ(vChecks[0].pnRuns, nullptr); // swapped for default checks
            }
            EXPECT_TRUE(control.Wait());
        }
        // 10 batches of 100 checks: fewer runs would mean a lost check, more a repeated one. Five
        // rounds on one queue show that it can be used again.
        EXPECT_EQ(nRuns, 1000);
        EXPECT_TRUE(q.queue.IsIdle());
    }
}

TEST_P(CheckQueueTest, OneFailureAmongAThousandGivesFalseThenIdle)
{
    QueueWithWorkers q(GetParam());
    // First, middle and last index, so that the place of the failing check does not decide the
    // outcome.
    for (int nFailAt : {0, 500, 999}) {
        std::atomic<int> nRuns{0};
        CCheckQueueControl<RecordingCheck> control(&q.queue);
        std::vector<RecordingCheck> vChecks = MakeChecks(1000, &nRuns, nFailAt);
        control.Add(vChecks);
        EXPECT_FALSE(control.Wait()) << "failing check " << nFailAt;
        // Checks left after a failure may be skipped, so the count is only bounded: the failing
        // check ran, and none ran twice.
        EXPECT_GE(nRuns, 1);
        EXPECT_LE(nRuns, 1000);
        EXPECT_TRUE(q.queue.IsIdle());
    }
    // The failure does not stick to the next block.
    std::atomic<int> nRuns{0};
    CCheckQueueControl<RecordingCheck> control(&q.queue);
    std::vector<RecordingCheck> vChecks = MakeChecks(1000, &nRuns);
    control.Add(vChecks);
    EXPECT_TRUE(control.Wait());
    EXPECT_EQ(nRuns, 1000);
}

TEST_P(CheckQueueTest, NoChecks)
{
    QueueWithWorkers q(GetParam());
    CCheckQueueControl<RecordingCheck> control(&q.queue);
    std::vector<RecordingCheck> vChecks;
    // An empty batch must not leave Wait blocked for work that never comes.
    control.Add(vChecks);
    EXPECT_TRUE(control.Wait());
    EXPECT_TRUE(q.queue.IsIdle());
}

TEST_P(CheckQueueTest, LeavingTheScopeWithoutWaitingWaits)
{
    QueueWithWorkers q(GetParam());
    std::atomic<int> nDone{0};
    {
        CCheckQueueControl<RecordingCheck> control(&q.queue);
        std::vector<RecordingCheck> vChecks(20);
        for (RecordingCheck& check : vChecks) {
            // The sleeps make it unlikely that the 20 checks are done when Add returns, so the
            // count below depends on the destructor's wait.
            check.nSleepMillis = 2;
            check.pnDone = &nDone;
        }
        control.Add(vChecks);
    }
    EXPECT_EQ(nDone, 20);
    EXPECT_TRUE(q.queue.IsIdle());
}

// With 0 workers the thread that calls Wait has to do all the work; the other counts add real
// concurrency.
INSTANTIATE_TEST_SUITE_P(Workers, CheckQueueTest, ::testing::Values(0, 1, 3, 15));

TEST(CheckQueue, WithoutWorkersTheMasterRunsEverything)
{
    // A plain set without a lock is enough only because a single thread is expected to run these
    // checks.
    std::set<std::thread::id> threadsSeen;
    struct ThreadCheck {
        std::set<std::thread::id>* pthreads = nullptr;
        bool operator()()
        {
            pthreads->insert(std::this_thread::get_id());
            return true;
        }
        void swap(ThreadCheck& other) { std::swap(pthreads, other.pthreads); }
    };
    CCheckQueue<ThreadCheck> threadQueue(16);
    std::vector<ThreadCheck> vChecks(100);
    for (ThreadCheck& check : vChecks)
        check.pthreads = &threadsSeen;
    threadQueue.Add(vChecks);
    EXPECT_TRUE(threadQueue.Wait());
    EXPECT_EQ(threadsSeen, std::set<std::thread::id>{std::this_thread::get_id()});
}

TEST(CheckQueue, ControlWithoutAQueueChecksNothing)
{
    // A null queue turns the control into a no-op: Wait gives true although check 1 would fail if
    // it ran.
    CCheckQueueControl<RecordingCheck> control(nullptr);
    std::atomic<int> nRuns{0};
    std::vector<RecordingCheck> vChecks = MakeChecks(3, &nRuns, 1);
    control.Add(vChecks);
    EXPECT_TRUE(control.Wait());
    EXPECT_EQ(nRuns, 0);
}

TEST(CheckQueue, WorkersLeaveWhenInterrupted)
{
    std::atomic<int> nRuns{0};
    RecordingQueue queue(128);
    {
        boost::thread_group workers;
        for (int i = 0; i < 4; i++)
            workers.create_thread([&queue] { queue.Thread(); });
        std::vector<RecordingCheck> vChecks = MakeChecks(500, &nRuns);
        queue.Add(vChecks);
        EXPECT_TRUE(queue.Wait());
        // The queue is empty by now, so this has to wake workers that are waiting for more checks;
        // otherwise join_all would not return.
        workers.interrupt_all();
        workers.join_all();
    }
    EXPECT_EQ(nRuns, 500);
    EXPECT_TRUE(queue.IsIdle());
}

TEST(CheckQueue, ControlOfABusyQueueIsAProgrammingError)
{
    // This style starts the test program anew for the death statement instead of going on from a
    // bare fork, which matters after earlier tests have used threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Add without Wait leaves a check pending. A second user's checks would mix with it and share
    // one result, so the control's constructor asserts that the queue is idle.
    EXPECT_DEATH(
        {
            RecordingQueue queue(128);
            std::vector<RecordingCheck> vChecks(1);
            queue.Add(vChecks);
            CCheckQueueControl<RecordingCheck> control(&queue);
        },
        "isIdle");
}
