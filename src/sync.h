#ifndef ZELQUENT_SYNC_H
#define ZELQUENT_SYNC_H

#include "threadsafety.h"

#include <atomic>
#include <mutex>
#include <shared_mutex>

/**
 * The one lock style of the tree.
 *
 * - CCriticalSection: recursive; the thread that holds it may take it again and must
 *   release it as often. cs_main and the other "big" locks are of this type.
 * - CMutex: not recursive; for leaf locks that guard a few fields and call nothing
 *   that locks, and for waits on a condition variable.
 * - CSharedMutex: readers share it, a writer takes it alone.
 *
 * Take them only through LOCK, LOCK2, TRY_LOCK or WAIT_LOCK (or CScopedLock /
 * CSharedLock directly): those carry the name and place that the lock-order checker
 * reports. A condition variable waits on the scoped lock itself
 * (boost::condition_variable_any where the wait must be an interruption point).
 *
 * Every lock is declared beside the data it guards, with GUARDED_BY on that data, and
 * functions that expect a lock held say so with EXCLUSIVE_LOCKS_REQUIRED; Clang checks
 * both with -Wthread-safety. Every named lock has its place in the one lock-order list,
 * doc/lockorder.md; where two locks nest and one declaration sees the other, it writes
 * the order too (ACQUIRED_AFTER or ACQUIRED_BEFORE), which Clang checks with
 * -Wthread-safety-beta.
 *
 * Globals: each process-wide object is declared once, in its subsystem's header, with
 * the lock that guards it (or "constant after start-up", or std::atomic) and its owner:
 * who creates it, starts it, stops it and resets it. Nothing but constants is built
 * before main; objects that need the clock, random numbers or other objects are built on
 * first use or by start-up. See doc/globals.md.
 */

/**
 * Lock-order checker. When on, every lock taken through CScopedLock or CSharedLock is
 * recorded per thread, and each pair (held, then taken) is remembered with the places
 * where both were taken. Taking two locks in the order opposite to one seen before is a
 * potential deadlock: both orders are written to standard error and the process
 * aborts. Recursive re-entry and try-locks never count as an order (neither can block).
 * On by default in builds configured with ZELQ_DEBUG_LOCKORDER; tests may switch it.
 */
namespace lockorder {
// Written before threads start (or by a test between cases); read on every lock.
extern std::atomic<bool> fChecking;
inline bool IsChecking() { return fChecking.load(std::memory_order_relaxed); }
void SetChecking(bool fOn);
void Enter(const void* mutex, const char* name, const char* file, int line, bool fTry);
void Leave(const void* mutex);
void Forget(const void* mutex);
bool Holds(const void* mutex);
/** Aborts with the lock's name and place when checking is on and it is not held. */
void AssertHeld(const void* mutex, const char* name, const char* file, int line);
} // namespace lockorder

#if defined(__SANITIZE_THREAD__)
#define ZELQ_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ZELQ_THREAD_SANITIZER 1
#endif
#endif
#ifdef ZELQ_THREAD_SANITIZER
#include <sanitizer/tsan_interface.h>
#endif

namespace sync_detail {
// ThreadSanitizer learns that a lock is gone from pthread's destroy calls, which the
// statically initialised standard mutexes never make. Without this, a lock built where an
// old one lay (a later stack frame, placement new) would inherit the old one's lock-order
// history, as the checker above would without Forget.
template <typename Native>
inline void AnnounceDestroyed(Native& m)
{
#ifdef ZELQ_THREAD_SANITIZER
    __tsan_mutex_destroy(static_cast<void*>(m.native_handle()), 0);
#else
    (void)m;
#endif
}
} // namespace sync_detail

class CAPABILITY("mutex") CCriticalSection
{
public:
    CCriticalSection() = default;
    ~CCriticalSection()
    {
        lockorder::Forget(this);
        sync_detail::AnnounceDestroyed(m);
    }
    CCriticalSection(const CCriticalSection&) = delete;
    CCriticalSection& operator=(const CCriticalSection&) = delete;

    void lock() ACQUIRE() { m.lock(); }
    void unlock() RELEASE() { m.unlock(); }
    bool try_lock() TRY_ACQUIRE(true) { return m.try_lock(); }

    // Lets LOCKS_EXCLUDED-style negative requirements name the lock (!cs).
    const CCriticalSection& operator!() const { return *this; }

private:
    std::recursive_mutex m;
};

class CAPABILITY("mutex") CMutex
{
public:
    CMutex() = default;
    ~CMutex()
    {
        lockorder::Forget(this);
        sync_detail::AnnounceDestroyed(m);
    }
    CMutex(const CMutex&) = delete;
    CMutex& operator=(const CMutex&) = delete;

    void lock() ACQUIRE() { m.lock(); }
    void unlock() RELEASE() { m.unlock(); }
    bool try_lock() TRY_ACQUIRE(true) { return m.try_lock(); }

    const CMutex& operator!() const { return *this; }

private:
    std::mutex m;
};

class CAPABILITY("shared_mutex") CSharedMutex
{
public:
    CSharedMutex() = default;
    ~CSharedMutex()
    {
        lockorder::Forget(this);
        sync_detail::AnnounceDestroyed(m);
    }
    CSharedMutex(const CSharedMutex&) = delete;
    CSharedMutex& operator=(const CSharedMutex&) = delete;

