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
    return mlock(addr, len) == 0;
}

bool UnlockMemoryRange(const void* addr, size_t len)
{
    return munlock(addr, len) == 0;
}
