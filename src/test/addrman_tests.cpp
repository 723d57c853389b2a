/*
 * Checks the address manager in two ways: small scenarios with hand-picked addresses, and a long
 * random run compared with a plain model of the same rules. The scenarios share a fixture that
 * fixes clock and seed, builds a manager and checks its invariants at the end. Since slots depend
 * on the manager's key, helpers read the key from a dump and compute where an address would land,
 * which lets a test search for addresses that collide. In the random run the manager's recorded
 * random draws are replayed into the model, so both make the same choices and their saved states
 * can be compared.
 */
#include "addrman.h"

#include "test/addrmantestutil.h"
#include "test/util/outputcapture.h"
#include "textformat.h"
#include "logging.h"
#include "random.h"
#include "utiltime.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace {

const int64_t NOW = 1600000000;

CAddress Rec(const std::string& strIP, unsigned short nPort = 37020, uint32_t nTime = NOW - 100)
{
    CAddress addr(CService(CNetAddr(strIP), nPort), NODE_NETWORK);
    addr.nTime = nTime;
    return addr;
}

std::string IP(int a, int b, int c, int d) { return textformat::FormatToString("%d.%d.%d.%d", a, b, c, d); }

// Clock and seed are set before the manager is built, so whatever it takes from them is fixed.
// TearDown checks the invariants after each scenario, then resets the mocked time so that a later
// test does not inherit NOW.
class AddrManTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetMockedTime(NOW);
        SeedFastRandom(true);
        addrman = std::make_unique<CAddrManTest>();
    }
    void TearDown() override
    {
        EXPECT_EQ(addrman->CheckInvariants(), 0);
        SetMockedTime(0);
    }

    uint256 Key() const { return DumpAddrMan(*addrman).nKey; }
    /** The new-table slot the record would take when heard of from source. */
    std::pair<int, int> NewSlot(const CAddress& addr, const CNetAddr& source) const
    {
        const CAddrInfo info(addr, source);
        // The bucket comes first because the position inside it is computed from the bucket number
        // as well as the key.
        const int nBucket = info.GetNewBucket(Key(), source);
        return {nBucket, info.GetBucketPosition(Key(), true, nBucket)};
    }
    std::pair<int, int> TriedSlot(const CAddress& addr) const
    {
        // An empty source is enough here, as the tried bucket follows from the key and the address
        // alone.
        const CAddrInfo info(addr, CNetAddr());
        const int nBucket = info.GetTriedBucket(Key());
        return {nBucket, info.GetBucketPosition(Key(), false, nBucket)};
    }
    /** The number of new-table slots that hold the address. */
    int NewRefs(const CService& addr) const
    {
        const AddrManDump dump = DumpAddrMan(*addrman);
        int nRefs = 0;
        // A bucket lists indexes into vNew, so an address with several references is found once
        // per slot. The cast limits the comparison to address and port, leaving out times and
        // services.
        for (const std::vector<int>& vBucket : dump.vBuckets) {
            for (int n : vBucket)
                nRefs += static_cast<const CService&>(dump.vNew[n]) == addr ? 1 : 0;
        }
        return nRefs;
    }
    bool InTried(const CService& addr) const
    {
        for (const CAddrInfo& info : DumpAddrMan(*addrman).vTried) {
            if (static_cast<const CService&>(info) == addr)
                return true;
        }
        return false;
    }

    std::unique_ptr<CAddrManTest> addrman;
    const CNetAddr source{"250.1.2.1"};
};

