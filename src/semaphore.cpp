/*
 * Counts free slots under a mutex; a grant holds at most one, and its flag decides whether a
 * release posts it back.
 */
#include "semaphore.h"

void CSemaphore::wait()
{
    WAIT_LOCK(cs_semaphore, lock);
    // condition_variable_any's wait is an interruption point of a boost thread.
    while (nCount < 1)
        condition.wait(lock);
    nCount--;
}

bool CSemaphore::try_wait()
{
    LOCK(cs_semaphore);
    if (nCount < 1) return false;
    nCount--;
    return true;
}

void CSemaphore::post()
{
    {
        LOCK(cs_semaphore);
        nCount++;
    }
    condition.notify_one();
}

CSemaphoreGrant::CSemaphoreGrant(CSemaphore& sema, bool fTry) : sem(&sema)
{
    if (fTry)
        TryAcquire();
    else
        Acquire();
}

void CSemaphoreGrant::Acquire()
{
    if (fHaveGrant || sem == nullptr) return;
    sem->wait();
    // Set only after the wait returns, so an interrupted wait leaves nothing to post.
    fHaveGrant = true;
}

bool CSemaphoreGrant::TryAcquire()
{
    if (!fHaveGrant && sem != nullptr && sem->try_wait()) fHaveGrant = true;
    return fHaveGrant;
}

void CSemaphoreGrant::Release()
{
    if (!fHaveGrant) return;
    sem->post();
    fHaveGrant = false;
}

void CSemaphoreGrant::MoveTo(CSemaphoreGrant& grant)
{
    // Must come before sem changes, or the target's slot would go back to the wrong semaphore.
    grant.Release();
    grant.sem = sem;
    grant.fHaveGrant = fHaveGrant;
    // Otherwise both grants would post the one moved slot.
    fHaveGrant = false;
}
