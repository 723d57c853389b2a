/*
 * Tests a scheduler that keeps tasks in order of their due time and runs them from ServiceQueue.
 * Some tests queue tasks, ask for a stop and then service the queue on their own thread; others
 * run the loop on boost threads and join them. The loop ends through a stop, a throwing task or an
 * interruption, so a test has to arrange one of these before it waits. QueueInfo then tells which
 * tasks were left behind.
 */
#include "scheduler.h"
#include "sync.h"

#include <atomic>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/thread/thread.hpp>
#include <gtest/gtest.h>

namespace {

// One tick is thus 100 nanoseconds. Amounts given in seconds are written as seconds x 1000 x this
// value.
const int64_t TICKS_PER_MS = 10000;

// Collects task labels from any thread.
struct Recorder {
    CMutex mutex;
    std::vector<std::string> vOrder;
    // The task keeps a pointer to the recorder and its own copy of the label, so the recorder has
    // to outlive the run. The lock is needed because a service thread may add labels.
    CScheduler::Task Add(const std::string& label)
    {
        return [this, label] {
            LOCK(mutex);
            vOrder.push_back(label);
        };
    }
};

} // namespace

TEST(Scheduler, RunsByTimeThenByQueueOrder)
{
    CScheduler s;
    Recorder rec;
    const CScheduler::TimePoint now = CScheduler::ClockNow();
    s.Schedule(rec.Add("late"), now + 30 * TICKS_PER_MS);
    s.Schedule(rec.Add("same-1"), now + 20 * TICKS_PER_MS);
    s.Schedule(rec.Add("early"), now + 10 * TICKS_PER_MS);
    s.Schedule(rec.Add("same-2"), now + 20 * TICKS_PER_MS);
    // A due time in the past is accepted and sorts before the others, although it is queued fifth.
    s.Schedule(rec.Add("past"), now - 10000 * TICKS_PER_MS);
    s.Schedule(rec.Add("same-3"), now + 20 * TICKS_PER_MS);
    // Stop(true) lets the loop empty the queue, tasks due later included, and then return. Without
    // it the call below would go on waiting for new tasks.
    s.Stop(true);
    s.ServiceQueue();
    EXPECT_EQ(rec.vOrder, (std::vector<std::string>{"past", "early", "same-1", "same-2", "same-3", "late"}));
}

TEST(Scheduler, EarlierTaskQueuedDuringLongWaitRunsFirst)
{
    CScheduler s;
    std::atomic<bool> fRan{false};
    // Sends the loop into an hour-long wait. The task queued after the pause has to wake it, or
    // the join would hang for that hour.
    s.ScheduleAfter([] {}, 3600);
    boost::thread t([&s] { s.ServiceQueue(); });
    boost::this_thread::sleep_for(boost::chrono::milliseconds(20));
    const CScheduler::TimePoint tQueued = CScheduler::ClockNow();
    s.Schedule([&] { fRan = true; s.Stop(false); }, tQueued + 30 * TICKS_PER_MS);
    t.join();
    EXPECT_TRUE(fRan);
    EXPECT_GE(CScheduler::ClockNow() - tQueued, 30 * TICKS_PER_MS);
    CScheduler::TimePoint first = 0, last = 0;
    EXPECT_EQ(s.QueueInfo(first, last), 1U); // the one-hour task is still waiting
    // The long task was queued shortly before tQueued, so 3500 seconds instead of 3600 leaves room
    // for that gap.
    EXPECT_GE(first, tQueued + 3500 * 1000 * TICKS_PER_MS);
}

TEST(Scheduler, ScheduleEveryFirstRunsOnePeriodLater)
{
    CScheduler s;
    // Reading the clock before and after the call brackets the due time without knowing the exact
    // moment at which it was computed.
    const CScheduler::TimePoint before = CScheduler::ClockNow();
    s.ScheduleEvery([] {}, 900);
    CScheduler::TimePoint first = 0, last = 0;
    ASSERT_EQ(s.QueueInfo(first, last), 1U);
    EXPECT_GE(first, before + 900 * 1000 * TICKS_PER_MS);
    EXPECT_LE(first, CScheduler::ClockNow() + 900 * 1000 * TICKS_PER_MS);
}

