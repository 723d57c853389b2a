#include "compat/pagelock.h"

#include <sys/mman.h>
#include <unistd.h>

size_t GetSystemPageSize()
{
    const long size = sysconf(_SC_PAGESIZE);
    return size > 0 ? static_cast<size_t>(size) : 4096;
}

bool LockMemoryRange(const void* addr, size_t len)
{
    if (mlock(addr, len) != 0)
        return false;
    // Secrets stay out of core dumps too; a kernel without the flag still locks.
    madvise(const_cast<void*>(addr), len, MADV_DONTDUMP);
    return true;
}

bool UnlockMemoryRange(const void* addr, size_t len)
{
    madvise(const_cast<void*>(addr), len, MADV_DODUMP);
    return munlock(addr, len) == 0;
}
