#ifndef ZELQUENT_TEST_UTIL_LOCKHELDELSEWHERE_H
#define ZELQUENT_TEST_UTIL_LOCKHELDELSEWHERE_H

// A lock held by another thread for a while, for tests of code that must not wait for it.

#include <condition_variable>
#include <thread>

#include "sync.h"

/** Takes the lock on a thread of its own and keeps it until Release() or destruction;
 *  the constructor returns once the lock is held. */
template <typename Mutex>
class LockHeldElsewhere
{
    CMutex mutex;
    std::condition_variable_any cv;
    bool fHeld = false;
    bool fRelease = false;
    std::thread holder;

public:
    explicit LockHeldElsewhere(Mutex& lockToHold, const char* pszName)
    {
        holder = std::thread([this, &lockToHold, pszName]() {
            CScopedLock<Mutex> held(lockToHold, pszName, __FILE__, __LINE__);
            WAIT_LOCK(mutex, lock);
            fHeld = true;
            cv.notify_all();
            cv.wait(lock, [this]() { return fRelease; });
        });
        WAIT_LOCK(mutex, lock);
        cv.wait(lock, [this]() { return fHeld; });
    }

    LockHeldElsewhere(const LockHeldElsewhere&) = delete;
    LockHeldElsewhere& operator=(const LockHeldElsewhere&) = delete;

    ~LockHeldElsewhere() { Release(); }

    /** Lets the other thread give the lock up and waits for it to end. */
    void Release()
    {
        if (!holder.joinable())
            return;
        {
            LOCK(mutex);
            fRelease = true;
        }
        cv.notify_all();
        holder.join();
    }
};

#endif // ZELQUENT_TEST_UTIL_LOCKHELDELSEWHERE_H
