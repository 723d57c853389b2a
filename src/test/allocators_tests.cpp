#include "allocators.h"
#include "lockedbase64.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// What the heap saw of the one block a test watches: whether it came back, and whether it
// was all zeros then. Reading a block after its release is undefined, so the check runs in
// the release itself (the replaced operator delete below).
std::atomic<const void*> pWatchedBlock{nullptr};
std::atomic<size_t> nWatchedSize{0};
std::atomic<int> nWatchedReleases{0};
std::atomic<int> nWatchedReleasedDirty{0};

void InspectRelease(void* p) noexcept
{
    if (p == nullptr || p != pWatchedBlock.load())
        return;
    const unsigned char* pch = static_cast<const unsigned char*>(p);
    bool fZero = true;
    for (size_t i = 0; i < nWatchedSize.load(); i++)
        fZero = fZero && pch[i] == 0;
    nWatchedReleases++;
    if (!fZero)
        nWatchedReleasedDirty++;
    pWatchedBlock = nullptr;
}

// Watches the block at p of n bytes until it is released.
void WatchRelease(const void* p, size_t n)
{
    nWatchedSize = n;
    nWatchedReleases = 0;
    nWatchedReleasedDirty = 0;
    pWatchedBlock = p;
}

} // namespace

// Every release of this test binary passes the inspection first. The pair is malloc and
// free underneath, which the compiler cannot see from here.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n)
{
    if (void* p = std::malloc(n != 0 ? n : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept
{
    InspectRelease(p);
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    InspectRelease(p);
    std::free(p);
}

namespace {

// Records the system calls instead of making them.
struct CountingLocker {
    int nLocks = 0;
    int nUnlocks = 0;
    std::vector<uintptr_t> vLocked;
    bool Lock(const void* addr, size_t)
    {
        nLocks++;
        vLocked.push_back(reinterpret_cast<uintptr_t>(addr));
        return true;
    }
    bool Unlock(const void*, size_t)
    {
        nUnlocks++;
        return true;
    }
};

class TestPageTable : public LockedPageTableBase<CountingLocker>
{
public:
    explicit TestPageTable(size_t nPageSize) : LockedPageTableBase<CountingLocker>(nPageSize) {}
    const CountingLocker& Locker() const { return locker; }
};

const void* Addr(uintptr_t n)
{
    return reinterpret_cast<const void*>(n);
}

bool AllZero(const unsigned char* p, size_t n)
{
    for (size_t i = 0; i < n; i++) {
        if (p[i] != 0)
            return false;
    }
    return true;
}

// How many live locked blocks the page of v's storage loses when v is released: 1 for
// locked storage, 0 for plain storage (other blocks may share the page either way).
int LockedBlocksReleasedWith(std::unique_ptr<WipedByteVector> v)
{
    LockedPageTable& table = LockedPageTable::Instance();
    const unsigned char* p = v->data();
    const int nBefore = table.GetPageBlockCount(p);
    v.reset();
    return nBefore - table.GetPageBlockCount(p);
}

} // namespace

TEST(LockedPageTable, SharedPageCountsBlocks)
{
    const uintptr_t page = 0x10000;
    TestPageTable table(4096);

    table.LockRange(Addr(page + 100), 32);
    EXPECT_EQ(table.Locker().nLocks, 1);
    ASSERT_EQ(table.Locker().vLocked.size(), 1u);
    EXPECT_EQ(table.Locker().vLocked[0], page);
    EXPECT_EQ(table.GetPageBlockCount(Addr(page)), 1);

    // A second block on the same page makes no system call.
    table.LockRange(Addr(page + 4000), 96); // ends on the page's last byte
    EXPECT_EQ(table.Locker().nLocks, 1);
    EXPECT_EQ(table.GetPageBlockCount(Addr(page)), 2);

    table.UnlockRange(Addr(page + 100), 32);
    EXPECT_EQ(table.Locker().nUnlocks, 0);
    EXPECT_EQ(table.GetPageBlockCount(Addr(page)), 1);

    table.UnlockRange(Addr(page + 4000), 96);
    EXPECT_EQ(table.Locker().nUnlocks, 1);
    EXPECT_EQ(table.GetLockedPageCount(), 0u);
}

TEST(LockedPageTable, RangesAcrossPagesAndEmptyRanges)
{
    TestPageTable table(4096);
    // One byte on each side of a page boundary.
    table.LockRange(Addr(0x20000 - 1), 2);
    EXPECT_EQ(table.Locker().nLocks, 2);
    EXPECT_EQ(table.GetPageBlockCount(Addr(0x1f000)), 1);
    EXPECT_EQ(table.GetPageBlockCount(Addr(0x20000)), 1);

    // A whole page exactly, then three pages.
    table.LockRange(Addr(0x30000), 4096);
    EXPECT_EQ(table.Locker().nLocks, 3);
    table.LockRange(Addr(0x40010), 2 * 4096);
    EXPECT_EQ(table.Locker().nLocks, 6);
    EXPECT_EQ(table.GetLockedPageCount(), 6u);

    table.LockRange(Addr(0x50000), 0);
    table.UnlockRange(Addr(0x50000), 0);
    EXPECT_EQ(table.Locker().nLocks, 6);
    EXPECT_EQ(table.Locker().nUnlocks, 0);

    table.UnlockRange(Addr(0x20000 - 1), 2);
    table.UnlockRange(Addr(0x30000), 4096);
    table.UnlockRange(Addr(0x40010), 2 * 4096);
    EXPECT_EQ(table.Locker().nUnlocks, 6);
    EXPECT_EQ(table.GetLockedPageCount(), 0u);
}

TEST(LockedPageTableDeathTest, UnlockOfUnknownPageAborts)
{
    TestPageTable table(4096);
    EXPECT_DEATH(table.UnlockRange(Addr(0x10000), 1), "it != histogram.end()");
    EXPECT_DEATH(TestPageTable(3000), "page_size & \\(page_size - 1\\)");
}

TEST(LockedPageTable, ProcessTableFollowsAllocations)
{
    LockedPageTable& table = LockedPageTable::Instance();
    EXPECT_EQ(&table, &LockedPageTable::Instance());
    const uint64_t nPageSize = table.GetPageSize();
    EXPECT_EQ(nPageSize & (nPageSize - 1), 0u);

    LockedAllocator<unsigned char> alloc;
    unsigned char* p = alloc.allocate(16);
    const int nBefore = table.GetPageBlockCount(p);
    EXPECT_GE(nBefore, 1);
    unsigned char* q = alloc.allocate(16);
    if ((reinterpret_cast<uintptr_t>(p) & ~(nPageSize - 1)) == (reinterpret_cast<uintptr_t>(q) & ~(nPageSize - 1))) {
        EXPECT_EQ(table.GetPageBlockCount(p), nBefore + 1);
    }
    alloc.deallocate(q, 16);
    EXPECT_EQ(table.GetPageBlockCount(p), nBefore);
    alloc.deallocate(p, 16);
}

TEST(Wipe, WipeMemoryZeroesExactlyTheRange)
{
    unsigned char buf[32];
    std::memset(buf, 0xaa, sizeof(buf));
    WipeMemory(buf + 4, 20);
    EXPECT_EQ(buf[3], 0xaa);
    EXPECT_TRUE(AllZero(buf + 4, 20));
    EXPECT_EQ(buf[24], 0xaa);
    WipeMemory(buf, 0);
    EXPECT_EQ(buf[0], 0xaa);
}

TEST(LockedByteVector, BehavesAsVector)
{
    LockedByteVector v(10, 0x5a);
    v.reserve(64);
    EXPECT_EQ(v.capacity(), 64u);
    const LockedByteVector copy(v);
    EXPECT_EQ(copy.capacity(), 10u); // exactly the source's size
    EXPECT_EQ(copy, v);

    // Copy assignment within capacity keeps the block.
    LockedByteVector w(32, 0x11);
    const unsigned char* pBlock = w.data();
    const LockedByteVector small(4, 0x22);
    w = small;
    EXPECT_EQ(w.data(), pBlock);
    EXPECT_EQ(w.size(), 4u);

    EXPECT_THROW(v.resize(v.max_size() + 1), std::length_error);
}

TEST(LockedByteVector, WholeCapacityIsWipedOnRelease)
{
    auto* v = new LockedByteVector(10, 0x5a);
    v->reserve(64);
    std::fill(v->data(), v->data() + 64, 0x77); // beyond the size too: the whole block counts
    WatchRelease(v->data(), 64);
    delete v;
    EXPECT_EQ(nWatchedReleases.load(), 1);
    EXPECT_EQ(nWatchedReleasedDirty.load(), 0);
}

TEST(WipedByteVector, PageLockingOnlyWhenAsked)
{
    const WipedAllocator<unsigned char> lockedAlloc(PageLocking::ON);
    EXPECT_EQ(LockedBlocksReleasedWith(std::make_unique<WipedByteVector>(16, 0x5a)), 0);
    EXPECT_EQ(LockedBlocksReleasedWith(std::make_unique<WipedByteVector>(16, 0x5a, lockedAlloc)), 1);

    // A copy is built alike; assignment keeps the target's kind.
    const WipedByteVector plain(16, 0x5a);
    const WipedByteVector locked(16, 0x5a, lockedAlloc);
    EXPECT_EQ(plain.get_allocator().locking, PageLocking::OFF);
    EXPECT_EQ(LockedBlocksReleasedWith(std::make_unique<WipedByteVector>(locked)), 1);
    auto target = std::make_unique<WipedByteVector>(plain);
    *target = locked;
    EXPECT_EQ(*target, locked);
    EXPECT_EQ(LockedBlocksReleasedWith(std::move(target)), 0);
    auto lockedTarget = std::make_unique<WipedByteVector>(lockedAlloc);
    *lockedTarget = WipedByteVector(40, 0x11);
    EXPECT_EQ(*lockedTarget, WipedByteVector(40, 0x11));
    EXPECT_EQ(LockedBlocksReleasedWith(std::move(lockedTarget)), 1);
}

TEST(WipedByteVector, BothKindsWipeOnReleaseAndGrowth)
{
    for (PageLocking locking : {PageLocking::OFF, PageLocking::ON}) {
        SCOPED_TRACE(locking == PageLocking::ON ? "locked" : "plain");
        auto* v = new WipedByteVector(WipedAllocator<unsigned char>(locking));
        v->assign(20, 0x5a);
        // Growing moves the bytes to a new block; the old one goes back wiped.
        WatchRelease(v->data(), v->capacity());
        v->resize(v->capacity() + 100, 0x6b);
        EXPECT_EQ(nWatchedReleases.load(), 1);
        EXPECT_EQ(nWatchedReleasedDirty.load(), 0);

        WatchRelease(v->data(), v->capacity());
        delete v;
        EXPECT_EQ(nWatchedReleases.load(), 1);
        EXPECT_EQ(nWatchedReleasedDirty.load(), 0);
    }
    EXPECT_THROW(WipedByteVector().reserve(WipedByteVector().max_size() + 1), std::length_error);
}

TEST(LockedString, InsideBufferAndGrowth)
{
    LockedString s(15, 'x');
    EXPECT_TRUE(s.UsesInsideBuffer());
    EXPECT_EQ(s.capacity(), 15u);

    s += 'y'; // 16 characters: capacity doubles
    EXPECT_FALSE(s.UsesInsideBuffer());
    EXPECT_EQ(s.capacity(), 30u);
    EXPECT_EQ(std::string(s.c_str()), std::string(15, 'x') + "y");

    const LockedString direct(16, 'z');
    EXPECT_EQ(direct.capacity(), 16u);

    // The same capacities along every wrapped growth path.
    struct Grow {
        const char* name;
        void (*op)(LockedString&);
    };
    const Grow grows[] = {
        {"append", [](LockedString& t) { t.append("0123456789"); }},
        {"assign", [](LockedString& t) { t.assign("0123456789abcdefg"); }},
        {"insert", [](LockedString& t) { t.insert(0, "0123456789"); }},
        {"replace", [](LockedString& t) { t.replace(0, 1, "0123456789a"); }},
        {"resize", [](LockedString& t) { t.resize(17, 'q'); }},
        {"reserve", [](LockedString& t) { t.reserve(16); }},
        {"operator=", [](LockedString& t) { t = "0123456789abcdefg"; }},
        {"copy", [](LockedString& t) { const LockedString src("0123456789abcdefg"); t = src; }},
    };
    for (const Grow& g : grows) {
        LockedString t("abcdefghi");
        g.op(t);
        EXPECT_FALSE(t.UsesInsideBuffer()) << g.name;
        EXPECT_EQ(t.capacity(), 30u) << g.name;
    }

    LockedString r("abcdefghi");
    r.replace(2, 3, "0123456789");
    EXPECT_EQ(r, "ab0123456789fghi");
    LockedString i("abcdefghi");
    i.insert(3, "--------");
    EXPECT_EQ(i, "abc--------defghi");

    EXPECT_THROW(LockedString().reserve(LockedString().max_size() + 1), std::length_error);
}

TEST(LockedString, NoSecretLeftInsideAfterGrowth)
{
    const std::string secret = "qrstuvwxyzqrstu"; // 15: fills the inside buffer
    struct Grow {
        const char* name;
        void (*op)(LockedString&);
    };
    const Grow grows[] = {
        {"append", [](LockedString& t) { t.append("!"); }},
        {"assign", [](LockedString& t) { t.assign(std::string(20, '!').c_str()); }},
        {"reserve", [](LockedString& t) { t.reserve(100); }},
        {"move", [](LockedString& t) { t = LockedString(std::string(20, '!').c_str()); }},
    };
    for (const Grow& g : grows) {
        LockedString s(secret.c_str());
        ASSERT_TRUE(s.UsesInsideBuffer());
        g.op(s);
        ASSERT_FALSE(s.UsesInsideBuffer()) << g.name;
        // No piece of the secret may stay in the object itself (a three-byte
        // window, so that pointer and size bytes cannot match by chance).
        const std::string image(reinterpret_cast<const char*>(&s), sizeof(s));
        for (size_t k = 0; k + 3 <= secret.size(); k++)
            EXPECT_EQ(image.find(secret.substr(k, 3)), std::string::npos) << g.name << " at " << k;
    }
}

TEST(LockedString, DestructionWipesInsideBuffer)
{
    alignas(LockedString) unsigned char storage[sizeof(LockedString)];
    LockedString* s = new (storage) LockedString("pass phrase");
    ASSERT_TRUE(s->UsesInsideBuffer());
    s->~LockedString();
    const std::string text(reinterpret_cast<const char*>(storage), sizeof(storage));
    EXPECT_EQ(text.find("pass"), std::string::npos);
    EXPECT_EQ(text.find("phrase"), std::string::npos);
}

TEST(LockedBase64, RoundTripAndErrors)
{
    const char* const plain[] = {"", "f", "fo", "foo", "foob", "fooba", "foobar"};
    const char* const encoded[] = {"", "Zg==", "Zm8=", "Zm9v", "Zm9vYg==", "Zm9vYmE=", "Zm9vYmFy"};
    for (int i = 0; i < 7; i++) {
        EXPECT_EQ(LockedBase64Encode(LockedString(plain[i])), encoded[i]);
        EXPECT_EQ(LockedBase64Decode(LockedString(encoded[i])), plain[i]);
    }
    const LockedString big(1000, 's');
    EXPECT_EQ(LockedBase64Decode(LockedBase64Encode(big)), big);

    try {
        LockedBase64Decode(LockedString("Zm9"));
        ADD_FAILURE() << "no throw";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Input length should be a multiple of 4");
    }
}
