#ifndef ZELQUENT_SCHEDULER_H
#define ZELQUENT_SCHEDULER_H

#include <cstddef>
#include <cstdint>
#include <map>

#include "sync.h"

#include <boost/function.hpp>
#include <boost/thread/condition_variable.hpp>

/**
 * Runs small jobs at given wall-clock times on threads the caller lends it through
 * ServiceQueue. Time points are 100-nanosecond ticks since 1970-01-01 UTC; the mock
 * clock is never used here, so scheduled maintenance keeps real time.
 */
class CScheduler
{
public:
    typedef boost::function<void()> Task;
    typedef int64_t TimePoint;

    CScheduler();
    ~CScheduler();

    CScheduler(const CScheduler&) = delete;
    CScheduler& operator=(const CScheduler&) = delete;

    /** Wall clock now, in the scheduler's ticks. */
    static TimePoint ClockNow();

    void Schedule(Task f, TimePoint t);
    void ScheduleAfter(Task f, int64_t nSeconds);
    /** First run nSeconds from now; each next run nSeconds after the previous one ended. */
    void ScheduleEvery(Task f, int64_t nSeconds);

    /** Service loop; returns once stopped, passes on any exception (interruption included). */
    void ServiceQueue();

    /** fDrain: keep running until the queue is empty; otherwise stop after the running task. */
    void Stop(bool fDrain);

    /** Number of queued tasks; first/last are set only when it is not 0. */
    size_t QueueInfo(TimePoint& first, TimePoint& last) const;

private:
    bool ShouldStop() const EXCLUSIVE_LOCKS_REQUIRED(newTaskMutex)
    {
        return fStopRequested || (fStopWhenEmpty && mapTasks.empty());
    }

    // Leaf lock (doc/lockorder.md): tasks run with it released.
    mutable CMutex newTaskMutex;
    // Any-lock form so that waits stay interruption points of the servicing thread.
    boost::condition_variable_any newTaskScheduled;
    std::multimap<TimePoint, Task> mapTasks GUARDED_BY(newTaskMutex);
    int nThreadsServicingQueue GUARDED_BY(newTaskMutex);
    bool fStopRequested GUARDED_BY(newTaskMutex);
    bool fStopWhenEmpty GUARDED_BY(newTaskMutex);
};

#endif // ZELQUENT_SCHEDULER_H
