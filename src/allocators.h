#ifndef ZELQUENT_ALLOCATORS_H
#define ZELQUENT_ALLOCATORS_H

#include "sync.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

// Zero-fills len bytes at ptr. The stores are never dropped as dead, even when
// the memory is freed right afterwards.
void WipeMemory(void* ptr, size_t len);

// Keeps an address range resident (out of swap) and releases it again. Both
// return true when the system call succeeded.
class PageLocker
{
public:
    bool Lock(const void* addr, size_t len);
    bool Unlock(const void* addr, size_t len);
};

// Called once a page lock fails, after the table's mutex is released.
void ReportPageLockFailure();

// A broken invariant of the page table stops the program, in every build: going
// on would corrupt the counts. Prints the usual assertion line, then aborts.
[[noreturn]] void LockedPageTableAssertFailed(const char* pszExpr, const char* pszFile, int nLine);
#define LOCKED_PAGE_TABLE_CHECK(expr) \
    ((expr) ? static_cast<void>(0) : LockedPageTableAssertFailed(#expr, __FILE__, __LINE__))

// Counts, per page, the live locked blocks that touch it, so that many small
// secrets on one page cost one lock and one unlock. The mutex is a leaf lock:
// nothing else is taken while it is held.
template <class Locker>
class LockedPageTableBase
{
public:
    explicit LockedPageTableBase(size_t nPageSizeIn) : page_size(nPageSizeIn)
    {
        LOCKED_PAGE_TABLE_CHECK(!(page_size & (page_size - 1)));
        page_mask = ~(static_cast<uint64_t>(page_size) - 1);
    }

    void LockRange(const void* p, size_t size)
    {
        bool fLockFailed = false;
        {
            LOCK(mutex);
            ForEachPage(p, size, [&](uint64_t page) EXCLUSIVE_LOCKS_REQUIRED(mutex) {
                auto it = histogram.find(page);
                if (it == histogram.end()) {
                    // A failed lock still counts: the later unlock is tried all the same.
                    if (!locker.Lock(PageAddress(page), page_size))
                        fLockFailed = true;
                    histogram.insert(std::make_pair(page, 1));
                } else {
                    it->second += 1;
                }
            });
        }
        if (fLockFailed)
            ReportPageLockFailure();
    }

    void UnlockRange(const void* p, size_t size)
    {
        LOCK(mutex);
        ForEachPage(p, size, [&](uint64_t page) EXCLUSIVE_LOCKS_REQUIRED(mutex) {
            auto it = histogram.find(page);
            LOCKED_PAGE_TABLE_CHECK(it != histogram.end()); // memory that was never locked here
            it->second -= 1;
            if (it->second == 0) {
                locker.Unlock(PageAddress(page), page_size);
                histogram.erase(it);
            }
        });
    }

    // Number of pages currently held.
    size_t GetLockedPageCount()
    {
        LOCK(mutex);
        return histogram.size();
    }

    // Live blocks touching the page that holds p; 0 when the page is not held.
    int GetPageBlockCount(const void* p)
    {
        LOCK(mutex);
        auto it = histogram.find(reinterpret_cast<uintptr_t>(p) & page_mask);
        return it == histogram.end() ? 0 : it->second;
    }

    uint64_t GetPageSize() const { return page_size; }

protected:
    Locker locker;

private:
    // Calls fn with the start of every page that [p, p + size) touches.
    template <typename Fn>
    void ForEachPage(const void* p, size_t size, Fn fn) const EXCLUSIVE_LOCKS_REQUIRED(mutex)
    {
        if (!size)
            return;
        const uint64_t base_addr = reinterpret_cast<uintptr_t>(p);
        const uint64_t start_page = base_addr & page_mask;
        const uint64_t end_page = (base_addr + size - 1) & page_mask;
        for (uint64_t page = start_page; page <= end_page; page += page_size)
            fn(page);
    }

    static const void* PageAddress(uint64_t page) { return reinterpret_cast<const void*>(static_cast<uintptr_t>(page)); }

    // Lock order: doc/lockorder.md.
    CMutex mutex;
    uint64_t page_size;
    uint64_t page_mask;
    std::map<uint64_t, int32_t> histogram GUARDED_BY(mutex);
};

// The process-wide table, created on first use.
class LockedPageTable : public LockedPageTableBase<PageLocker>
{
public:
    static LockedPageTable& Instance()
    {
        std::call_once(init_flag, LockedPageTable::CreateInstance);
        return *instance;
    }

private:
    LockedPageTable();
    static void CreateInstance();

    static LockedPageTable* instance;
    static std::once_flag init_flag;
};

// Wipes the whole block, unlocks its pages and returns it to the heap.
void WipeUnlockAndFree(void* p, size_t nBytes);

// Element allocator for secrets: blocks come from the ordinary heap and have
// their pages locked before anything is written to them. Stateless.
template <typename T>
struct LockedAllocator {
    static_assert(std::is_trivially_destructible<T>::value, "LockedAllocator holds plain bytes");
    typedef T value_type;
    typedef std::true_type is_always_equal;

    LockedAllocator() noexcept {}
    template <typename U>
    LockedAllocator(const LockedAllocator<U>&) noexcept {}

    template <typename U>
    struct rebind {
        typedef LockedAllocator<U> other;
    };

    T* Allocate(size_t n)
    {
        if (n > std::numeric_limits<size_t>::max() / sizeof(T))
            throw std::bad_array_new_length();
        T* p = static_cast<T*>(::operator new(n * sizeof(T)));
        LockedPageTable::Instance().LockRange(p, n * sizeof(T));
        return p;
    }

    T* allocate(size_t n) { return Allocate(n); }
    void deallocate(T* p, size_t n) noexcept { WipeUnlockAndFree(p, n * sizeof(T)); }
};

template <typename T, typename U>
inline bool operator==(const LockedAllocator<T>&, const LockedAllocator<U>&) { return true; }
template <typename T, typename U>
inline bool operator!=(const LockedAllocator<T>&, const LockedAllocator<U>&) { return false; }

// Byte vector for secrets; its whole capacity is wiped when released.
typedef std::vector<unsigned char, LockedAllocator<unsigned char> > LockedByteVector;

// Whether a WipedAllocator locks the pages of its blocks.
enum class PageLocking { OFF, ON };

// Element allocator for values that may or may not be secret: every block is wiped when
// released, and its pages are locked only when the allocator was made with
// PageLocking::ON, so that public values do not use up the locked-memory limit that
// secrets need. The choice is made when a container is built and stays with it: a copy is
// built alike, and assignment never changes it. Containers of different kinds must not be
// swapped.
template <typename T>
struct WipedAllocator {
    static_assert(std::is_trivially_destructible<T>::value, "WipedAllocator holds plain bytes");
    typedef T value_type;
    typedef std::false_type propagate_on_container_copy_assignment;
    typedef std::false_type propagate_on_container_move_assignment;
    typedef std::false_type propagate_on_container_swap;
    typedef std::false_type is_always_equal;

    WipedAllocator() noexcept {}
    explicit WipedAllocator(PageLocking lockingIn) noexcept : locking(lockingIn) {}
    template <typename U>
    WipedAllocator(const WipedAllocator<U>& other) noexcept : locking(other.locking)
    {
    }

    template <typename U>
    struct rebind {
        typedef WipedAllocator<U> other;
    };

    T* allocate(size_t n)
    {
        if (locking == PageLocking::ON)
            return LockedAllocator<T>().Allocate(n);
        if (n > std::numeric_limits<size_t>::max() / sizeof(T))
            throw std::bad_array_new_length();
        return static_cast<T*>(::operator new(n * sizeof(T)));
    }

    void deallocate(T* p, size_t n) noexcept
    {
        if (locking == PageLocking::ON) {
            WipeUnlockAndFree(p, n * sizeof(T));
            return;
        }
        if (p != nullptr)
            WipeMemory(p, n * sizeof(T));
        ::operator delete(p);
    }

    PageLocking locking = PageLocking::OFF;
};

template <typename T, typename U>
inline bool operator==(const WipedAllocator<T>& a, const WipedAllocator<U>& b) { return a.locking == b.locking; }
template <typename T, typename U>
inline bool operator!=(const WipedAllocator<T>& a, const WipedAllocator<U>& b) { return a.locking != b.locking; }

// Byte vector wiped over its whole capacity when released; page-locked when built with an
// allocator of PageLocking::ON.
typedef std::vector<unsigned char, WipedAllocator<unsigned char> > WipedByteVector;

typedef std::basic_string<char, std::char_traits<char>, LockedAllocator<char> > LockedStringBase;

// String for secrets (pass phrases). Outside storage comes from the locked
// allocator; the inside (short-string) buffer, which lives in the object
// itself, is wiped when the string is destroyed or grows out of it. The
// operations that may grow are wrapped for that; other overloads of these
// names are hidden on purpose, so that no growth path skips the wipe.
class LockedString : public LockedStringBase
{
public:
    using LockedStringBase::LockedStringBase;

    LockedString() noexcept {}
    LockedString(const LockedString& s) : LockedStringBase(s) {}
    LockedString(LockedString&& s) noexcept : LockedStringBase(std::move(s)) {}
    LockedString(const LockedStringBase& s) : LockedStringBase(s) {}
    ~LockedString() { WipeInsideBuffer(); }

    LockedString& operator=(const LockedString& s)
    {
        if (this != &s) {
            PrepareLength(s.size());
            LockedStringBase::operator=(s);
        }
        return *this;
    }
    LockedString& operator=(LockedString&& s) noexcept
    {
        if (this != &s) {
            // Taking over outside storage would strand the inside characters.
            WipeInsideBuffer();
            LockedStringBase::operator=(std::move(s));
        }
        return *this;
    }
    LockedString& operator=(const char* psz) { return assign(psz); }
    LockedString& operator=(char c) { return assign(1, c); }

    LockedString& assign(const LockedStringBase& s) { PrepareLength(s.size()); LockedStringBase::assign(s); return *this; }
    LockedString& assign(const char* p, size_type n) { PrepareLength(n); LockedStringBase::assign(p, n); return *this; }
    LockedString& assign(const char* psz) { return assign(psz, traits_type::length(psz)); }
    LockedString& assign(size_type n, char c) { PrepareLength(n); LockedStringBase::assign(n, c); return *this; }

    LockedString& append(const LockedStringBase& s) { return append(s.data(), s.size()); }
    LockedString& append(const char* p, size_type n) { PrepareLength(GrownLength(n)); LockedStringBase::append(p, n); return *this; }
    LockedString& append(const char* psz) { return append(psz, traits_type::length(psz)); }
    LockedString& append(size_type n, char c) { PrepareLength(GrownLength(n)); LockedStringBase::append(n, c); return *this; }
    LockedString& operator+=(const LockedStringBase& s) { return append(s); }
    LockedString& operator+=(const char* psz) { return append(psz); }
    LockedString& operator+=(char c) { return append(1, c); }
    void push_back(char c) { append(1, c); }

    LockedString& insert(size_type pos, const LockedStringBase& s) { return insert(pos, s.data(), s.size()); }
    LockedString& insert(size_type pos, const char* p, size_type n) { PrepareLength(GrownLength(n)); LockedStringBase::insert(pos, p, n); return *this; }
    LockedString& insert(size_type pos, const char* psz) { return insert(pos, psz, traits_type::length(psz)); }
    LockedString& insert(size_type pos, size_type n, char c) { PrepareLength(GrownLength(n)); LockedStringBase::insert(pos, n, c); return *this; }

    LockedString& replace(size_type pos, size_type len, const char* p, size_type n)
    {
        // Only a valid pos can grow; a bad one throws from the base call.
        if (pos <= size())
            PrepareLength(GrownLength(n) - std::min(len, size() - pos));
        LockedStringBase::replace(pos, len, p, n);
        return *this;
    }
    LockedString& replace(size_type pos, size_type len, const char* psz) { return replace(pos, len, psz, traits_type::length(psz)); }
    LockedString& replace(size_type pos, size_type len, const LockedStringBase& s) { return replace(pos, len, s.data(), s.size()); }

    void resize(size_type n) { PrepareLength(n); LockedStringBase::resize(n); }
    void resize(size_type n, char c) { PrepareLength(n); LockedStringBase::resize(n, c); }
    void reserve(size_type n) { PrepareLength(n); LockedStringBase::reserve(n); }

    // True while the characters live in the object itself.
    bool UsesInsideBuffer() const
    {
        const uintptr_t pData = reinterpret_cast<uintptr_t>(data());
        const uintptr_t pSelf = reinterpret_cast<uintptr_t>(static_cast<const LockedStringBase*>(this));
        return pData >= pSelf && pData < pSelf + sizeof(LockedStringBase);
    }

private:
    // Saturates, so that an impossible length still reaches the base call and
    // raises its own length error.
    size_type GrownLength(size_type n) const
    {
        return n > max_size() - size() ? max_size() : size() + n;
    }

    void WipeInsideBuffer() noexcept
    {
        if (UsesInsideBuffer())
            WipeMemory(&(*this)[0], capacity() + 1);
    }

    // Before a change that leaves the inside buffer, move the characters to
    // outside storage ourselves, so that the inside buffer is left zeroed.
    void PrepareLength(size_type nNewLength)
    {
        if (nNewLength <= capacity() || nNewLength > max_size() || !UsesInsideBuffer())
            return;
        char tmp[sizeof(LockedStringBase)];
        const size_type nLen = size();
        traits_type::copy(tmp, data(), nLen);
        WipeMemory(&(*this)[0], capacity() + 1);
        try {
            LockedStringBase::reserve(nNewLength);
        } catch (...) {
            traits_type::copy(&(*this)[0], tmp, nLen);
            WipeMemory(tmp, sizeof(tmp));
            throw;
        }
        traits_type::copy(&(*this)[0], tmp, nLen);
        WipeMemory(tmp, sizeof(tmp));
    }
};

#endif // ZELQUENT_ALLOCATORS_H
