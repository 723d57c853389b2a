#ifndef ZELQUENT_HTTPWORKQUEUE_H
#define ZELQUENT_HTTPWORKQUEUE_H

#include "sync.h"

#include <boost/thread/condition_variable.hpp>

#include <cstddef>
#include <deque>
#include <memory>

/**
 * A bounded FIFO of work items served by a fixed pool of worker threads. A full queue
 * refuses new items (the caller answers them at once) instead of growing. Items are
 * served strictly in arrival order by whichever worker is free; once interrupted, no
 * further item is taken, and items still pending are destroyed with the queue.
 */
template <typename WorkItem>
class WorkQueue
{
public:
    explicit WorkQueue(size_t nMaxDepth) : maxDepth(nMaxDepth < 1 ? 1 : nMaxDepth) {}
    WorkQueue(const WorkQueue&) = delete;
    WorkQueue& operator=(const WorkQueue&) = delete;

    /** Takes the item unless maxDepth items are pending; on false the caller keeps it. */
    bool Enqueue(std::unique_ptr<WorkItem>& item)
    {
        LOCK(cs);
        if (pending.size() >= maxDepth)
            return false;
        pending.push_back(std::move(item));
        cond.notify_one();
        return true;
    }

    /** The worker loop: runs items until Interrupt; each item is destroyed after it ran. */
    void Run()
    {
        WorkerCount count(*this);
        while (true) {
            std::unique_ptr<WorkItem> item;
            {
                WAIT_LOCK(cs, lock);
                while (running && pending.empty())
                    cond.wait(lock);
                if (!running)
                    break;
                item = std::move(pending.front());
                pending.pop_front();
            }
            (*item)();
        }
    }

    /** No further item is taken; waiting workers wake and leave. */
    void Interrupt()
    {
        LOCK(cs);
        running = false;
        cond.notify_all();
    }

    /** Returns once no worker is inside Run. */
    void WaitForWorkers()
    {
        WAIT_LOCK(cs, lock);
        while (numWorkers > 0)
            cond.wait(lock);
    }

private:
    // Counts the calling thread in for the life of one Run, also when it unwinds.
    class WorkerCount
    {
    public:
        explicit WorkerCount(WorkQueue& queueIn) : queue(queueIn)
        {
            LOCK(queue.cs);
            queue.numWorkers++;
        }
        ~WorkerCount()
        {
            LOCK(queue.cs);
            queue.numWorkers--;
            queue.cond.notify_all();
        }
        WorkerCount(const WorkerCount&) = delete;
        WorkerCount& operator=(const WorkerCount&) = delete;

    private:
        WorkQueue& queue;
    };

    // Leaf lock (doc/lockorder.md): items run with it released.
    CMutex cs;
    boost::condition_variable_any cond;
    std::deque<std::unique_ptr<WorkItem>> pending GUARDED_BY(cs);
    bool running GUARDED_BY(cs) = true;
    const size_t maxDepth;
    int numWorkers GUARDED_BY(cs) = 0;
};

#endif // ZELQUENT_HTTPWORKQUEUE_H
