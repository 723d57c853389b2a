#include "zerocoin/gmpallocator.h"

#include "allocators.h"

#include <gmp.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
void* AllocateOrAbort(size_t nSize)
{
    void* p = std::malloc(nSize);
    if (p == nullptr) {
        // GMP has no way to report a failed allocation; its own functions abort too.
        std::fputs("GNU MP: cannot allocate memory\n", stderr);
        std::abort();
    }
    return p;
}

void* WipingAllocate(size_t nSize)
{
    return AllocateOrAbort(nSize);
}

// Never realloc in place: the old block would be released unwiped.
void* WipingReallocate(void* pOld, size_t nOldSize, size_t nNewSize)
{
    void* pNew = AllocateOrAbort(nNewSize);
    if (pOld != nullptr) {
        std::memcpy(pNew, pOld, std::min(nOldSize, nNewSize));
        WipeMemory(pOld, nOldSize);
        std::free(pOld);
    }
    return pNew;
}

void WipingFree(void* p, size_t nSize)
{
    if (p == nullptr) return;
    WipeMemory(p, nSize);
    std::free(p);
}
} // namespace

void InstallWipingGmpAllocator()
{
    mp_set_memory_functions(WipingAllocate, WipingReallocate, WipingFree);
}