TEST_F(AddrManTest, AddRules)
{
    // Private, loopback and shared address space is not routable, so Add refuses it and nothing is
    // stored.
    for (const char* pszPrivate : {"10.1.2.3", "192.168.0.1", "127.0.0.1", "100.64.1.1"})
        EXPECT_FALSE(addrman->Add(Rec(pszPrivate), source)) << pszPrivate;
    EXPECT_EQ(addrman->size(), 0);

    const CAddress addr = Rec("1.2.3.4");
    EXPECT_TRUE(addrman->Add(addr, source, 3600));
    EXPECT_EQ(addrman->size(), 1);
    EXPECT_EQ(DumpAddrMan(*addrman).vNew[0].nTime, addr.nTime - 3600); // the penalty ages it

    // Known: no time, or not newer, gives false after the service bits are merged.
    CAddress addrBits = Rec("1.2.3.4", 37020, 0);
    addrBits.nServices = NODE_BLOOM;
    EXPECT_FALSE(addrman->Add(addrBits, source));
    // This equals the stored time, which the penalty has already lowered to NOW - 3700. An equal
    // time does not count as newer.
    addrBits.nTime = addr.nTime - 3600;
    EXPECT_FALSE(addrman->Add(addrBits, source));
    EXPECT_EQ(DumpAddrMan(*addrman).vNew[0].nServices, NODE_NETWORK | NODE_BLOOM);

    // Another port updates the one entry, whose port stays.
    EXPECT_FALSE(addrman->Add(Rec("1.2.3.4", 9999, NOW), source));
    EXPECT_EQ(addrman->size(), 1);
    EXPECT_EQ(DumpAddrMan(*addrman).vNew[0].GetPort(), 37020);
    // The stored NOW - 3700 is more than an hour older than the reported NOW, so it is refreshed.
    // With a gap of an hour or less it would have stayed.
    EXPECT_EQ(DumpAddrMan(*addrman).vNew[0].nTime, static_cast<uint32_t>(NOW));
}

TEST_F(AddrManTest, AnAddressHoldsAtMostEightNewSlots)
{
    addrman->AlwaysZero(true); // every doubling chance is taken
    const CAddress addr = Rec("1.2.3.4");
    for (int i = 0; i < 200; i++) {
        CAddress addrNewer = addr;
        // The time has to rise, because a report no newer than the stored time is refused before
        // any draw. The largest step is 1990 s above the first, below the one-hour refresh margin,
        // so the stored time stays at NOW - 10000 and each later report is newer.
        addrNewer.nTime = static_cast<uint32_t>(NOW - 10000 + i * 10);
        // The sources differ in their first octet, which spreads the address over many buckets;
        // one source would lead to the same slot each time.
        addrman->Add(addrNewer, CNetAddr(IP(3 + i, 1, 1, 1)));
    }
    EXPECT_EQ(NewRefs(addr), ADDRMAN_NEW_BUCKETS_PER_ADDRESS);
}

TEST_F(AddrManTest, NewAddressWithoutRoomIsDroppedAgainButCounted)
{
    // Two addresses of one /16 from one source share a bucket; find two on one slot.
    const CAddress addrFirst = Rec("1.2.0.1");
    const std::pair<int, int> slot = NewSlot(addrFirst, source);
    CAddress addrSecond;
    for (int i = 2; i < 2000 && !addrSecond.IsValid(); i++) {
        const CAddress addr = Rec(IP(1, 2, i / 256, i % 256));
        if (NewSlot(addr, source) == slot)
            addrSecond = addr;
    }
    ASSERT_TRUE(addrSecond.IsValid());
    ASSERT_TRUE(addrman->Add(addrFirst, source));

    LogSetCategory log("addrman");
    // The occupant is fresh and has just this one reference, so it keeps the slot. Add still
    // returns true for the newcomer, while the logged count of 1 new is taken after its entry has
    // gone.
    const std::string strLog = CaptureLog([&] { EXPECT_TRUE(addrman->Add(addrSecond, source)); });
    EXPECT_NE(strLog.find("Added " + addrSecond.ToStringIPPort() + " from 250.1.2.1: 0 tried, 1 new"), std::string::npos)
        << strLog;
    EXPECT_EQ(addrman->size(), 1);
    EXPECT_EQ(NewRefs(addrFirst), 1);
}

