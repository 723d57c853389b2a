#ifndef ZELQUENT_WIPEONFREEALLOCATOR_H
#define ZELQUENT_WIPEONFREEALLOCATOR_H

#include <cstddef>
#include <memory>

#include "allocators.h"

// A heap allocator that overwrites every block with zeros before giving it back, so that
// serialized data (which may hold keys or wallet records) does not linger in freed
// memory. Unlike LockedAllocator it does not lock pages: it backs every in-memory
// serialization stream.
template <typename T>
struct WipeOnFreeAllocator : public std::allocator<T> {
    using value_type = T;
    template <typename U>
    struct rebind {
        using other = WipeOnFreeAllocator<U>;
    };

    WipeOnFreeAllocator() noexcept = default;
    WipeOnFreeAllocator(const WipeOnFreeAllocator&) noexcept = default;
    WipeOnFreeAllocator& operator=(const WipeOnFreeAllocator&) noexcept = default;
    template <typename U>
    WipeOnFreeAllocator(const WipeOnFreeAllocator<U>&) noexcept {}

    void deallocate(T* p, std::size_t n)
    {
        if (p != nullptr) WipeMemory(p, sizeof(T) * n);
        std::allocator<T>::deallocate(p, n);
    }
};

template <typename T, typename U>
inline bool operator==(const WipeOnFreeAllocator<T>&, const WipeOnFreeAllocator<U>&) { return true; }
template <typename T, typename U>
inline bool operator!=(const WipeOnFreeAllocator<T>&, const WipeOnFreeAllocator<U>&) { return false; }

#endif // ZELQUENT_WIPEONFREEALLOCATOR_H
