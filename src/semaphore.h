#ifndef ZELQUENT_SEMAPHORE_H
#define ZELQUENT_SEMAPHORE_H

#include "sync.h"

#include <boost/thread/condition_variable.hpp>

/** A counting semaphore. Its lock is a leaf: held only around the count. */
class CSemaphore
{
public:
    explicit CSemaphore(int nInitial) : nCount(nInitial) {}

    /** Blocks until the count is positive, then takes one; an interruption of the
     *  waiting boost thread ends the wait (boost::thread_interrupted). */
    void wait();
    /** Takes one when the count is positive; says whether it did. */
    bool try_wait();
    /** Gives one back and wakes one waiter. */
    void post();

private:
    CMutex cs_semaphore;
    boost::condition_variable_any condition;
    int nCount GUARDED_BY(cs_semaphore);
};

/** At most one slot of a semaphore, given back when released, moved away or destroyed. */
class CSemaphoreGrant
{
public:
    CSemaphoreGrant() = default;
    explicit CSemaphoreGrant(CSemaphore& sema, bool fTry = false);
    ~CSemaphoreGrant() { Release(); }
    CSemaphoreGrant(const CSemaphoreGrant&) = delete;
    CSemaphoreGrant& operator=(const CSemaphoreGrant&) = delete;

    void Acquire();
    bool TryAcquire();
    void Release();
    /** The target gives back a slot it holds, then holds this one; this one holds none. */
    void MoveTo(CSemaphoreGrant& grant);
    explicit operator bool() const { return fHaveGrant; }

private:
    CSemaphore* sem = nullptr;
    bool fHaveGrant = false;
};

#endif // ZELQUENT_SEMAPHORE_H
