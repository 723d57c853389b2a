/*
 * Exercises the global masternodeMan by listing entries made with Entry and then reading the
 * results back through its lookups, counters and rankings; one test drives CSeenMap on its own.
 * Time is the main input: NOW is the base, and SetMockedTime moves the clock to bring on expiry,
 * pruning and ageing. The ranking tests hold cs_main and build a chain before they ask for a rank,
 * since scores come from blocks below the tip. Spork values come from a fake source installed for
 * the length of a test. List, clock and tip are shared state, so the order of steps within a test
 * matters.
 */
#include "chain.h"
#include "chainlocks.h"
#include "chainstate.h"
#include "coins.h"
#include "masternode/masternodeman.h"
#include "masternode/seenmap.h"
#include "masternode/spork.h"
#include "networkclock.h"
#include "netbase.h"
#include "payeerefusals.h"
#include "random.h"
#include "streams.h"
#include "script/standard.h"
#include "test/masternodelisttestutil.h"
#include "test/util/chainsetup.h"
#include "test/util/masternodesetup.h"
#include "test/util/seamfakes.h"
#include "txmempool.h"
#include "utiltime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

namespace
{

// The list is keyed by the collateral outpoint for Add, Has, Find and Modify, while Remove is
// stricter and compares the complete input.
TEST_F(MasternodeListTest, AddFindAndRemoveGoByTheOutpoint)
{
    CMasternode first = Entry(COutPoint(uint256(7), 1));
    CMasternode notEnabled = Entry(COutPoint(uint256(8), 0));
    notEnabled.nState = CMasternode::MASTERNODE_EXPIRED;
    EXPECT_FALSE(masternodeMan.Find(first.vin));
    EXPECT_EQ(0, masternodeMan.CountEnabled());
    // The list is still empty here, so the refusal can come only from the EXPIRED state and not
    // from a duplicate.
    EXPECT_FALSE(masternodeMan.Add(notEnabled));
    ASSERT_TRUE(masternodeMan.Add(first));

    CMasternode sameOutpoint = Entry(first.vin.prevout);
    sameOutpoint.vin.nSequence = 5;
    sameOutpoint.vin.scriptSig = CScript() << OP_TRUE;
    EXPECT_FALSE(masternodeMan.Add(sameOutpoint)) << "script and sequence play no part";
    EXPECT_TRUE(masternodeMan.Has(sameOutpoint.vin));

    // Lookups answer copies: changing one leaves the list alone; Modify changes the entry.
    std::optional<CMasternode> found = masternodeMan.Find(sameOutpoint.vin);
    ASSERT_TRUE(found);
    found->nProtocolVersion = 1;
    EXPECT_EQ(70916, masternodeMan.Find(first.vin)->nProtocolVersion);
    EXPECT_TRUE(masternodeMan.Modify(first.vin, [](CMasternode& mn) { mn.nProtocolVersion = 70917; }));
    EXPECT_EQ(70917, masternodeMan.Find(first.vin)->nProtocolVersion);
    // For an outpoint that is not listed Modify answers false and must not run the callback, which
    // would fail the test by itself.
    EXPECT_FALSE(masternodeMan.Modify(notEnabled.vin, [](CMasternode&) { ADD_FAILURE(); }));

    EXPECT_TRUE(masternodeMan.Find(first.pubKeyMasternode));
    // Entries can also be found by the script that pays the collateral key's address, besides the
    // input and the masternode key.
    EXPECT_TRUE(masternodeMan.Find(GetScriptForDestination(first.pubKeyCollateralAddress.GetID())));
    EXPECT_FALSE(masternodeMan.Find(notEnabled.pubKeyMasternode));

    // This input has the listed outpoint but another script and sequence, so Has accepts it above
    // while Remove leaves the entry in place.
    masternodeMan.Remove(sameOutpoint.vin);
    EXPECT_EQ(1u, masternodeMan.size()) << "Remove needs the whole input";
    masternodeMan.Remove(first.vin);
    EXPECT_EQ(0u, masternodeMan.size());
}

// The budget thresholds count the enabled entries: an entry added or removed changes the
// payee view; a ping, or an entry refused, does not.
TEST_F(MasternodeListTest, AnEntryAddedOrRemovedChangesThePayeeViewAPingDoesNot)
{
    const CMasternode entry = Entry(COutPoint(uint256(7), 1));
    uint64_t nView = nPayeeView.load();
    // Each call compares with the view seen by the previous call and then moves nView forward, so
    // every action below needs exactly one call after it; a skipped call would charge its change
    // to the next action.
    const auto changed = [&nView] {
        const uint64_t nBefore = nView;
        nView = nPayeeView.load();
        return nView != nBefore;
    };
    ASSERT_TRUE(masternodeMan.Add(entry));
    EXPECT_TRUE(changed()) << "added";
    EXPECT_FALSE(masternodeMan.Add(entry));
    EXPECT_FALSE(changed()) << "listed already";
    EXPECT_TRUE(masternodeMan.Modify(entry.vin, [](CMasternode& mn) { mn.lastPing.sigTime += 600; }));
    EXPECT_FALSE(changed()) << "a ping";
    masternodeMan.Remove(CTxIn(COutPoint(uint256(8), 0)));
    EXPECT_FALSE(changed()) << "not listed";
    masternodeMan.Remove(entry.vin);
    EXPECT_TRUE(changed()) << "removed";
}

TEST_F(MasternodeListTest, CheckAndRemoveDropsDeadEntriesAndExpiredRecords)
{
    CMasternode expiring = Entry(COutPoint(uint256(1), 0));
    CMasternode outdated = Entry(COutPoint(uint256(2), 0));
    // Makes the entry too old for the payments' protocol, which lets the sweep drop it without
    // force, unlike an expired one.
    outdated.nProtocolVersion = 70913;
    CMasternode live = Entry(COutPoint(uint256(3), 0), 20000);
    ASSERT_TRUE(masternodeMan.Add(expiring));
    ASSERT_TRUE(masternodeMan.Add(outdated));
    ASSERT_TRUE(masternodeMan.Add(live));
    CMasternodeBroadcast mnbOutdated(outdated);
    ASSERT_TRUE(masternodeMan.AddSeenBroadcast(mnbOutdated));
    // This request runs out at NOW + 100, long before the first sweep at NOW + 7200, whereas the
    // two list records below end exactly at that sweep and so test the boundary.
    masternodeMan.SetWeAskedForEntry(outdated.vin.prevout, NOW + 100);
    masternodeMan.SetWeAskedForList(CNetAddr("1.2.3.4"), NOW + 7200);
    masternodeMan.SetAskedUsForList(CNetAddr("1.2.3.5"), NOW + 7200);

    // 7,200 s later: "expiring" (pinged only at NOW) is EXPIRED; "live" pings again.
    SetMockedTime(NOW + 7200);
    // Without this fresh ping the entry would expire together with "expiring", and the forced
    // sweep below would take it as well.
    masternodeMan.Modify(live.vin, [](CMasternode& mn) { mn.lastPing.sigTime = NOW + 7200; });
    masternodeMan.CheckAndRemove();
    EXPECT_FALSE(masternodeMan.Has(outdated.vin)) << "below the payments' protocol";
    EXPECT_FALSE(masternodeMan.HasSeenBroadcast(mnbOutdated.GetHash()));
    EXPECT_FALSE(masternodeMan.WeAskedForEntryUntil(outdated.vin.prevout));
    ASSERT_TRUE(masternodeMan.Has(expiring.vin)) << "EXPIRED stays unless forced";
    EXPECT_EQ(CMasternode::MASTERNODE_EXPIRED, masternodeMan.Find(expiring.vin)->nState);
    EXPECT_TRUE(masternodeMan.WeAskedForListUntil(CNetAddr("1.2.3.4"))) << "a time equal to now stays";
    EXPECT_TRUE(masternodeMan.AskedUsForListUntil(CNetAddr("1.2.3.5")));

    // One second past the recorded times: a record goes once its time is less than now, so 7200 is
    // kept at 7200 and dropped at 7201.
    SetMockedTime(NOW + 7201);
    // The argument forces out EXPIRED entries, which the plain call above left listed.
    masternodeMan.CheckAndRemove(true);
    EXPECT_FALSE(masternodeMan.Has(expiring.vin));
    EXPECT_TRUE(masternodeMan.Has(live.vin));
    EXPECT_FALSE(masternodeMan.WeAskedForListUntil(CNetAddr("1.2.3.4")));
    EXPECT_FALSE(masternodeMan.AskedUsForListUntil(CNetAddr("1.2.3.5")));
    EXPECT_EQ("Masternodes: 1, peers who asked us for Masternode list: 0, peers we asked for Masternode list: 0, "
              "entries in Masternode list we asked for: 0, nDsqCount: 0",
              masternodeMan.ToString());
}

TEST_F(MasternodeListTest, SeenRecordsArePrunedByReceiveTimeNotBySigTime)
{
    // Two pings whose claimed and real ages disagree: "future" arrives at NOW but claims a much
    // later time, "old" arrives at NOW + 10 but claims an earlier one. Pruning by the claim would
    // let a sender decide how long its record is held.
    CMasternodePing future;
    future.vin = CTxIn(COutPoint(uint256(4), 0));
    future.sigTime = NOW + 1000000; // the sender's claim
    CMasternodePing old = future;
    old.sigTime = NOW - 100000;
    ASSERT_TRUE(masternodeMan.AddSeenPing(future));
    EXPECT_FALSE(masternodeMan.AddSeenPing(future)) << "a held hash stays as it was";
    CMasternodeBroadcast mnb(Entry(COutPoint(uint256(5), 0)));
    // The broadcast carries the ping with the future time too, so its own record must not outlive
    // the limit on that account either.
    mnb.lastPing = future;
    ASSERT_TRUE(masternodeMan.AddSeenBroadcast(mnb));
    SetMockedTime(NOW + 10);
    ASSERT_TRUE(masternodeMan.AddSeenPing(old));

    // The records received at NOW are now exactly as old as the limit, which still counts as held.
    SetMockedTime(NOW + CMasternodeMan::SEEN_EXPIRY_SECONDS);
    masternodeMan.CheckAndRemove();
    EXPECT_EQ(2u, masternodeMan.SeenPingCount());
    // Now the records from NOW are one second over the limit and go, while "old", received 10
    // seconds later, is still 9 seconds short of it.
    SetMockedTime(NOW + CMasternodeMan::SEEN_EXPIRY_SECONDS + 1);
    masternodeMan.CheckAndRemove();
    EXPECT_FALSE(masternodeMan.HasSeenPing(future.GetHash())) << "a future sigTime does not keep it";
    EXPECT_FALSE(masternodeMan.HasSeenBroadcast(mnb.GetHash()));
    EXPECT_TRUE(masternodeMan.HasSeenPing(old.GetHash())) << "received later, kept though its sigTime is old";
}

// Insert takes the hash, the object and its receive time; that time, and not the order of the
// calls, decides which object leaves when the cap is passed.
TEST(SeenMap, PastTheCapTheObjectReceivedLongestAgoGoes)
{
    CSeenMap<int> seen(3);
    EXPECT_TRUE(seen.Insert(uint256(1), 10, 500)); // received last despite the order below
    EXPECT_TRUE(seen.Insert(uint256(2), 20, 100));
    EXPECT_TRUE(seen.Insert(uint256(3), 30, 200));
    // The fourth object passes the cap of 3, so the one with the lowest receive time goes: hash 2,
    // received at 100. Hashes 1, 3 and 4 stay, with times 500, 200 and 300.
    EXPECT_TRUE(seen.Insert(uint256(4), 40, 300));
    EXPECT_EQ(3u, seen.size());
    EXPECT_FALSE(seen.Has(uint256(2)));
    EXPECT_TRUE(seen.Has(uint256(1)));
    seen.Erase(uint256(3));
    // After the erase two objects are held, so this one fits without pushing out hash 4, even
    // though its own receive time of 50 is the lowest.
    EXPECT_TRUE(seen.Insert(uint256(5), 50, 50));
    EXPECT_TRUE(seen.Has(uint256(4))) << "an erased object frees its place";
    int nPruned = 0;
    // Held now are the times 500, 300 and 50. Those below 301 are pruned, each passed to the
    // callback once, which gives 2 and leaves hash 1 with its value 10.
    seen.EraseReceivedBefore(301, [&nPruned](const uint256&, int) { nPruned++; });
    EXPECT_EQ(2, nPruned);
    ASSERT_NE(nullptr, seen.Get(uint256(1)));
    EXPECT_EQ(10, *seen.Get(uint256(1)));
}

TEST_F(MasternodeListTest, RanksFollowTheFullScoreThenTheOutpoint)
{
    LOCK(cs_main);
    Chain(30);
    EXPECT_EQ(-1, masternodeMan.GetRank(CTxIn(COutPoint(uint256(1), 0)), 20, 0)) << "empty list";
    EXPECT_TRUE(masternodeMan.GetRanks(20, 0).empty());

    // Outpoints (h, 1) and (h + 1, 0) give the same score; the smaller outpoint ranks first
    // whichever was listed first.
    const COutPoint tieLow(uint256(1000), 1), tieHigh(uint256(1001), 0);
    // The entry that must rank second of the tied pair is listed first, so an order that merely
    // followed insertion would fail.
    std::vector<CMasternode> vEntries = {Entry(tieHigh), Entry(tieLow)};
    for (int i = 0; i < 40; i++)
        vEntries.push_back(Entry(COutPoint(GetRandUint256(), i % 3)));
    for (const CMasternode& mn : vEntries)
        ASSERT_TRUE(masternodeMan.Add(mn));
    CMasternode notEnabled = Entry(COutPoint(uint256(77), 0));
    notEnabled.lastPing = CMasternodePing(); // REMOVE at its first check
    // Add refuses an entry that is not ENABLED, so the state is set by hand; the empty ping then
    // makes the entry drop out when it is checked for the ranking.
    notEnabled.nState = CMasternode::MASTERNODE_ENABLED;
    ASSERT_TRUE(masternodeMan.Add(notEnabled));

    // The expected order is worked out here from the scores alone, independently of the list,
    // because the random outpoints give another order on each run.
    std::map<COutPoint, uint256> mapScores;
    for (const CMasternode& mn : vEntries)
        mapScores[mn.vin.prevout] = mn.CalculateScore(20);
    // Stops the test if the pair does not tie, since the rule for equal scores would then go
    // untested.
    ASSERT_EQ(mapScores[tieLow], mapScores[tieHigh]);
    // The higher score comes first. On a tie the smaller outpoint does: the hash is compared
    // before the index, so (1000, 1) precedes (1001, 0).
    std::sort(vEntries.begin(), vEntries.end(), [&mapScores](const CMasternode& a, const CMasternode& b) {
        const uint256 sa = mapScores[a.vin.prevout], sb = mapScores[b.vin.prevout];
        return sa != sb ? sa > sb : a.vin.prevout < b.vin.prevout;
    });
    const auto vRanks = masternodeMan.GetRanks(20, 0);
    // GetRanks lists the disabled entry too: 42 enabled ones and this one make 43 rows, whereas
    // GetRank answers -1 for it.
    ASSERT_EQ(vEntries.size() + 1, vRanks.size());
    // Ranks start at 1, and GetRanks, GetRank and GetByRank must agree on each position.
    for (size_t i = 0; i < vEntries.size(); i++) {
        EXPECT_EQ(static_cast<int>(i + 1), vRanks[i].first);
        EXPECT_EQ(vEntries[i].vin.prevout, vRanks[i].second.vin.prevout) << i;
        EXPECT_EQ(static_cast<int>(i + 1), masternodeMan.GetRank(vEntries[i].vin, 20, 0)) << i;
        EXPECT_EQ(vEntries[i].vin.prevout, masternodeMan.GetByRank(i + 1, 20, 0, true)->vin.prevout) << i;
    }
    EXPECT_EQ(notEnabled.vin.prevout, vRanks.back().second.vin.prevout) << "not ENABLED: last";
    EXPECT_EQ(-1, masternodeMan.GetRank(notEnabled.vin, 20, 0));
    EXPECT_LT(masternodeMan.GetRank(CTxIn(tieLow), 20, 0), masternodeMan.GetRank(CTxIn(tieHigh), 20, 0));
    EXPECT_EQ(vEntries.front().vin.prevout, masternodeMan.FindTopScoring(20, 0)->vin.prevout);
    EXPECT_FALSE(masternodeMan.GetByRank(0, 20, 0, true));
    // Position 43 exists in GetRanks, but it belongs to the disabled entry, so asking for enabled
    // entries by rank ends at 42.
    EXPECT_FALSE(masternodeMan.GetByRank(vEntries.size() + 1, 20, 0, true));
    EXPECT_EQ(-1, masternodeMan.GetRank(vEntries.front().vin, 1, 0)) << "height 1 has no score block";
    EXPECT_EQ(-1, masternodeMan.GetRank(vEntries.front().vin, 20, 70917)) << "below minProtocol";
}

// Votes span the whole window below the tip: every height's ranking stays cached for the
// tip, far more of them than a few, and a new tip drops them all.
TEST_F(MasternodeListTest, RankingsOfAWholeVoteWindowStayCachedForTheTip)
{
    LOCK(cs_main);
    Chain(120);
    for (int i = 0; i < 40; i++)
        ASSERT_TRUE(masternodeMan.Add(Entry(COutPoint(uint256(500 + i), 0))));
    const CTxIn vin(COutPoint(uint256(510), 0));
    // The counter keeps running, so the test compares against its value at this point rather than
    // against zero.
    const uint64_t nBefore = masternodeMan.RankingsBuilt();
    std::vector<int> vFirstRanks;
    // Starts at 2 because height 1 has no score block; 2 to 100 makes 99 heights and thus 99
    // rankings built.
    for (int h = 2; h <= 100; h++)
        vFirstRanks.push_back(masternodeMan.GetRank(vin, h, 0));
    EXPECT_EQ(nBefore + 99, masternodeMan.RankingsBuilt());
    // Walks back from the newest height to the oldest, so the height ranked first is asked for
    // last and must still be cached. The rank for height h sits at index h - 2.
    for (int h = 100; h >= 2; h--)
        EXPECT_EQ(vFirstRanks[h - 2], masternodeMan.GetRank(vin, h, 0)) << h;
    EXPECT_EQ(nBefore + 99, masternodeMan.RankingsBuilt()) << "every height answered from the cache";

    chainActive.SetTip(AddHeader(chainActive.Tip()));
    // The blocks at these two heights have not changed, yet each is ranked again under the new
    // tip: 99 + 2 = 101.
    masternodeMan.GetRank(vin, 50, 0);
    masternodeMan.GetRank(vin, 60, 0);
    EXPECT_EQ(nBefore + 101, masternodeMan.RankingsBuilt()) << "a new tip ranks anew";
}

TEST_F(MasternodeListTest, YoungEntriesAreUnrankedWhilePaymentEnforcementIsOn)
{
    LOCK(cs_main);
    Chain(30);
    // The two ages lie on either side of the limit: at 7,999 seconds an entry is too young, at
    // 8,000 it is ranked.
    const CMasternode young = Entry(COutPoint(uint256(9), 0), 7999);
    const CMasternode old = Entry(COutPoint(uint256(10), 0), 8000);
    ASSERT_TRUE(masternodeMan.Add(young));
    ASSERT_TRUE(masternodeMan.Add(old));
    FakeSporkSource sporks;
    // Declared after the fake and therefore destroyed before it, so the seam object never outlives
    // the source it refers to.
    ScopedSeam installSporks(SetSporkSource, sporks);
    // A spork's value is the time from which it is on: NOW - 1 has passed and switches it on, NOW
    // + 1 below switches it off.
    sporks.mapValues[SPORK_8_MASTERNODE_PAYMENT_ENFORCEMENT] = NOW - 1;
    EXPECT_EQ(-1, masternodeMan.GetRank(young.vin, 20, 0));
    EXPECT_EQ(1, masternodeMan.GetRank(old.vin, 20, 0));
    sporks.mapValues[SPORK_8_MASTERNODE_PAYMENT_ENFORCEMENT] = NOW + 1;
    // Neither tip nor list has changed since the last lookup, so a ranking kept for those two
    // alone would still answer -1 here.
    EXPECT_NE(-1, masternodeMan.GetRank(young.vin, 20, 0));
}

TEST_F(MasternodeListTest, RandomEntriesSkipTheExcludedAndTheDisabled)
{
    const CMasternode first = Entry(COutPoint(uint256(1), 0));
    const CMasternode second = Entry(COutPoint(uint256(2), 0));
    CMasternode old = Entry(COutPoint(uint256(3), 0));
    // This protocol is too old for the lookups below, so two of the three listed entries are
    // eligible.
    old.nProtocolVersion = 70913;
    for (const CMasternode& mn : {old, first, second})
        ASSERT_TRUE(masternodeMan.Add(mn));
    // The last argument is a position counted from 1, with 0 answering like 1; position 3 finds
    // nothing because the outdated entry is not counted.
    EXPECT_EQ(first.vin.prevout, masternodeMan.FindNotInVec({}, -1, 0)->vin.prevout);
    EXPECT_EQ(first.vin.prevout, masternodeMan.FindNotInVec({}, -1, 1)->vin.prevout);
    EXPECT_EQ(second.vin.prevout, masternodeMan.FindNotInVec({}, -1, 2)->vin.prevout);
    // The excluded input differs from the listed one in its sequence, yet still rules out the
    // first entry.
    EXPECT_EQ(second.vin.prevout, masternodeMan.FindNotInVec({CTxIn(first.vin.prevout, CScript(), 1)}, -1, 0)->vin.prevout)
        << "excluded by the outpoint";
    EXPECT_FALSE(masternodeMan.FindNotInVec({}, -1, 3));
    EXPECT_TRUE(masternodeMan.FindRandomNotInVec({first.vin}));
    EXPECT_FALSE(masternodeMan.FindRandomNotInVec({first.vin, second.vin})) << "as many excluded as enabled";
}

// The collateral test waits for mempool.cs: the list runs it with its own lock released,
// so callers under cs_main and mempool.cs may count entries (the lock-order checker of the
// sanitizer build aborts on the inversion otherwise).
TEST_F(MasternodeListTest, CollateralTestsRunOutsideTheListLock)
{
    // A view without any coins: every collateral looked up in it is unknown, which the check
    // reports as VIN_SPENT.
    CCoinsView viewEmpty;
    CCoinsViewCache coins(&viewEmpty);
    {
        LOCK(cs_main);
        pcoinsTip = &coins; // the fixture's reset clears it
    }
    CMasternode unknownCollateral = Entry(COutPoint(uint256(11), 0));
    // Turns the collateral lookup on for this entry; without it the check would never reach the
    // coins view.
    unknownCollateral.fSkipCollateralTest = false;
    ASSERT_TRUE(masternodeMan.Add(unknownCollateral));
    // Runs the collateral test with neither lock held by the caller. If the list kept its own lock
    // here, it would be taken before mempool.cs, the reverse of the order used by the second call.
    masternodeMan.Check(true);
    EXPECT_EQ(CMasternode::MASTERNODE_VIN_SPENT, masternodeMan.Find(unknownCollateral.vin)->nState);

    ASSERT_TRUE(masternodeMan.Add(Entry(COutPoint(uint256(12), 0))));
    CMasternode second = Entry(COutPoint(uint256(13), 0));
    second.fSkipCollateralTest = false;
    ASSERT_TRUE(masternodeMan.Add(second));
    // Now both locks are held before the list's own lock is taken, as a caller counting entries
    // under them would do.
    LOCK2(cs_main, mempool.cs);
    masternodeMan.Check(true);
    // Of the three entries only outpoint 12 counts, as it skips the collateral test; 11 and 13 are
    // found spent.
    EXPECT_EQ(1, masternodeMan.CountEnabled());
}

// The cache answers as a fresh ranking would: it holds across pings, and goes with a list
// change, a new tip, and the time at which a young entry comes of age.
TEST_F(MasternodeListTest, CachedRanksFollowListChangesNewTipsAndAgeing)
{
    LOCK(cs_main);
    Chain(30);
    const CMasternode first = Entry(COutPoint(uint256(21), 0));
    const CMasternode second = Entry(COutPoint(uint256(22), 0));
    ASSERT_TRUE(masternodeMan.Add(first));
    ASSERT_TRUE(masternodeMan.Add(second));
    const int nFirst = masternodeMan.GetRank(first.vin, 20, 0);
    const uint64_t nBuilt = masternodeMan.RankingsBuilt();
    EXPECT_EQ(nFirst, masternodeMan.GetRank(first.vin, 20, 0));
    // Two entries hold ranks 1 and 2, which add up to 3, so the second rank follows from the first
    // whichever entry scores higher.
    EXPECT_EQ(3 - nFirst, masternodeMan.GetRank(second.vin, 20, 0));
    masternodeMan.Modify(first.vin, [](CMasternode& mn) { mn.lastPing.sigTime++; });
    EXPECT_EQ(nFirst, masternodeMan.GetRank(first.vin, 20, 0));
    EXPECT_EQ(nBuilt, masternodeMan.RankingsBuilt()) << "one ranking for the same height and tip";

    // The check expires the entry: the state change drops the ranking.
    masternodeMan.Modify(first.vin, [](CMasternode& mn) {
        // One second beyond the expiry limit. Modify changes the ping time and not the state, so
        // the entry stays ENABLED until something checks it.
        mn.lastPing.sigTime = NOW - CMasternode::EXPIRATION_SECONDS - 1;
        // The clock has not moved since the last check, so that check must be forgotten for the
        // next lookup to test the entry afresh.
        mn.ClearLastCheckTime();
    });
    // The lookup itself runs the check, sees the expiry and must not answer from the ranking
    // cached before it.
    EXPECT_EQ(-1, masternodeMan.GetRank(first.vin, 20, 0));
    EXPECT_EQ(CMasternode::MASTERNODE_EXPIRED, masternodeMan.Find(first.vin)->nState);
    EXPECT_NE(-1, masternodeMan.GetRank(first.vin, 20, 0, false)) << "listed, ranked among all";
    EXPECT_EQ(1, masternodeMan.GetRank(second.vin, 20, 0));
    const CMasternode third = Entry(COutPoint(uint256(23), 0));
    ASSERT_TRUE(masternodeMan.Add(third));
    EXPECT_NE(-1, masternodeMan.GetRank(third.vin, 20, 0));
    masternodeMan.Remove(third.vin);
    EXPECT_EQ(-1, masternodeMan.GetRank(third.vin, 20, 0));
    EXPECT_EQ(second.vin.prevout, masternodeMan.GetByRank(1, 20, 0, true)->vin.prevout);

    // Read again because the list changes above have built further rankings since nBuilt.
    const uint64_t nBeforeTip = masternodeMan.RankingsBuilt();
    chainActive.SetTip(AddHeader(chainActive.Tip()));
    EXPECT_EQ(1, masternodeMan.GetRank(second.vin, 20, 0));
    EXPECT_EQ(nBeforeTip + 1, masternodeMan.RankingsBuilt()) << "a new tip builds anew";

    FakeSporkSource sporks;
    ScopedSeam installSporks(SetSporkSource, sporks);
    sporks.mapValues[SPORK_8_MASTERNODE_PAYMENT_ENFORCEMENT] = NOW - 1;
    // Is 7,000 seconds old at NOW, so 7,999 at NOW + 999 and 8,000 at NOW + 1000. Between these
    // lookups nothing but the clock moves, so the cached ranking has to end by time.
    const CMasternode young = Entry(COutPoint(uint256(24), 0), 7000);
    ASSERT_TRUE(masternodeMan.Add(young));
    EXPECT_EQ(-1, masternodeMan.GetRank(young.vin, 20, 0));
    SetMockedTime(NOW + 999);
    EXPECT_EQ(-1, masternodeMan.GetRank(young.vin, 20, 0));
    SetMockedTime(NOW + 1000);
    EXPECT_NE(-1, masternodeMan.GetRank(young.vin, 20, 0)) << "8,000 s old now";
}

TEST_F(MasternodeListTest, MatureAndPerNetworkCounts)
{
    FakeSporkSource sporks;
    ScopedSeam installSporks(SetSporkSource, sporks);
    sporks.mapValues[SPORK_15_NEW_PROTOCOL_ENFORCEMENT_2] = NOW - 1; // active protocol 70916
    // nAge is the entry's age and nPingAge how long ago it last pinged, both in seconds before
    // NOW.
    struct Case {
        const char* pszAddr;
        int64_t nAge;
        int nProtocol;
        int64_t nPingAge;
    };
    const std::vector<Case> vCases = {
        {"1.2.3.4:37017", 10000, 70916, 0},                // mature, ipv4
        {"[2a00:1450::1]:37017", 7999, 70916, 0},           // young, ipv6
        {"pg6mmjiyjmcrsslv.onion:37017", 10000, 70915, 0}, // below the active protocol
        {"10.0.0.5:37017", 10000, 70916, 0},               // private: no network
        {"127.0.0.1:37017", 10000, 70916, 0},              // local: no network
        {"5.6.7.8:37017", 10000, 70916, 7300},             // EXPIRED: counted by network only
    };
    for (size_t i = 0; i < vCases.size(); i++) {
        CMasternode mn = Entry(COutPoint(uint256(100 + i), 0), vCases[i].nAge);
        ASSERT_TRUE(LookupNumeric(vCases[i].pszAddr, mn.addr)) << vCases[i].pszAddr;
        mn.nProtocolVersion = vCases[i].nProtocol;
        // The entry is added with its state still ENABLED, which Add requires; the old ping makes
        // it expire when the counts check it.
        mn.lastPing.sigTime -= vCases[i].nPingAge;
        ASSERT_TRUE(masternodeMan.Add(mn));
    }
    // Counted are the first, the young one, the private and the local address. The outdated and
    // the expired entry are left out.
    EXPECT_EQ(4, masternodeMan.CountMatureEnabled()) << "no age rule without enforcement";
    sporks.mapValues[SPORK_8_MASTERNODE_PAYMENT_ENFORCEMENT] = NOW - 1;
    // With enforcement on, the entry aged 7,999 drops out as well, which leaves 3.
    EXPECT_EQ(3, masternodeMan.CountMatureEnabled());

    // Starts at 1 to show that the counts are added on top: 1 plus the two IPv4 entries, the
    // expired one included, gives 3.
    int nIPv4 = 1, nIPv6 = 0, nOnion = 0;
    masternodeMan.CountByNetwork(nIPv4, nIPv6, nOnion);
    EXPECT_EQ(3, nIPv4) << "added to, not reset";
    EXPECT_EQ(1, nIPv6);
    EXPECT_EQ(1, nOnion);
}

TEST_F(MasternodeListTest, UpdateMasternodeListAddsOrTakesTheNewerBroadcast)
{
    CMasternodeBroadcast mnb(Entry(COutPoint(uint256(31), 0)));
    // An unlisted broadcast becomes an entry, and both it and the ping it carries are recorded as
    // seen.
    masternodeMan.UpdateMasternodeList(mnb);
    ASSERT_TRUE(masternodeMan.Has(mnb.vin));
    EXPECT_TRUE(masternodeMan.HasSeenBroadcast(mnb.GetHash()));
    EXPECT_TRUE(masternodeMan.HasSeenPing(mnb.lastPing.GetHash()));

    CMasternodeBroadcast newer = mnb;
    CKey key;
    key.MakeNewKey(true);
    newer.pubKeyMasternode = key.GetPubKey();
    // A signing time one second later is enough for the broadcast to count as newer, so its key
    // replaces the listed one.
    newer.sigTime = mnb.sigTime + 1;
    newer.lastPing = CMasternodePing();
    masternodeMan.UpdateMasternodeList(newer);
    // The outpoint is the same, so the entry is updated in place and no second one appears.
    EXPECT_EQ(1u, masternodeMan.size());
    EXPECT_EQ(key.GetPubKey(), masternodeMan.Find(mnb.vin)->pubKeyMasternode);
    EXPECT_TRUE(masternodeMan.HasSeenBroadcast(newer.GetHash()));
}

TEST_F(MasternodeListTest, TheStoredFormRoundTripsWithLoadTimeAsReceiveTime)
{
    {
        // The layout: entries, the three asked-for maps, nDsqCount, seen broadcasts, pings.
        masternodeMan.SetWeAskedForEntry(COutPoint(uint256(5), 7), 0x0102);
        masternodeMan.nDsqCount = 3;
        CDataStream ss(SER_TYPE_DISK, NETWORK_PROTOCOL_VERSION);
        ss << masternodeMan;
        CDataStream expected(SER_TYPE_DISK, NETWORK_PROTOCOL_VERSION);
        // A zero byte is the count of an empty container: the entries and the first two maps. Then
        // come one asked-for record (hash, 32-bit index, 64-bit time), the 64-bit nDsqCount of 3,
        // and two empty seen maps. Changing an order or a width here would make lists already
        // stored unreadable.
        expected << uint8_t(0) << uint8_t(0) << uint8_t(0) << uint8_t(1) << uint256(5) << uint32_t(7)
                 << int64_t(0x0102) << int64_t(3) << uint8_t(0) << uint8_t(0);
        EXPECT_EQ(std::string(expected.begin(), expected.end()), std::string(ss.begin(), ss.end()));
        masternodeMan.Clear();
    }

    CMasternode mn = Entry(COutPoint(uint256(41), 2));
    ASSERT_TRUE(LookupNumeric("1.2.3.4:37017", mn.addr));
    mn.nCachedAge = 25;
    ASSERT_TRUE(masternodeMan.Add(mn));
    CNetAddr peer;
    ASSERT_TRUE(ParseNumericAddress("5.6.7.8", peer));
    // The two records for this peer get different times, so a load that swapped the two maps would
    // be noticed.
    masternodeMan.SetAskedUsForList(peer, NOW + 10);
    masternodeMan.SetWeAskedForList(peer, NOW + 20);
    masternodeMan.SetWeAskedForEntry(mn.vin.prevout, NOW + 30);
    masternodeMan.nDsqCount = 9;
    const CMasternodeBroadcast mnb(mn);
    ASSERT_TRUE(masternodeMan.AddSeenBroadcast(mnb));
    ASSERT_TRUE(masternodeMan.AddSeenPing(mn.lastPing));
    masternodeMan.AddRejected(uint256(99));

    CDataStream ss(SER_TYPE_DISK, NETWORK_PROTOCOL_VERSION);
    ss << masternodeMan;
    const std::string strBefore = masternodeMan.ToString();
    masternodeMan.Clear();
    // Moves the clock before loading, so that the receive time given at the load differs from the
    // first one.
    SetMockedTime(NOW + 1000);
    ss >> masternodeMan;
    // Reading must use up exactly what was written; bytes left over would mean the two directions
    // disagree on the layout.
    EXPECT_TRUE(ss.empty());
    EXPECT_EQ(strBefore, masternodeMan.ToString());
    const std::optional<CMasternode> loaded = masternodeMan.Find(mn.vin);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(mn.addr, loaded->addr);
    EXPECT_EQ(mn.pubKeyMasternode, loaded->pubKeyMasternode);
    EXPECT_EQ(25, loaded->nCachedAge);
    EXPECT_EQ(mn.lastPing.GetHash(), loaded->lastPing.GetHash());
    // This time and the two below have already passed at NOW + 1000; loading keeps them as stored,
    // and dropping them is left to CheckAndRemove.
    EXPECT_EQ(NOW + 30, masternodeMan.WeAskedForEntryUntil(mn.vin.prevout));
    EXPECT_EQ(NOW + 10, masternodeMan.AskedUsForListUntil(peer));
    EXPECT_EQ(NOW + 20, masternodeMan.WeAskedForListUntil(peer));
    ASSERT_TRUE(masternodeMan.GetSeenBroadcast(mnb.GetHash()));
    EXPECT_EQ(mnb.vchSig, masternodeMan.GetSeenBroadcast(mnb.GetHash())->vchSig);
    EXPECT_TRUE(masternodeMan.HasSeenPing(mn.lastPing.GetHash()));
    EXPECT_FALSE(masternodeMan.IsRejected(uint256(99))) << "the reject set is not stored";

    // Received at the load: still held 15,600 s after the first receipt, gone 15,600 s
    // after the load.
    SetMockedTime(NOW + CMasternodeMan::SEEN_EXPIRY_SECONDS);
    masternodeMan.CheckAndRemove();
    EXPECT_EQ(1u, masternodeMan.SeenPingCount());
    SetMockedTime(NOW + 1001 + CMasternodeMan::SEEN_EXPIRY_SECONDS);
    masternodeMan.CheckAndRemove();
    EXPECT_EQ(0u, masternodeMan.SeenPingCount());
}

TEST_F(MasternodeListTest, TheAskedForEntryRecordIsCapped)
{
    for (size_t i = 0; i < CMasternodeMan::MAX_ASKED_FOR_ENTRIES; i++)
        ASSERT_TRUE(masternodeMan.SetWeAskedForEntry(COutPoint(uint256(i + 1), 0), NOW + 600));
    // Shares its hash with a held record but has another index, so it needs a place of its own and
    // is refused at the cap, leaving no record behind.
    EXPECT_FALSE(masternodeMan.SetWeAskedForEntry(COutPoint(uint256(1), 1), NOW + 600)) << "a new outpoint";
    EXPECT_FALSE(masternodeMan.WeAskedForEntryUntil(COutPoint(uint256(1), 1)));
    // Renewing a held outpoint does not make the record grow, so it is allowed at the cap and
    // moves the time to NOW + 900.
    EXPECT_TRUE(masternodeMan.SetWeAskedForEntry(COutPoint(uint256(1), 0), NOW + 900)) << "a held one";
    EXPECT_EQ(NOW + 900, masternodeMan.WeAskedForEntryUntil(COutPoint(uint256(1), 0)));
    // The times of NOW + 600 are now past and get swept, while the renewed one stays, so the
    // outpoint refused above finds room.
    SetMockedTime(NOW + 601);
    masternodeMan.CheckAndRemove();
    EXPECT_TRUE(masternodeMan.SetWeAskedForEntry(COutPoint(uint256(1), 1), NOW + 1200)) << "expired ones make room";
}

} // namespace