TEST_F(AddrManTest, GoodAttemptAndConnectedNeedTheSamePort)
{
    const CAddress addr = Rec("1.2.3.4", 37020, NOW - 5000);
    ASSERT_TRUE(addrman->Add(addr, source));
    const CService otherPort(addr, 9999);
    // These three calls look up address and port together, so port 9999 matches no entry and
    // nothing changes, although Add would treat it as the same address.
    addrman->Good(otherPort, NOW);
    addrman->Attempt(otherPort, NOW);
    addrman->Connected(otherPort, NOW);
    // A dump is a snapshot, so it has to be taken again after each change that is to be checked.
    AddrManDump dump = DumpAddrMan(*addrman);
    ASSERT_EQ(dump.vNew.size(), 1U);
    EXPECT_EQ(dump.vNew[0].nAttempts, 0);
    EXPECT_EQ(dump.vNew[0].nTime, addr.nTime);
    EXPECT_TRUE(dump.vTried.empty());

    addrman->Attempt(addr, NOW);
    addrman->Connected(addr, NOW);
    dump = DumpAddrMan(*addrman);
    EXPECT_EQ(dump.vNew[0].nAttempts, 1);
    EXPECT_EQ(dump.vNew[0].nTime, static_cast<uint32_t>(NOW)); // older than 20 minutes: refreshed

    LogSetCategory log("addrman");
    // NOW + 5 differs from the time of the attempt, which shows that the success time comes from
    // the argument.
    const std::string strLog = CaptureLog([&] { addrman->Good(addr, NOW + 5); });
    EXPECT_EQ(strLog, "Moving 1.2.3.4:37020 to tried\n");
    EXPECT_TRUE(InTried(addr));
    EXPECT_EQ(NewRefs(addr), 0);
    dump = DumpAddrMan(*addrman);
    EXPECT_EQ(dump.vTried[0].nLastSuccess, NOW + 5);
    EXPECT_EQ(dump.vTried[0].nAttempts, 0);
    EXPECT_EQ(dump.vTried[0].nTime, static_cast<uint32_t>(NOW)); // last seen unchanged

    // Already tried: only the times and the attempts change.
    addrman->Attempt(addr, NOW + 6);
    addrman->Good(addr, NOW + 10);
    dump = DumpAddrMan(*addrman);
    EXPECT_EQ(dump.vTried[0].nLastSuccess, NOW + 10);
    EXPECT_EQ(dump.vTried[0].nAttempts, 0);
    EXPECT_EQ(addrman->size(), 1);
}

TEST_F(AddrManTest, EvictionFromTriedGoesToTheSourcesSlot)
{
    const CAddress addrA = Rec("1.2.0.1");
    const CNetAddr sourceB("251.1.1.1");
    CAddress addrB;
    CAddress addrC;
    // B must share A's tried slot but enter the new table elsewhere, so that adding it does not
    // compete for A's old slot. C must share A's new slot. A candidate that fits both is used for
    // B first.
    for (int i = 2; i < 60000 && !(addrB.IsValid() && addrC.IsValid()); i++) {
        const CAddress addr = Rec(IP(1, 2, i / 256, i % 256));
        if (!addrB.IsValid() && TriedSlot(addr) == TriedSlot(addrA) && NewSlot(addr, sourceB) != NewSlot(addrA, source))
            addrB = addr;
        else if (!addrC.IsValid() && NewSlot(addr, source) == NewSlot(addrA, source))
            addrC = addr;
    }
    ASSERT_TRUE(addrB.IsValid() && addrC.IsValid());

    // The order matters: A has to be promoted before C is added, or C would find the slot taken.
    // B's promotion then evicts A, which goes back to the slot given by its own source and pushes
    // C out, even though C is fresh.
    ASSERT_TRUE(addrman->Add(addrA, source));
    addrman->Good(addrA, NOW);
    ASSERT_TRUE(InTried(addrA));
    ASSERT_TRUE(addrman->Add(addrC, source)); // takes the slot A left
    ASSERT_TRUE(addrman->Add(addrB, sourceB));
    addrman->Good(addrB, NOW);

    EXPECT_TRUE(InTried(addrB));
    EXPECT_FALSE(InTried(addrA));
    EXPECT_EQ(NewRefs(addrA), 1);
    EXPECT_EQ(NewRefs(addrC), 0);
    EXPECT_EQ(addrman->size(), 2); // C lost its only reference
}

TEST_F(AddrManTest, SelectOnEmptyTables)
{
    // With nothing to choose from, Select returns a default entry, recognised by its invalid
    // address; the values below are the defaults of its fields.
    const CAddrInfo none = addrman->Select(false);
    EXPECT_FALSE(none.IsValid());
    EXPECT_EQ(none.GetPort(), 0);
    EXPECT_EQ(none.nServices, NODE_NETWORK);
    EXPECT_EQ(none.nTime, 100000000U);

    const CAddress addr = Rec("1.2.3.4");
    ASSERT_TRUE(addrman->Add(addr, source));
    addrman->Good(addr, NOW);
    EXPECT_FALSE(addrman->Select(true).IsValid()); // nNew is 0
    EXPECT_EQ(static_cast<const CService&>(addrman->Select(false)), static_cast<const CService&>(addr));
}

