#include "sync.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace lockorder {

#ifdef ZELQ_DEBUG_LOCKORDER
std::atomic<bool> fChecking{true};
#else
std::atomic<bool> fChecking{false};
#endif

namespace {

struct LockPlace {
    const void* mutex;
    const char* name;
    const char* file;
    int line;
    bool fTry;
};

typedef std::vector<LockPlace> LockStack;

// The locks this thread holds, oldest first. The stack is reached through a trivially
// destructible pointer: after the thread's owner object is gone (the main thread's goes
// before static destructors run, which may still lock), the pointer is null and nothing
// is tracked, instead of touching a destroyed vector.
struct ThreadLockStackOwner {
    LockStack* pStack;
    ~ThreadLockStackOwner();
};

thread_local LockStack* pThreadLocks = nullptr;
thread_local bool fThreadLocksGone = false;

ThreadLockStackOwner::~ThreadLockStackOwner()
{
    pThreadLocks = nullptr;
    fThreadLocksGone = true;
    delete pStack;
}

LockStack* ThreadLocks()
{
    if (!pThreadLocks && !fThreadLocksGone) {
        thread_local ThreadLockStackOwner owner{new LockStack()};
        pThreadLocks = owner.pStack;
    }
    return pThreadLocks;
}

// Every (held, taken) pair seen so far, with the stack at the moment the second lock
// was taken. Guarded by its own plain mutex, which is a leaf: nothing is called with it
// held that could lock again.
struct OrderTable {
    std::mutex mutex;
    std::map<std::pair<const void*, const void*>, LockStack> pairs;
    bool fEverUsed = false;
};

OrderTable& Table()
{
    // Never destroyed, so mutexes freed by late static destructors can still report.
    static OrderTable* table = new OrderTable();
    return *table;
}

std::string Describe(const LockStack& stack)
{
    std::string text;
    for (const LockPlace& place : stack) {
        text += " ";
        text += place.name;
        text += "  ";
        text += place.file;
        text += ":";
        text += std::to_string(place.line);
        if (place.fTry) text += " (try)";
        text += "\n";
    }
    return text;
}

[[noreturn]] void ReportDeadlock(const LockStack& previous, const LockStack& current)
{
    const std::string text = "POTENTIAL DEADLOCK DETECTED\nPrevious lock order was:\n" + Describe(previous) +
                             "Current lock order is:\n" + Describe(current);
    std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
    std::abort();
}

} // namespace

void SetChecking(bool fOn)
{
    fChecking.store(fOn);
}

void Enter(const void* mutex, const char* name, const char* file, int line, bool fTry)
{
    LockStack* pStack = ThreadLocks();
    if (!pStack) return;
    LockStack& stack = *pStack;
    bool fReentry = false;
    for (const LockPlace& place : stack)
        if (place.mutex == mutex) fReentry = true;
    stack.push_back(LockPlace{mutex, name, file, line, fTry});
    if (fReentry || fTry) return;

    OrderTable& table = Table();
    std::unique_lock<std::mutex> guard(table.mutex);
    table.fEverUsed = true;
    for (size_t i = 0; i + 1 < stack.size(); ++i) {
        const void* held = stack[i].mutex;
        if (held == mutex) continue;
        const auto order = std::make_pair(held, mutex);
        if (table.pairs.count(order)) continue;
        table.pairs.emplace(order, stack);
        const auto reverse = table.pairs.find(std::make_pair(mutex, held));
        if (reverse != table.pairs.end()) {
            const LockStack previous = reverse->second;
            const LockStack current = stack;
            guard.unlock();
            ReportDeadlock(previous, current);
        }
    }
}

void Leave(const void* mutex)
{
    LockStack* pStack = ThreadLocks();
    if (!pStack) return;
    LockStack& stack = *pStack;
    // Usually the newest; a lock released out of order is found further down. A lock
    // taken before checking was switched on is simply not there.
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
        if (it->mutex == mutex) {
            stack.erase(std::next(it).base());
            return;
        }
    }
}

void Forget(const void* mutex)
{
    OrderTable& table = Table();
    std::lock_guard<std::mutex> guard(table.mutex);
    if (!table.fEverUsed) return;
    // A later mutex at the same address must not inherit this one's orders.
    for (auto it = table.pairs.begin(); it != table.pairs.end();) {
        if (it->first.first == mutex || it->first.second == mutex)
            it = table.pairs.erase(it);
        else
            ++it;
    }
}

bool Holds(const void* mutex)
{
    const LockStack* pStack = ThreadLocks();
    if (!pStack) return false;
    for (const LockPlace& place : *pStack)
        if (place.mutex == mutex) return true;
    return false;
}

void AssertHeld(const void* mutex, const char* name, const char* file, int line)
{
    if (!IsChecking() || Holds(mutex) || !ThreadLocks()) return;
    std::fprintf(stderr, "Assertion failed: lock %s not held in %s:%d; locks held:\n%s", name, file, line,
                 Describe(*ThreadLocks()).c_str());
    std::fflush(stderr);
    std::abort();
}

} // namespace lockorder
