#ifndef ZELQUENT_CHECKQUEUE_H
#define ZELQUENT_CHECKQUEUE_H

#include "chainlocks.h"
#include "sync.h"

#include <algorithm>
#include <cassert>
#include <vector>

#include <boost/thread/condition_variable.hpp>
#include <boost/thread/thread.hpp>

/** The most script-check threads, the master included (-par). */
static const int MAX_SCRIPTCHECK_THREADS = 16;

/**
 * A queue of checks that worker threads and one master run together. The master adds
 * the checks of one block, then Wait()s: it runs batches itself until every check added
 * has finished, and gets their combined result. T must be default-constructible,
 * swappable (member swap) and callable with no arguments, returning bool.
 *
 * Checks are swapped, never copied, from the caller's vector into the queue and from the
 * queue into the batches; the queue is a stack (order of results does not matter).
 * Batches shrink as the queue drains: a thread takes max(1, min(nBatchSize, queued /
 * (nTotal + nIdle + 1))) checks, counting the idle threads about to wake, so that all
 * threads finish at about the same time. A failed check makes every later batch skip
 * its work, so the queue still drains quickly and the master returns false.
 *
 * One mutex guards all state and is held only for bookkeeping and moving checks, never
 * while checks run; a leaf lock. Workers wait on condWorker (an interruption point: the
 * thread group ends them at shutdown), the master on condMaster. Add wakes workers; the
 * worker that finishes the last check wakes the master; the master never wakes workers.
 * Only one master at a time (block connection runs under cs_main).
 */
template <typename T>
class CCheckQueue
{
public:
    explicit CCheckQueue(unsigned int nBatchSizeIn) : nBatchSize(nBatchSizeIn) {}

    CCheckQueue(const CCheckQueue&) = delete;
    CCheckQueue& operator=(const CCheckQueue&) = delete;

    /** Worker entry: runs checks until the thread is interrupted. */
    void Thread() { Loop(false); }

    /** Master: helps until every check added has finished; true when all passed. Resets
     *  the combined result for the next user. Not an interruption point: the checks may
     *  refer to the master's data, so it always waits for them. */
    bool Wait()
    {
        boost::this_thread::disable_interruption noInterruption;
        return Loop(true);
    }

    /** Moves the checks onto the queue (vChecks is left holding default checks) and wakes
     *  one worker for one check, all for more, none for none. */
    void Add(std::vector<T>& vChecks)
    {
        LOCK(mutex);
        for (T& check : vChecks) {
            queue.emplace_back();
            check.swap(queue.back());
        }
        nRemaining += vChecks.size();
        if (vChecks.size() == 1)
            condWorker.notify_one();
        else if (vChecks.size() > 1)
            condWorker.notify_all();
    }

    /** Nobody busy, nothing pending, no failure recorded. */
    bool IsIdle()
    {
        LOCK(mutex);
        return nTotal == nIdle && nRemaining == 0 && fAllOk;
    }

private:
    bool Loop(bool fMaster)
    {
        boost::condition_variable_any& cond = fMaster ? condMaster : condWorker;
        std::vector<T> vBatch;
        vBatch.reserve(nBatchSize);
        unsigned int nNow = 0; // size of the batch just run
        bool fOk = true;
        while (true) {
            {
                WAIT_LOCK(mutex, lock);
                if (nNow) {
                    fAllOk = fAllOk && fOk;
                    nRemaining -= nNow;
                    if (nRemaining == 0 && !fMaster)
                        condMaster.notify_one();
                } else {
                    ++nTotal;
                }
                while (queue.empty()) {
                    if ((fMaster || fQuit) && nRemaining == 0) {
                        --nTotal;
                        const bool fRet = fAllOk;
                        if (fMaster)
                            fAllOk = true;
                        return fRet;
                    }
                    ++nIdle;
                    try {
                        cond.wait(lock);
                    } catch (...) {
                        // Interrupted: this thread leaves the loop for good.
                        --nIdle;
                        --nTotal;
                        throw;
                    }
                    --nIdle;
                }
                const unsigned int nShare = static_cast<unsigned int>(queue.size()) /
                                            static_cast<unsigned int>(nIdle + nTotal + 1);
                nNow = std::max(1U, std::min(nBatchSize, nShare));
                vBatch.resize(nNow);
                for (unsigned int i = 0; i < nNow; ++i) {
                    vBatch[i].swap(queue.back());
                    queue.pop_back();
                }
                fOk = fAllOk;
            }
            for (T& check : vBatch) {
                if (!fOk)
                    break;
                fOk = check();
            }
            vBatch.clear();
        }
    }

    // The master takes it under cs_main (doc/lockorder.md).
    CMutex mutex ACQUIRED_AFTER(cs_main);
    boost::condition_variable_any condWorker;
    boost::condition_variable_any condMaster;
    /** Checks not yet taken. */
    std::vector<T> queue GUARDED_BY(mutex);
    /** Threads (workers and master) waiting on a condition variable. */
    int nIdle GUARDED_BY(mutex) = 0;
    /** Threads inside the loop: the workers, and the master while it waits for a block. */
    int nTotal GUARDED_BY(mutex) = 0;
    /** Combined result of the batches finished so far. */
    bool fAllOk GUARDED_BY(mutex) = true;
    /** Checks added but not finished, those in threads' batches included. */
    unsigned int nRemaining GUARDED_BY(mutex) = 0;
    /** Lets workers leave once nothing is left; never set by the daemon. */
    bool fQuit GUARDED_BY(mutex) = false;
    /** Upper bound of one batch. */
    const unsigned int nBatchSize;
};

/**
 * The scope of one block's checks. Over a queue, it requires the queue idle, forwards Add
 * and Wait, and waits in its destructor when Wait was not called, so an early return
 * still drains the queue before the checks' data goes away. Over null (checks run inline)
 * Add does nothing and Wait is true.
 */
template <typename T>
class CCheckQueueControl
{
public:
    explicit CCheckQueueControl(CCheckQueue<T>* pqueueIn) : pqueue(pqueueIn)
    {
        if (pqueue) {
            const bool isIdle = pqueue->IsIdle();
            assert(isIdle);
        }
    }

    CCheckQueueControl(const CCheckQueueControl&) = delete;
    CCheckQueueControl& operator=(const CCheckQueueControl&) = delete;

    bool Wait()
    {
        if (!pqueue)
            return true;
        const bool fRet = pqueue->Wait();
        fDone = true;
        return fRet;
    }

    void Add(std::vector<T>& vChecks)
    {
        if (pqueue)
            pqueue->Add(vChecks);
    }

    ~CCheckQueueControl()
    {
        if (!fDone)
            Wait();
    }

private:
    CCheckQueue<T>* const pqueue;
    bool fDone = false;
};

#endif // ZELQUENT_CHECKQUEUE_H