TEST_F(AddrManTest, GetAddrSizes)
{
    for (int i = 1; i <= 4; i++)
        ASSERT_TRUE(addrman->Add(Rec(IP(1, 2, 3, i)), source));
    EXPECT_TRUE(addrman->GetAddr().empty()); // 23% of 4 rounds down to 0

    for (int i = 0; i < 20000; i++)
        addrman->Add(Rec(IP(2 + i % 200, i / 200 % 256, 7, 1 + i % 250)), CNetAddr(IP(251, i % 97, 1, 1)));
    const int nSize = addrman->size();
    const size_t nExpected = std::min<size_t>(2500, 23 * static_cast<size_t>(nSize) / 100);
    // 23 * 10870 / 100 is 2500 in whole numbers, so above this size the cap decides. The entries
    // are all fresh, so none is skipped and the result reaches the expected size exactly.
    EXPECT_GT(nSize, 10870); // enough that 23% is above the cap
    EXPECT_EQ(addrman->GetAddr().size(), nExpected);
}

TEST_F(AddrManTest, GetAddrSkipsTerribleEntriesAndKeepsThem)
{
    // Ten entries on ten slots, so none displaces another; the first five were seen 40 days ago.
    std::set<std::pair<int, int>> setSlots;
    for (int i = 1, nAdded = 0; nAdded < 10; i++) {
        const CAddress addr = Rec(IP(20 + i, 2, 3, 4), 37020, nAdded < 5 ? NOW - 40 * 86400 : NOW - 100);
        // A candidate whose slot is already used is passed over without counting, so i may run
        // past 10 while nAdded stops there.
        if (!setSlots.insert(NewSlot(addr, source)).second)
            continue;
        ASSERT_TRUE(addrman->Add(addr, source));
        nAdded++;
    }
    const std::vector<CAddress> vAddr = addrman->GetAddr(); // 23% of 10: 2
    // Skipped entries do not use up the quota: two fresh ones are returned even if stale ones are
    // met first.
    EXPECT_EQ(vAddr.size(), 2U);
    for (const CAddress& addr : vAddr)
        EXPECT_EQ(addr.nTime, static_cast<uint32_t>(NOW - 100));
    EXPECT_EQ(addrman->size(), 10);
}

TEST(AddrInfo, TerribleAndChance)
{
    // Times are given as ages, so a row reads without reference to NOW. Several rows come in pairs
    // around a limit: 600 and 601 s ahead, nine and ten failures, successes 6 and 8 days ago.
    struct Case {
        const char* pszName;
        int64_t nTimeAgo;    // last seen, seconds before now (negative: in the future)
        int64_t nLastTryAgo; // -1: never
        int64_t nLastSuccessAgo; // -1: never
        int nAttempts;
        bool fTerrible;
    } cases[] = {
        {"fresh", 100, -1, -1, 0, false},
        {"tried 30 s ago, seen 40 days ago", 40 * 86400, 30, -1, 0, false},
        {"seen 40 days ago", 40 * 86400, -1, -1, 0, true},
        {"seen 601 s in the future", -601, -1, -1, 0, true},
        {"seen 600 s in the future", -600, -1, -1, 0, false},
        {"three attempts, no success", 100, 3600, -1, 3, true},
        {"ten failures, success 8 days ago", 100, 3600, 8 * 86400, 10, true},
        {"nine failures, success 8 days ago", 100, 3600, 8 * 86400, 9, false},
        {"ten failures, success 6 days ago", 100, 3600, 6 * 86400, 10, false},
    };
    for (const Case& c : cases) {
        CAddrInfo info(Rec("1.2.3.4", 37020, static_cast<uint32_t>(NOW - c.nTimeAgo)), CNetAddr("5.6.7.8"));
        // An age of -1 becomes a stored 0, which stands for "never".
        info.nLastTry = c.nLastTryAgo < 0 ? 0 : NOW - c.nLastTryAgo;
        info.nLastSuccess = c.nLastSuccessAgo < 0 ? 0 : NOW - c.nLastSuccessAgo;
        info.nAttempts = c.nAttempts;
        EXPECT_EQ(info.IsTerrible(NOW), c.fTerrible) << c.pszName;
    }

    CAddrInfo info(Rec("1.2.3.4"), CNetAddr("5.6.7.8"));
    info.nLastTry = NOW - 599;
    info.nAttempts = 20;
    // A try less than 600 s ago multiplies the chance by 0.01, and the attempts count as at most
    // 8, so 20 gives 0.01 * 0.66^8, about 0.00036.
    EXPECT_DOUBLE_EQ(info.GetChance(NOW), 0.01 * std::pow(0.66, 8));
    // At exactly 600 s the factor for a recent try no longer applies, leaving 0.66 for the one
    // attempt.
    info.nLastTry = NOW - 600;
    info.nAttempts = 1;
    EXPECT_DOUBLE_EQ(info.GetChance(NOW), 0.66);
}