TEST(Scheduler, RepeatingTaskRequeuesAfterEachRunUntilStopped)
{
    CScheduler s;
    int nRuns = 0;
    // A period of 0 makes the task due again at once, so five runs take no waiting.
    s.ScheduleEvery([&] {
        if (++nRuns == 5)
            s.Stop(false);
    }, 0);
    s.ServiceQueue();
    EXPECT_EQ(nRuns, 5);
    CScheduler::TimePoint first = 0, last = 0;
    EXPECT_EQ(s.QueueInfo(first, last), 1U); // the run that saw the stop still queued its successor
}

TEST(Scheduler, ThrowingRepeatingTaskEndsRepetitionAndLeavesLoop)
{
    CScheduler s;
    int nRuns = 0;
    s.ScheduleEvery([&] {
        if (++nRuns == 3)
            throw std::runtime_error("task failed");
    }, 0);
    // The exception reaches the caller of ServiceQueue. The task is queued again only after a run
    // that returns, so the third run leaves the queue empty.
    EXPECT_THROW(s.ServiceQueue(), std::runtime_error);
    EXPECT_EQ(nRuns, 3);
    CScheduler::TimePoint first = 0, last = 0;
    EXPECT_EQ(s.QueueInfo(first, last), 0U);
    // Still usable: a later task runs on the next service call.
    bool fRan = false;
    s.ScheduleAfter([&] { fRan = true; }, 0);
    s.Stop(true);
    s.ServiceQueue();
    EXPECT_TRUE(fRan);
    // Leaving the destructor's assertion unfired shows the servicing count was restored.
}

TEST(Scheduler, StopWithoutDrainFinishesRunningTaskOnly)
{
    CScheduler s;
    Recorder rec;
    const CScheduler::TimePoint now = CScheduler::ClockNow();
    // The stop comes before the label is recorded, which shows that the running task is finished
    // while "second", due at the same time, is left in the queue.
    s.Schedule([&] { s.Stop(false); rec.Add("first")(); }, now);
    s.Schedule(rec.Add("second"), now);
    s.Schedule(rec.Add("third"), now + 10 * TICKS_PER_MS);
    s.ServiceQueue();
    EXPECT_EQ(rec.vOrder, std::vector<std::string>{"first"});
    CScheduler::TimePoint first = 0, last = 0;
    EXPECT_EQ(s.QueueInfo(first, last), 2U);
    // A stopped scheduler's loop returns at once and leaves the queue alone.
    s.ServiceQueue();
    EXPECT_EQ(s.QueueInfo(first, last), 2U);
    EXPECT_EQ(rec.vOrder.size(), 1U);
}

TEST(Scheduler, DrainWaitsForLastTaskThenReturns)
{
    CScheduler s;
    Recorder rec;
    const CScheduler::TimePoint start = CScheduler::ClockNow();
    s.ScheduleAfter(rec.Add("now"), 0);
    s.Schedule(rec.Add("in-40ms"), start + 40 * TICKS_PER_MS);
    boost::thread t([&s] { s.ServiceQueue(); });
    // This may happen before or after the thread has entered the loop; either way the task due in
    // 40 ms must still run.
    s.Stop(true);
    t.join();
    EXPECT_EQ(rec.vOrder, (std::vector<std::string>{"now", "in-40ms"}));
    EXPECT_GE(CScheduler::ClockNow() - start, 40 * TICKS_PER_MS);
}

