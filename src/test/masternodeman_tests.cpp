#include "chain.h"
#include "chainlocks.h"
#include "chainstate.h"
#include "coins.h"
#include "masternode/masternodeman.h"
#include "masternode/seenmap.h"
#include "masternode/spork.h"
#include "networkclock.h"
#include "random.h"
#include "script/standard.h"
#include "test/util/chainsetup.h"
#include "test/util/masternodesetup.h"
#include "test/util/seamfakes.h"
#include "txmempool.h"
#include "utiltime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace
{

const int64_t NOW = 1700000000;

class MasternodeListTest : public BlockTreeTest
{
protected:
    MasternodeListTest()
    {
        AddProcessStateReset(&ResetMasternodeState);
        SetMockedTime(NOW);
    }

    /** An active chain of nBlocks blocks (heights 0 to nBlocks - 1). */
    void Chain(int nBlocks) EXCLUSIVE_LOCKS_REQUIRED(cs_main)
    {
        CBlockIndex* pindex = nullptr;
        for (int i = 0; i < nBlocks; i++)
            pindex = AddHeader(pindex);
        chainActive.SetTip(pindex);
    }

    /** An ENABLED entry of that outpoint, announced nAge seconds ago, pinged now. */
    static CMasternode Entry(const COutPoint& outpoint, int64_t nAge = 10000)
    {
        CMasternode mn;
        mn.vin = CTxIn(outpoint);
        mn.fSkipCollateralTest = true;
        mn.sigTime = GetAdjustedTime() - nAge;
        mn.lastPing.vin = mn.vin;
        mn.lastPing.blockHash = uint256(1);
        mn.lastPing.sigTime = GetAdjustedTime();
        CKey key;
        key.MakeNewKey(true);
        mn.pubKeyMasternode = key.GetPubKey();
        mn.pubKeyCollateralAddress = key.GetPubKey();
        return mn;
    }
};

TEST_F(MasternodeListTest, AddFindAndRemoveGoByTheOutpoint)
{
    CMasternode first = Entry(COutPoint(uint256(7), 1));
    CMasternode notEnabled = Entry(COutPoint(uint256(8), 0));
    notEnabled.nState = CMasternode::MASTERNODE_EXPIRED;
    EXPECT_FALSE(masternodeMan.Find(first.vin));
    EXPECT_EQ(0, masternodeMan.CountEnabled());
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
    EXPECT_FALSE(masternodeMan.Modify(notEnabled.vin, [](CMasternode&) { ADD_FAILURE(); }));

    EXPECT_TRUE(masternodeMan.Find(first.pubKeyMasternode));
    EXPECT_TRUE(masternodeMan.Find(GetScriptForDestination(first.pubKeyCollateralAddress.GetID())));
    EXPECT_FALSE(masternodeMan.Find(notEnabled.pubKeyMasternode));

    masternodeMan.Remove(sameOutpoint.vin);
    EXPECT_EQ(1u, masternodeMan.size()) << "Remove needs the whole input";
    masternodeMan.Remove(first.vin);
    EXPECT_EQ(0u, masternodeMan.size());
}

TEST_F(MasternodeListTest, CheckAndRemoveDropsDeadEntriesAndExpiredRecords)
{
    CMasternode expiring = Entry(COutPoint(uint256(1), 0));
    CMasternode outdated = Entry(COutPoint(uint256(2), 0));
    outdated.nProtocolVersion = 70913;
    CMasternode live = Entry(COutPoint(uint256(3), 0), 20000);
    ASSERT_TRUE(masternodeMan.Add(expiring));
    ASSERT_TRUE(masternodeMan.Add(outdated));
    ASSERT_TRUE(masternodeMan.Add(live));
    CMasternodeBroadcast mnbOutdated(outdated);
    ASSERT_TRUE(masternodeMan.AddSeenBroadcast(mnbOutdated));
    masternodeMan.SetWeAskedForEntry(outdated.vin.prevout, NOW + 100);
    masternodeMan.SetWeAskedForList(CNetAddr("1.2.3.4"), NOW + 7200);
    masternodeMan.SetAskedUsForList(CNetAddr("1.2.3.5"), NOW + 7200);

    // 7,200 s later: "expiring" (pinged only at NOW) is EXPIRED; "live" pings again.
    SetMockedTime(NOW + 7200);
    masternodeMan.Modify(live.vin, [](CMasternode& mn) { mn.lastPing.sigTime = NOW + 7200; });
    masternodeMan.CheckAndRemove();
    EXPECT_FALSE(masternodeMan.Has(outdated.vin)) << "below the payments' protocol";
    EXPECT_FALSE(masternodeMan.HasSeenBroadcast(mnbOutdated.GetHash()));
    EXPECT_FALSE(masternodeMan.WeAskedForEntryUntil(outdated.vin.prevout));
    ASSERT_TRUE(masternodeMan.Has(expiring.vin)) << "EXPIRED stays unless forced";
    EXPECT_EQ(CMasternode::MASTERNODE_EXPIRED, masternodeMan.Find(expiring.vin)->nState);
    EXPECT_TRUE(masternodeMan.WeAskedForListUntil(CNetAddr("1.2.3.4"))) << "a time equal to now stays";
    EXPECT_TRUE(masternodeMan.AskedUsForListUntil(CNetAddr("1.2.3.5")));

    SetMockedTime(NOW + 7201);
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
    CMasternodePing future;
    future.vin = CTxIn(COutPoint(uint256(4), 0));
    future.sigTime = NOW + 1000000; // the sender's claim
    CMasternodePing old = future;
    old.sigTime = NOW - 100000;
    ASSERT_TRUE(masternodeMan.AddSeenPing(future));
    EXPECT_FALSE(masternodeMan.AddSeenPing(future)) << "a held hash stays as it was";
    CMasternodeBroadcast mnb(Entry(COutPoint(uint256(5), 0)));
    mnb.lastPing = future;
    ASSERT_TRUE(masternodeMan.AddSeenBroadcast(mnb));
    SetMockedTime(NOW + 10);
    ASSERT_TRUE(masternodeMan.AddSeenPing(old));

    SetMockedTime(NOW + CMasternodeMan::SEEN_EXPIRY_SECONDS);
    masternodeMan.CheckAndRemove();
    EXPECT_EQ(2u, masternodeMan.SeenPingCount());
    SetMockedTime(NOW + CMasternodeMan::SEEN_EXPIRY_SECONDS + 1);
    masternodeMan.CheckAndRemove();
    EXPECT_FALSE(masternodeMan.HasSeenPing(future.GetHash())) << "a future sigTime does not keep it";
    EXPECT_FALSE(masternodeMan.HasSeenBroadcast(mnb.GetHash()));
    EXPECT_TRUE(masternodeMan.HasSeenPing(old.GetHash())) << "received later, kept though its sigTime is old";
}

TEST(SeenMap, PastTheCapTheObjectReceivedLongestAgoGoes)
{
    CSeenMap<int> seen(3);
    EXPECT_TRUE(seen.Insert(uint256(1), 10, 500)); // received last despite the order below
    EXPECT_TRUE(seen.Insert(uint256(2), 20, 100));
    EXPECT_TRUE(seen.Insert(uint256(3), 30, 200));
    EXPECT_TRUE(seen.Insert(uint256(4), 40, 300));
    EXPECT_EQ(3u, seen.size());
    EXPECT_FALSE(seen.Has(uint256(2)));
    EXPECT_TRUE(seen.Has(uint256(1)));
    seen.Erase(uint256(3));
    EXPECT_TRUE(seen.Insert(uint256(5), 50, 50));
    EXPECT_TRUE(seen.Has(uint256(4))) << "an erased object frees its place";
    int nPruned = 0;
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
    std::vector<CMasternode> vEntries = {Entry(tieHigh), Entry(tieLow)};
    for (int i = 0; i < 40; i++)
        vEntries.push_back(Entry(COutPoint(GetRandUint256(), i % 3)));
    for (const CMasternode& mn : vEntries)
        ASSERT_TRUE(masternodeMan.Add(mn));
    CMasternode notEnabled = Entry(COutPoint(uint256(77), 0));
    notEnabled.lastPing = CMasternodePing(); // REMOVE at its first check
    notEnabled.nState = CMasternode::MASTERNODE_ENABLED;
    ASSERT_TRUE(masternodeMan.Add(notEnabled));

    std::map<COutPoint, uint256> mapScores;
    for (const CMasternode& mn : vEntries)
        mapScores[mn.vin.prevout] = mn.CalculateScore(20);
    ASSERT_EQ(mapScores[tieLow], mapScores[tieHigh]);
    std::sort(vEntries.begin(), vEntries.end(), [&mapScores](const CMasternode& a, const CMasternode& b) {
        const uint256 sa = mapScores[a.vin.prevout], sb = mapScores[b.vin.prevout];
        return sa != sb ? sa > sb : a.vin.prevout < b.vin.prevout;
    });
    const auto vRanks = masternodeMan.GetRanks(20, 0);
    ASSERT_EQ(vEntries.size() + 1, vRanks.size());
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
    EXPECT_FALSE(masternodeMan.GetByRank(vEntries.size() + 1, 20, 0, true));
    EXPECT_EQ(-1, masternodeMan.GetRank(vEntries.front().vin, 1, 0)) << "height 1 has no score block";
    EXPECT_EQ(-1, masternodeMan.GetRank(vEntries.front().vin, 20, 70917)) << "below minProtocol";
}

TEST_F(MasternodeListTest, YoungEntriesAreUnrankedWhilePaymentEnforcementIsOn)
{
    LOCK(cs_main);
    Chain(30);
    const CMasternode young = Entry(COutPoint(uint256(9), 0), 7999);
    const CMasternode old = Entry(COutPoint(uint256(10), 0), 8000);
    ASSERT_TRUE(masternodeMan.Add(young));
    ASSERT_TRUE(masternodeMan.Add(old));
    FakeSporkSource sporks;
    ScopedSeam installSporks(SetSporkSource, sporks);
    sporks.mapValues[SPORK_8_MASTERNODE_PAYMENT_ENFORCEMENT] = NOW - 1;
    EXPECT_EQ(-1, masternodeMan.GetRank(young.vin, 20, 0));
    EXPECT_EQ(1, masternodeMan.GetRank(old.vin, 20, 0));
    sporks.mapValues[SPORK_8_MASTERNODE_PAYMENT_ENFORCEMENT] = NOW + 1;
    EXPECT_NE(-1, masternodeMan.GetRank(young.vin, 20, 0));
}

TEST_F(MasternodeListTest, RandomEntriesSkipTheExcludedAndTheDisabled)
{
    const CMasternode first = Entry(COutPoint(uint256(1), 0));
    const CMasternode second = Entry(COutPoint(uint256(2), 0));
    CMasternode old = Entry(COutPoint(uint256(3), 0));
    old.nProtocolVersion = 70913;
    for (const CMasternode& mn : {old, first, second})
        ASSERT_TRUE(masternodeMan.Add(mn));
    EXPECT_EQ(first.vin.prevout, masternodeMan.FindNotInVec({}, -1, 0)->vin.prevout);
    EXPECT_EQ(first.vin.prevout, masternodeMan.FindNotInVec({}, -1, 1)->vin.prevout);
    EXPECT_EQ(second.vin.prevout, masternodeMan.FindNotInVec({}, -1, 2)->vin.prevout);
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
    CCoinsView viewEmpty;
    CCoinsViewCache coins(&viewEmpty);
    {
        LOCK(cs_main);
        pcoinsTip = &coins; // the fixture's reset clears it
    }
    CMasternode unknownCollateral = Entry(COutPoint(uint256(11), 0));
    unknownCollateral.fSkipCollateralTest = false;
    ASSERT_TRUE(masternodeMan.Add(unknownCollateral));
    masternodeMan.Check(true);
    EXPECT_EQ(CMasternode::MASTERNODE_VIN_SPENT, masternodeMan.Find(unknownCollateral.vin)->nState);

    ASSERT_TRUE(masternodeMan.Add(Entry(COutPoint(uint256(12), 0))));
    CMasternode second = Entry(COutPoint(uint256(13), 0));
    second.fSkipCollateralTest = false;
    ASSERT_TRUE(masternodeMan.Add(second));
    LOCK2(cs_main, mempool.cs);
    masternodeMan.Check(true);
    EXPECT_EQ(1, masternodeMan.CountEnabled());
}

} // namespace