// --- the rules against a plain model ----------------------------------------------

/**
 * The manager's rules written out plainly over addresses and slots (no ids, counts or
 * random positions), fed the same random draws the manager made.
 */
class AddrManModel
{
public:
    // Must be copied from the manager before the first operation, or the two would compute
    // different slots.
    uint256 nKey;
    std::map<CNetAddr, CAddrInfo> mapEntries;
    // Each slot holds one address, but an address may stand in up to eight new slots. A tried
    // address has one tried slot and no new ones.
    std::map<std::pair<int, int>, CNetAddr> mapNewSlots;
    std::map<std::pair<int, int>, CNetAddr> mapTriedSlots;
    // Pairs of the limit asked for and the value drawn, in the order the manager made them.
    std::deque<std::pair<int, int>> draws;

    // Replays the next draw and checks that the manager asked for the same limit at this point, so
    // a draw that is missing, extra or out of order shows up as a failure. An empty queue fails
    // and yields 0.
    int Draw(int nMax)
    {
        EXPECT_FALSE(draws.empty());
        if (draws.empty())
            return 0;
        const std::pair<int, int> draw = draws.front();
        draws.pop_front();
        EXPECT_EQ(draw.first, nMax);
        return draw.second;
    }
    int Refs(const CNetAddr& addr) const
    {
        int n = 0;
        for (const auto& slot : mapNewSlots)
            n += slot.second == addr ? 1 : 0;
        return n;
    }
    std::pair<int, int> NewSlot(const CAddrInfo& info, const CNetAddr& src) const
    {
        const int b = info.GetNewBucket(nKey, src);
        return {b, info.GetBucketPosition(nKey, true, b)};
    }
    // Empties a slot and deletes the occupant's entry if that was its last reference and it is not
    // in tried. The address is copied first because erasing the slot destroys the original.
    void ClearNew(const std::pair<int, int>& slot)
    {
        const auto it = mapNewSlots.find(slot);
        if (it == mapNewSlots.end())
            return;
        const CNetAddr addr = it->second;
        mapNewSlots.erase(it);
        if (Refs(addr) == 0 && !mapEntries[addr].fInTried)
            mapEntries.erase(addr);
    }