    void lock() ACQUIRE() { m.lock(); }
    void unlock() RELEASE() { m.unlock(); }
    bool try_lock() TRY_ACQUIRE(true) { return m.try_lock(); }
    void lock_shared() ACQUIRE_SHARED() { m.lock_shared(); }
    void unlock_shared() RELEASE_SHARED() { m.unlock_shared(); }

private:
    std::shared_mutex m;
};

/**
 * Holds a lock for the scope. Blocking by default; with fTry it makes one attempt and
 * records whether it got the lock (a try by a thread that already holds a recursive
 * section succeeds). The destructor releases only what this object holds. lock() and
 * unlock() make it usable as the lock of a condition variable wait.
 */
template <typename Mutex>
class SCOPED_CAPABILITY CScopedLock
{
public:
    CScopedLock(Mutex& mutexIn, const char* pszName, const char* pszFile, int nLine, bool fTry = false)
        ACQUIRE(mutexIn)
        : mutex(mutexIn), name(pszName), file(pszFile), line(nLine)
    {
        if (fTry)
            TryEnter();
        else
            Enter();
    }

    explicit CScopedLock(Mutex& mutexIn, bool fTry = false) ACQUIRE(mutexIn)
        : CScopedLock(mutexIn, "unnamed lock", "?", 0, fTry)
    {
    }

    ~CScopedLock() RELEASE()
    {
        if (fOwned)
            Exit();
    }

    CScopedLock(const CScopedLock&) = delete;
    CScopedLock& operator=(const CScopedLock&) = delete;

    bool OwnsLock() const { return fOwned; }
    explicit operator bool() const { return fOwned; }

    void lock() ACQUIRE() { Enter(); }
    void unlock() RELEASE() { Exit(); }
    bool try_lock() TRY_ACQUIRE(true) { return TryEnter(); }

private:
    void Enter() NO_THREAD_SAFETY_ANALYSIS
    {
        if (lockorder::IsChecking()) lockorder::Enter(&mutex, name, file, line, false);
        mutex.lock();
        fOwned = true;
    }

    bool TryEnter() NO_THREAD_SAFETY_ANALYSIS
    {
        fOwned = mutex.try_lock();
        if (fOwned && lockorder::IsChecking()) lockorder::Enter(&mutex, name, file, line, true);
        return fOwned;
    }

    void Exit() NO_THREAD_SAFETY_ANALYSIS
    {
        fOwned = false;
        mutex.unlock();
        if (lockorder::IsChecking()) lockorder::Leave(&mutex);
    }

    Mutex& mutex;
    const char* name;
    const char* file;
    int line;
    bool fOwned = false;
};

/** Holds a shared mutex in shared (reader) mode for the scope. */
class SCOPED_CAPABILITY CSharedLock
{
public:
    CSharedLock(CSharedMutex& mutexIn, const char* pszName, const char* pszFile, int nLine)
        ACQUIRE_SHARED(mutexIn)
        : mutex(mutexIn)
    {
        if (lockorder::IsChecking()) lockorder::Enter(&mutex, pszName, pszFile, nLine, false);
        mutex.lock_shared();
    }

    ~CSharedLock() RELEASE()
    {
        mutex.unlock_shared();
        if (lockorder::IsChecking()) lockorder::Leave(&mutex);
    }

    CSharedLock(const CSharedLock&) = delete;
    CSharedLock& operator=(const CSharedLock&) = delete;

private:
    CSharedMutex& mutex;
};

#define ZELQ_LOCK_PASTE2(a, b) a##b
#define ZELQ_LOCK_PASTE(a, b) ZELQ_LOCK_PASTE2(a, b)
#define ZELQ_LOCK_NAME(n) ZELQ_LOCK_PASTE(n, __LINE__)

#define LOCK(cs) CScopedLock ZELQ_LOCK_NAME(criticalblock)(cs, #cs, __FILE__, __LINE__)
#define LOCK2(cs1, cs2)                                                     \
    CScopedLock ZELQ_LOCK_NAME(criticalblock1)(cs1, #cs1, __FILE__, __LINE__); \
    CScopedLock ZELQ_LOCK_NAME(criticalblock2)(cs2, #cs2, __FILE__, __LINE__)
#define TRY_LOCK(cs, name) CScopedLock name(cs, #cs, __FILE__, __LINE__, true)
#define WAIT_LOCK(cs, name) CScopedLock name(cs, #cs, __FILE__, __LINE__)
#define READ_LOCK(cs) CSharedLock ZELQ_LOCK_NAME(sharedblock)(cs, #cs, __FILE__, __LINE__)

template <typename Mutex>
inline void AssertLockHeldInternal(const char* pszName, const char* pszFile, int nLine, Mutex* cs)
    ASSERT_CAPABILITY(cs)
{
    lockorder::AssertHeld(cs, pszName, pszFile, nLine);
}
#define AssertLockHeld(cs) AssertLockHeldInternal(#cs, __FILE__, __LINE__, &(cs))

#endif // ZELQUENT_SYNC_H
