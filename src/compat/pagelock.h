#ifndef ZELQUENT_COMPAT_PAGELOCK_H
#define ZELQUENT_COMPAT_PAGELOCK_H

#include <cstddef>

// Keeping secrets out of swap and out of core dumps: page size and locking of
// page-aligned address ranges.
size_t GetSystemPageSize();
// Both return true on success; a failure leaves the range as it was.
bool LockMemoryRange(const void* addr, size_t len);
bool UnlockMemoryRange(const void* addr, size_t len);

#endif // ZELQUENT_COMPAT_PAGELOCK_H