    bool Add(const CAddress& addr, const CNetAddr& source, int64_t nPenalty, int64_t nNow)
    {
        if (!addr.IsRoutable())
            return false;
        // Widened to signed 64 bits so that the subtractions below can go negative instead of
        // wrapping.
        const int64_t nAddrTime = addr.nTime;
        bool fNew = false;
        auto it = mapEntries.find(addr);
        if (it != mapEntries.end()) {
            CAddrInfo& e = it->second;
            // A report less than a day old refreshes a stored time that lags by over an hour; an
            // older report needs a lag of over a day. The penalty widens the margin: a report from
            // 1000 s ago with penalty 7200 replaces only times older than nNow - 11800.
            const int64_t nInterval = nNow - nAddrTime < 86400 ? 3600 : 86400;
            if (nAddrTime != 0 && (e.nTime == 0 || int64_t(e.nTime) < nAddrTime - nInterval - nPenalty))
                e.nTime = static_cast<uint32_t>(std::max<int64_t>(0, nAddrTime - nPenalty));
            // Comes before the refusals below, so even a report that returns false adds its
            // service bits.
            e.nServices |= addr.nServices;
            if (nAddrTime == 0 || (e.nTime != 0 && nAddrTime <= int64_t(e.nTime)) || e.fInTried || Refs(addr) == 8)
                return false;
            // Each further reference is half as likely as the one before: with 3 held, the draw is
            // out of 8 and only 0 passes. The manager does not draw when there are no references,
            // so neither may the model.
            if (Refs(addr) > 0 && Draw(1 << Refs(addr)) != 0)
                return false;
        } else {
            CAddrInfo e(addr, source);
            // Clamped because a time of 0 minus a penalty of 7200 would wrap to a date far in the
            // future.
            e.nTime = static_cast<uint32_t>(std::max<int64_t>(0, nAddrTime - nPenalty));
            it = mapEntries.emplace(addr, e).first;
            fNew = true;
        }
        // Uses the source of this report, not the one stored in the entry, which is how a known
        // address can gain slots in other buckets.
        const std::pair<int, int> slot = NewSlot(it->second, source);
        const auto itSlot = mapNewSlots.find(slot);
        if (itSlot != mapNewSlots.end() && itSlot->second == addr)
            return fNew;
        // A slot can be taken if it is free, if its occupant is terrible, or if the occupant has
        // other references while the newcomer has none. The first test also guards the later ones,
        // which read the occupant.
        const bool fMayTake = itSlot == mapNewSlots.end() || mapEntries[itSlot->second].IsTerrible(nNow) ||
                              (Refs(itSlot->second) > 1 && Refs(addr) == 0);
        if (fMayTake) {
            ClearNew(slot);
            mapNewSlots[slot] = addr;
        } else if (Refs(addr) == 0) {
            // Only an entry without any slot is removed; a known address keeps its other
            // references. A new address dropped here still makes Add return true.
            mapEntries.erase(addr);
        }
        return fNew;
    }

    // The map finds the address, then the full comparison rejects another port. The pointer stays
    // valid until that entry is erased.
    CAddrInfo* Find(const CService& addr)
    {
        const auto it = mapEntries.find(addr);
        return it != mapEntries.end() && static_cast<const CService&>(it->second) == addr ? &it->second : nullptr;
    }

    void Good(const CService& addr, int64_t nTime)
    {
        CAddrInfo* e = Find(addr);
        if (e == nullptr)
            return;
        e->nLastSuccess = nTime;
        e->nLastTry = nTime;
        e->nAttempts = 0;
        if (e->fInTried)
            return;
        // The value has no effect on the outcome, but the manager draws here, so it must be taken
        // off the queue. It comes after the tried check because no draw is made for an address
        // already in tried.
        Draw(1024);
        if (Refs(addr) == 0)
            return;
        // Erases the slots directly instead of through ClearNew, which would delete the entry with
        // its last reference and leave e dangling.
        for (auto it = mapNewSlots.begin(); it != mapNewSlots.end();)
            it = it->second == addr ? mapNewSlots.erase(it) : std::next(it);
        const int kb = e->GetTriedBucket(nKey);
        const std::pair<int, int> slot{kb, e->GetBucketPosition(nKey, false, kb)};
        const auto itTried = mapTriedSlots.find(slot);
        if (itTried != mapTriedSlots.end()) {
            CAddrInfo& evicted = mapEntries[itTried->second];
            evicted.fInTried = false;
            mapTriedSlots.erase(itTried);
            // The evicted entry returns to the slot of its first source. ClearNew has to run
            // before the slot is overwritten, or the occupant could be left as an entry without a
            // slot. References into the map survive the erasing of other entries, so e and evicted
            // stay usable.
            const std::pair<int, int> slotBack = NewSlot(evicted, evicted.source);
            ClearNew(slotBack);
            mapNewSlots[slotBack] = evicted;
        }
        mapTriedSlots[slot] = addr;
        e->fInTried = true;
    }

    void Attempt(const CService& addr, int64_t nTime)
    {
        if (CAddrInfo* e = Find(addr)) {
            e->nLastTry = nTime;
            e->nAttempts++;
        }
    }