TEST(Scheduler, QueueInfoReportsCountFirstAndLast)
{
    CScheduler s;
    // The -1 values are markers: an empty queue must leave both outputs untouched.
    CScheduler::TimePoint first = -1, last = -1;
    EXPECT_EQ(s.QueueInfo(first, last), 0U);
    EXPECT_EQ(first, -1);
    EXPECT_EQ(last, -1);
    // The times are bare ticks and nothing is run. The duplicate 7 counts as a task of its own,
    // giving 4.
    for (CScheduler::TimePoint t : {9, 7, 5, 7})
        s.Schedule([] {}, t);
    EXPECT_EQ(s.QueueInfo(first, last), 4U);
    EXPECT_EQ(first, 5);
    EXPECT_EQ(last, 9);
}

TEST(Scheduler, InterruptedWaitLeavesLoopWithQueueIntact)
{
    CScheduler s;
    s.ScheduleAfter([] {}, 3600);
    std::atomic<bool> fInterrupted{false};
    boost::thread t([&] {
        try {
            s.ServiceQueue();
        } catch (const boost::thread_interrupted&) {
            fInterrupted = true;
        }
    });
    boost::this_thread::sleep_for(boost::chrono::milliseconds(20));
    // Boost raises thread_interrupted inside the thread at its wait. It is caught there, and the
    // waiting task must still be queued.
    t.interrupt();
    t.join();
    EXPECT_TRUE(fInterrupted);
    CScheduler::TimePoint first = 0, last = 0;
    EXPECT_EQ(s.QueueInfo(first, last), 1U);
}

// Times past 2262 do not fit the clock's nanoseconds; waiting for them must not
// fail the loop (it used to end with a condition error at once).
TEST(Scheduler, FarFutureTaskWaitsQuietly)
{
    // 400 years are about 1.26 x 10^19 nanoseconds, above the 9.22 x 10^18 an int64_t can hold.
    // The second value overflows even as a number of ticks, so it also tests how the due time is
    // formed.
    for (const int64_t nSeconds : {INT64_C(400) * 365 * 86400, INT64_MAX}) {
        CScheduler s;
        s.ScheduleAfter([] {}, nSeconds);
        // An exception cannot leave the thread function, so it is carried out in this pointer and
        // read only after the join.
        std::exception_ptr pError;
        boost::thread t([&] {
            try {
                s.ServiceQueue();
            } catch (...) {
                pError = std::current_exception();
            }
        });
        boost::this_thread::sleep_for(boost::chrono::milliseconds(20));
        s.Stop(false);
        t.join();
        EXPECT_FALSE(pError) << nSeconds;
        CScheduler::TimePoint first = 0, last = 0;
        EXPECT_EQ(s.QueueInfo(first, last), 1U) << nSeconds;
    }
}

TEST(Scheduler, SeveralThreadsRunEachTaskOnce)
{
    CScheduler s;
    const int nTasks = 400;
    // Sized up front because atomics cannot be copied or moved. The counters are atomic since four
    // threads run the tasks.
    std::vector<std::atomic<int>> vRuns(nTasks);
    const CScheduler::TimePoint now = CScheduler::ClockNow();
    // The due times spread over 0 to 6 ms, so the threads meet both tasks due together and short
    // waits.
    for (int i = 0; i < nTasks; ++i)
        s.Schedule([&vRuns, i] { ++vRuns[i]; }, now + (i % 7) * TICKS_PER_MS);
    boost::thread_group group;
    for (int i = 0; i < 4; ++i)
        group.create_thread([&s] { s.ServiceQueue(); });
    s.Stop(true);
    group.join_all();
    for (int i = 0; i < nTasks; ++i)
        EXPECT_EQ(vRuns[i].load(), 1) << "task " << i;
}

TEST(Scheduler, EmptyTaskRaisesBadFunctionCall)
{
    CScheduler s;
    s.ScheduleAfter(CScheduler::Task(), 0);
    // Queueing an empty task raises nothing; the error appears when the loop calls it.
    EXPECT_THROW(s.ServiceQueue(), boost::bad_function_call);
}
