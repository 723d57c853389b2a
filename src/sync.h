#ifndef ZELQUENT_SYNC_H
#define ZELQUENT_SYNC_H

#include <mutex>

/**
 * A recursive critical section: the thread that holds it may take it again, and
 * must release it as often as it took it.
 */
class CCriticalSection : public std::recursive_mutex
{
public:
    CCriticalSection() = default;
    CCriticalSection(const CCriticalSection&) = delete;
    CCriticalSection& operator=(const CCriticalSection&) = delete;
};

/**
 * Holds a critical section for the scope. Blocking by default; with fTry it makes
 * one attempt and records whether it got the section. A try by a thread that
 * already holds the section succeeds (the section is recursive). The destructor
 * releases only what this object took.
 */
class CScopedLock
{
public:
    explicit CScopedLock(CCriticalSection& csIn, bool fTry = false)
        : cs(csIn), fOwned(false)
    {
        if (fTry) {
            fOwned = cs.try_lock();
        } else {
            cs.lock();
            fOwned = true;
        }
    }

    ~CScopedLock()
    {
        if (fOwned)
            cs.unlock();
    }

    CScopedLock(const CScopedLock&) = delete;
    CScopedLock& operator=(const CScopedLock&) = delete;

    bool OwnsLock() const { return fOwned; }
    explicit operator bool() const { return fOwned; }

private:
    CCriticalSection& cs;
    bool fOwned;
};

#endif // ZELQUENT_SYNC_H