    void Connected(const CService& addr, int64_t nTime)
    {
        CAddrInfo* e = Find(addr);
        // A stored time exactly 1200 s old stays, and one in the future gives a negative
        // difference and stays too.
        if (e != nullptr && nTime - int64_t(e->nTime) > 1200)
            e->nTime = static_cast<uint32_t>(nTime);
    }

    /** The saved state of the manager equals the model's. */
    void ExpectSameAs(const CAddrMan& addrman, int nOp) const
    {
        const AddrManDump dump = DumpAddrMan(addrman);
        ASSERT_EQ(dump.nKey, nKey);
        // The pointers refer to entries inside dump, so it has to outlive this map.
        std::map<CNetAddr, const CAddrInfo*> mapSaved;
        std::map<std::pair<int, int>, CNetAddr> mapNew;
        std::map<std::pair<int, int>, CNetAddr> mapTried;
        for (const CAddrInfo& info : dump.vNew)
            mapSaved[info] = &info;
        for (const CAddrInfo& info : dump.vTried) {
            mapSaved[info] = &info;
            // The dump lists tried entries without their slots, so these are recomputed from the
            // key. For new entries the bucket is saved and only the position is recomputed.
            const int kb = info.GetTriedBucket(nKey);
            mapTried[{kb, info.GetBucketPosition(nKey, false, kb)}] = info;
        }
        for (int b = 0; b < ADDRMAN_NEW_BUCKET_COUNT; b++) {
            for (int n : dump.vBuckets[b])
                mapNew[{b, dump.vNew[n].GetBucketPosition(nKey, true, b)}] = dump.vNew[n];
        }
        // Equal sizes, together with each model entry being found below, show that both sides hold
        // the same addresses.
        ASSERT_EQ(mapSaved.size(), mapEntries.size()) << "op " << nOp;
        for (const auto& entry : mapEntries) {
            const auto it = mapSaved.find(entry.first);
            ASSERT_TRUE(it != mapSaved.end()) << "op " << nOp << " " << entry.first.ToString();
            const CAddrInfo& a = *it->second;
            const CAddrInfo& b = entry.second;
            EXPECT_EQ(static_cast<const CService&>(a), static_cast<const CService&>(b)) << "op " << nOp;
            EXPECT_EQ(a.nServices, b.nServices) << "op " << nOp;
            EXPECT_EQ(a.nTime, b.nTime) << "op " << nOp;
            EXPECT_EQ(a.source, b.source) << "op " << nOp;
            EXPECT_EQ(a.nLastSuccess, b.nLastSuccess) << "op " << nOp;
            EXPECT_EQ(a.nAttempts, b.nAttempts) << "op " << nOp;
        }
        EXPECT_EQ(mapNew, mapNewSlots) << "op " << nOp;
        EXPECT_EQ(mapTried, mapTriedSlots) << "op " << nOp;
    }
};

