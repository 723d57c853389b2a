#include "allocators.h"

#include "compat/pagelock.h"
#include "logging.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

// Out of line, and followed by a compiler barrier that claims to read the
// memory, so that the zeros are written even right before a free.
__attribute__((noinline)) void WipeMemory(void* ptr, size_t len)
{
    if (len == 0)
        return;
    std::memset(ptr, 0, len);
    __asm__ __volatile__("" : : "r"(ptr) : "memory");
}

bool PageLocker::Lock(const void* addr, size_t len)
{
    return LockMemoryRange(addr, len);
}

bool PageLocker::Unlock(const void* addr, size_t len)
{
    return UnlockMemoryRange(addr, len);
}

void ReportPageLockFailure()
{
    static std::atomic<bool> fReported{false};
    if (fReported.exchange(true))
        return;
    LogFormatted("Warning: locking memory pages for secrets failed; they may be written to swap. "
                 "The locked-memory limit (ulimit -l) may be too low.\n");
}

void LockedPageTableAssertFailed(const char* pszExpr, const char* pszFile, int nLine)
{
    std::fprintf(stderr, "%s:%d: Assertion `%s' failed.\n", pszFile, nLine, pszExpr);
    std::abort();
}

LockedPageTable* LockedPageTable::instance = nullptr;
std::once_flag LockedPageTable::init_flag;

LockedPageTable::LockedPageTable() : LockedPageTableBase<PageLocker>(GetSystemPageSize())
{
}

void LockedPageTable::CreateInstance()
{
    // Built in place and never destroyed: a secret released by a static
    // destructor late in process exit must still find the table. The
    // operating system drops the page locks with the process.
    alignas(LockedPageTable) static unsigned char storage[sizeof(LockedPageTable)];
    instance = new (storage) LockedPageTable();
}

void WipeUnlockAndFree(void* p, size_t nBytes)
{
    if (p != nullptr) {
        WipeMemory(p, nBytes);
        LockedPageTable::Instance().UnlockRange(p, nBytes);
    }
    ::operator delete(p);
}
