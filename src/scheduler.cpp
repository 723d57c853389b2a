#include "scheduler.h"

#include <algorithm>
#include <cassert>
#include <limits>
#include <utility>

#include <boost/chrono/system_clocks.hpp>

namespace {

typedef boost::chrono::duration<int64_t, boost::ratio<1, 10000000>> Ticks;

// A wait ends at most a day ahead. The clock counts nanoseconds, so a task due
// after 2262 would overflow it and make the wait itself fail; the service loop
// re-reads the time after every wake-up and simply waits again.
boost::chrono::system_clock::time_point WaitDeadline(CScheduler::TimePoint t)
{
    const CScheduler::TimePoint nLimit = CScheduler::ClockNow() + INT64_C(86400) * 10000000;
    return boost::chrono::system_clock::time_point(
        boost::chrono::duration_cast<boost::chrono::system_clock::duration>(Ticks(std::min(t, nLimit))));
}

// Releases a held lock for its lifetime and takes it back on the way out, also
// when an exception passes.
class ScopedUnlock
{
public:
    explicit ScopedUnlock(CScopedLock<CMutex>& lockIn) : lock(lockIn) { lock.unlock(); }
    ~ScopedUnlock() { lock.lock(); }
    ScopedUnlock(const ScopedUnlock&) = delete;
    ScopedUnlock& operator=(const ScopedUnlock&) = delete;

private:
    CScopedLock<CMutex>& lock;
};

void RunAndReschedule(CScheduler* s, const CScheduler::Task& f, int64_t nSeconds)
{
    f();
    s->ScheduleAfter([s, f, nSeconds] { RunAndReschedule(s, f, nSeconds); }, nSeconds);
}

} // namespace

CScheduler::CScheduler() : nThreadsServicingQueue(0), fStopRequested(false), fStopWhenEmpty(false)
{
}

CScheduler::~CScheduler()
{
    LOCK(newTaskMutex);
    assert(nThreadsServicingQueue == 0);
}

CScheduler::TimePoint CScheduler::ClockNow()
{
    return boost::chrono::duration_cast<Ticks>(
               boost::chrono::system_clock::now().time_since_epoch())
        .count();
}

void CScheduler::ServiceQueue()
{
    WAIT_LOCK(newTaskMutex, lock);
    ++nThreadsServicingQueue;

    try {
        while (!ShouldStop()) {
            while (!ShouldStop() && mapTasks.empty())
                newTaskScheduled.wait(lock);

            while (!ShouldStop() && !mapTasks.empty()) {
                const TimePoint deadline = mapTasks.begin()->first;
                if (ClockNow() >= deadline)
                    break;
                newTaskScheduled.wait_until(lock, WaitDeadline(deadline));
                if (ClockNow() >= deadline)
                    break;
            }

            if (ShouldStop() || mapTasks.empty())
                continue;

            Task f = mapTasks.begin()->second;
            mapTasks.erase(mapTasks.begin());

            {
                ScopedUnlock unlock(lock);
                f();
            }
        }
    } catch (...) {
        // The lock is held again here (the guard took it back if the task threw).
        --nThreadsServicingQueue;
        throw;
    }

    --nThreadsServicingQueue;
    newTaskScheduled.notify_one();
}

void CScheduler::Schedule(Task f, TimePoint t)
{
    {
        LOCK(newTaskMutex);
        mapTasks.insert(std::make_pair(t, std::move(f)));
    }
    newTaskScheduled.notify_one();
}

void CScheduler::ScheduleAfter(Task f, int64_t nSeconds)
{
    // Saturate rather than wrap: an absurd delay means "never", not "long ago".
    const int64_t nTicksPerSecond = 10000000;
    const int64_t nMax = std::numeric_limits<int64_t>::max();
    const int64_t nMin = std::numeric_limits<int64_t>::min();
    int64_t nDelta;
    if (nSeconds > nMax / nTicksPerSecond)
        nDelta = nMax;
    else if (nSeconds < nMin / nTicksPerSecond)
        nDelta = nMin;
    else
        nDelta = nSeconds * nTicksPerSecond;

    const TimePoint now = ClockNow();
    TimePoint t;
    if (nDelta > 0 && now > nMax - nDelta)
        t = nMax;
    else if (nDelta < 0 && now < nMin - nDelta)
        t = nMin;
    else
        t = now + nDelta;
    Schedule(std::move(f), t);
}

void CScheduler::ScheduleEvery(Task f, int64_t nSeconds)
{
    ScheduleAfter([this, f, nSeconds] { RunAndReschedule(this, f, nSeconds); }, nSeconds);
}

void CScheduler::Stop(bool fDrain)
{
    {
        LOCK(newTaskMutex);
        if (fDrain)
            fStopWhenEmpty = true;
        else
            fStopRequested = true;
    }
    newTaskScheduled.notify_all();
}

size_t CScheduler::QueueInfo(TimePoint& first, TimePoint& last) const
{
    LOCK(newTaskMutex);
    size_t nResult = mapTasks.size();
    if (!mapTasks.empty()) {
        first = mapTasks.begin()->first;
        last = mapTasks.rbegin()->first;
    }
    return nResult;
}