TEST(AddrManModel, TenThousandRandomOperations)
{
    int64_t nNow = NOW;
    SetMockedTime(nNow);
    SeedFastRandom(true);
    auto addrman = std::make_unique<CAddrManTest>(7);
    AddrManModel model;
    model.nKey = DumpAddrMan(*addrman).nKey;
    // A separate generator chooses the operations, so these choices do not use up or disturb the
    // manager's own draws. The fixed seed makes a failure repeatable.
    std::mt19937 rng(42);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<uint32_t>(n)); };
    // Few groups, sources and ports: collisions, second references and evictions are common.
    auto randomService = [&]() {
        // At most 240 addresses exist, and about one service in four has the other port, so
        // lookups often meet a known address with the wrong port.
        return CService(CNetAddr(IP(1 + pick(3), 2, pick(2), 1 + pick(40))), pick(4) == 0 ? 9999 : 37020);
    };
    auto randomSource = [&]() { return CNetAddr(IP(250 + pick(3), 1, pick(2), 1)); };

    for (int nOp = 0; nOp < 10000; nOp++) {
        // Out of 100: 55 adds, 15 Good, 12 Attempt, 6 Connected, 6 Select, 3 GetAddr and 3 clock
        // moves.
        const int nKind = pick(100);
        if (nKind < 55) {
            std::vector<CAddress> vAddr(nKind < 45 ? 1 : 3);
            for (CAddress& addr : vAddr) {
                addr = CAddress(randomService(), 1ULL << pick(3));
                // Ranges from almost 40 days ago to 700 s ahead, so some entries are terrible for
                // their age and a few for lying over 600 s in the future. One in twenty has no
                // time at all.
                addr.nTime = pick(20) == 0 ? 0 : static_cast<uint32_t>(nNow - pick(40 * 86400) + 700);
            }
            const CNetAddr source = randomSource();
            const int64_t nPenalty = pick(2) == 0 ? 0 : 7200;
            if (vAddr.size() == 1)
                addrman->Add(vAddr[0], source, nPenalty);
            else
                addrman->Add(vAddr, source, nPenalty);
            // For a list, the draws of all three adds arrive together, so the model must replay
            // the addresses in the same order to match them.
            const std::vector<std::pair<int, int>> draws = addrman->TakeDraws();
            model.draws.assign(draws.begin(), draws.end());
            for (const CAddress& addr : vAddr)
                model.Add(addr, source, nPenalty, nNow);
        } else if (nKind < 70) {
            const CService addr = randomService();
            addrman->Good(addr, nNow);
            const std::vector<std::pair<int, int>> draws = addrman->TakeDraws();
            model.draws.assign(draws.begin(), draws.end());
            model.Good(addr, nNow);
        } else if (nKind < 82) {
            const CService addr = randomService();
            addrman->Attempt(addr, nNow);
            model.Attempt(addr, nNow);
        } else if (nKind < 88) {
            const CService addr = randomService();
            addrman->Connected(addr, nNow);
            model.Connected(addr, nNow);
        } else if (nKind < 94) {
            const bool fNewOnly = pick(2) == 0;
            const CAddrInfo info = addrman->Select(fNewOnly);
            // Select's draws are not modelled, only whether its result is allowed. They are
            // discarded so that they do not end up in the queue of a later operation.
            addrman->TakeDraws();
            bool fHasNew = false;
            for (const auto& entry : model.mapEntries)
                fHasNew = fHasNew || !entry.second.fInTried;
            if (model.mapEntries.empty() || (fNewOnly && !fHasNew)) {
                EXPECT_FALSE(info.IsValid()) << "op " << nOp;
            } else {
                const auto it = model.mapEntries.find(info);
                ASSERT_TRUE(it != model.mapEntries.end()) << "op " << nOp;
                if (fNewOnly) {
                    EXPECT_FALSE(it->second.fInTried) << "op " << nOp;
                }
            }
        } else if (nKind < 97) {
            const std::vector<CAddress> vAddr = addrman->GetAddr();
            addrman->TakeDraws();
            // Only an upper bound, because terrible entries are skipped and may leave the result
            // short.
            EXPECT_LE(vAddr.size(), 23 * model.mapEntries.size() / 100);
            for (const CAddress& addr : vAddr) {
                ASSERT_TRUE(model.mapEntries.count(addr)) << "op " << nOp;
                EXPECT_FALSE(model.mapEntries[addr].IsTerrible(nNow)) << "op " << nOp;
            }
        } else {
            // Moves forward by less than two days. The mocked clock and the time passed to the
            // model must change together, or they would disagree about which entries are terrible.
            nNow += pick(2 * 86400);
            SetMockedTime(nNow);
        }
        // The model must have used each draw. Leftovers are cleared so that one mismatch does not
        // carry over into later operations.
        EXPECT_TRUE(model.draws.empty()) << "op " << nOp << ": draws the rules do not make";
        model.draws.clear();
        // Comparing whole dumps is costly, so it is done every 50 operations and after the last.
        if (nOp % 50 == 0 || nOp == 9999) {
            ASSERT_EQ(addrman->CheckInvariants(), 0) << "op " << nOp;
            model.ExpectSameAs(*addrman, nOp);
            // An ASSERT inside ExpectSameAs or Draw's EXPECT does not leave this loop, so the
            // failure state is checked here to stop at the first difference.
            if (::testing::Test::HasFailure())
                break;
        }
    }
    // Guards against an empty success: the run must have filled the tried table enough for its
    // rules to be exercised.
    EXPECT_GT(model.mapTriedSlots.size(), 10U);
    // This test has no fixture, so it resets the mocked time itself.
    SetMockedTime(0);
}

} // namespace
