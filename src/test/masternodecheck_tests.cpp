/*
 * Checks when masternode broadcasts and pings are accepted, what score a refusal carries, and
 * which listed entry is paid next. The first fixture builds signed messages for chosen times and
 * block depths, and the tests hand them to the checks and then look at the process-wide list in
 * masternodeMan. The payee fixture adds entries straight to that list and replaces the payment
 * votes with a fake. Times are offsets from nNow, which is taken once in SetUp, and signing at
 * another time works by moving the mocked clock. Many cases sit exactly on a limit, so changing an
 * offset by one changes the expected result.
 */
#include "chain.h"
#include "chainlocks.h"
#include "chainstate.h"
#include "masternode/masternodebroadcast.h"
#include "masternode/masternodeman.h"
#include "masternode/masternodeping.h"
#include "masternode/obfuscationpool.h"
#include "masternode/paymentvotes.h"
#include "script/standard.h"
#include "networkclock.h"
#include "test/util/masternodesetup.h"
#include "test/util/validationsetup.h"
#include "utiltime.h"
#include "validationstate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace
{

const CAmount COLLATERAL = 5000 * COIN;

// Broadcasts, pings and the payee queue against a chain of 101 blocks whose coins the
// test makes.
class MasternodeCheckTest : public ValidationFixture
{
protected:
    // The operating key that signs pings. A test may replace it midway; later Ping calls then sign
    // with the new key.
    CKey keyMasternode;
    // Adjusted time at the end of SetUp. It does not follow when a test moves the clock.
    int64_t nNow = 0;

    /** The score a refusal gives its sender: 0 unless the state is invalid. */
    static int Score(const CValidationState& state)
    {
        // Stays 0 for a valid state, which leaves the argument alone.
        int nDos = 0;
        state.IsInvalid(nDos);
        return nDos;
    }

    void SetUp() override
    {
        // The base comes first, since it provides the chain and the clock used here. The
        // masternode reset is registered because the list outlives a single fixture object.
        ValidationFixture::SetUp();
        AddProcessStateReset(&ResetMasternodeState);
        InitMixingCollateral(mixingPool);
        keyMasternode.MakeNewKey(true);
        nNow = GetAdjustedTime();
    }

    /** A ping of vin naming the block nDepth below the tip, signed at nTime. */
    CMasternodePing Ping(const CTxIn& vin, int64_t nTime, int nDepth = 12)
    {
        CMasternodePing ping;
        ping.vin = vin;
        {
            LOCK(cs_main);
            // With the tip at height 100 the default depth of 12 names block 88. The depth must
            // not exceed the chain height.
            ping.blockHash = chainActive[chainActive.Height() - nDepth]->GetBlockHash();
        }
        // Signed last, after the vin and block hash are in place; a later change to the block hash
        // calls for a new signature.
        SignAt(nTime, [&] { EXPECT_TRUE(ping.Sign(keyMasternode, keyMasternode.GetPubKey())); });
        return ping;
    }

    /** A broadcast of a collateral with nConfirmations, signed at nTime, pinged 600 s later
     *  when that is not in the future, else at once. */
    CMasternodeBroadcast Broadcast(int nConfirmations, int64_t nTime)
    {
        // The block holding the coin counts as its first confirmation: with the tip at 100, 20
        // confirmations put the coin at height 81.
        const CTransaction tx = FundKey(COLLATERAL, TipHeight() + 1 - nConfirmations);
        CMasternodeBroadcast mnb(CService(CNetAddr("8.8.4.4"), 51476), CTxIn(COutPoint(tx.GetHash(), 0)),
                                 key.GetPubKey(), keyMasternode.GetPubKey(), 70916);
        // The collateral key signs the broadcast, while the ping below is signed by the operating
        // key.
        SignAt(nTime, [&] { EXPECT_TRUE(mnb.Sign(key)); });
        // Added after signing, so tests can swap the ping without signing the broadcast again.
        // Signed at nNow - 10000, the broadcast gets a ping at nNow - 9400; signed at nNow - 100,
        // it gets one at nNow.
        mnb.lastPing = Ping(mnb.vin, std::min(nTime + 600, nNow));
        return mnb;
    }

    // Sign takes its time from the clock, so the clock is moved for the call and put back
    // afterwards. The shift is relative because nNow is adjusted time and the mocked value is not:
    // for nNow - 600 the clock goes back 600 s. nTime is exact as long as the clock stands where
    // SetUp left it.
    template <typename F>
    void SignAt(int64_t nTime, F sign)
    {
        const int64_t nSaved = GetTimeOrMock();
        SetMockedTime(nSaved + (nTime - nNow));
        sign();
        SetMockedTime(nSaved);
    }
};

TEST_F(MasternodeCheckTest, PingTimesWithinAnHourEitherWay)
{
    struct Case {
        int64_t nOffset;
        bool fOk;
        const char* pszReason;
    };
    // The two ends differ: exactly an hour ahead still passes, exactly an hour behind does not. A
    // refusal scores 1.
    const Case cases[] = {
        {3600, true, "no reason given"},
        {3601, false, "ping signed too far into the future"},
        {-3599, true, "no reason given"},
        {-3600, false, "ping signed too far into the past"},
    };
    for (const Case& c : cases) {
        CMasternodePing ping;
        ping.sigTime = nNow + c.nOffset;
        CValidationState state;
        EXPECT_EQ(c.fOk, ping.CheckSigTime(state)) << c.nOffset;
        EXPECT_EQ(c.fOk ? 0 : 1, Score(state)) << c.nOffset;
        EXPECT_EQ(c.pszReason, state.GetLogReason()) << c.nOffset;
    }
}

TEST_F(MasternodeCheckTest, PingChecksAgainstTheListedEntry)
{
    CMasternodeBroadcast mnb = Broadcast(30, nNow - 10000);
    CMasternode mn(mnb);
    mn.fSkipCollateralTest = true;
    // Puts the minimum gap of 540 s right at nNow: a ping at nNow - 1 comes too early, one at nNow
    // is accepted.
    mn.lastPing = Ping(mnb.vin, nNow - 540);
    ASSERT_TRUE(masternodeMan.Add(mn));
    // The seen broadcast is stored apart from the entry; the last check of this test expects an
    // accepted ping in both.
    ASSERT_TRUE(masternodeMan.AddSeenBroadcast(mnb));
    CValidationState state;

    CMasternodePing unlisted = Ping(CTxIn(COutPoint(uint256(99), 0)), nNow);
    EXPECT_FALSE(unlisted.CheckAndUpdate(state));
    EXPECT_FALSE(Ping(mnb.vin, nNow - 1).CheckAndUpdate(state)) << "539 s after the last ping";
    EXPECT_FALSE(Ping(mnb.vin, nNow, 25).CheckAndUpdate(state)) << "block 25 below the tip";
    CMasternodePing unknownBlock = Ping(mnb.vin, nNow);
    unknownBlock.blockHash = uint256(12345);
    // Signed again over the changed hash, so the refusal comes from the unknown block and not from
    // the signature.
    SignAt(nNow, [&] { unknownBlock.Sign(keyMasternode, keyMasternode.GetPubKey()); });
    EXPECT_FALSE(unknownBlock.CheckAndUpdate(state));
    // One state went through all four refusals, so none of them scored.
    EXPECT_EQ(0, Score(state));

    // A bad signature scores nothing and asks for the entry instead.
    CKey keyOther;
    keyOther.MakeNewKey(true);
    CMasternodePing forged = Ping(mnb.vin, nNow);
    // The second signature replaces the valid one; time, block and vin remain acceptable, which
    // leaves the key as the sole cause.
    SignAt(nNow, [&] { forged.Sign(keyOther, keyOther.GetPubKey()); });
    bool fAsk = false;
    EXPECT_FALSE(forged.CheckAndUpdate(state, true, &fAsk));
    EXPECT_EQ(0, Score(state));
    EXPECT_TRUE(fAsk);
    EXPECT_EQ(mn.lastPing.sigTime, masternodeMan.Find(mnb.vin)->lastPing.sigTime) << "refused: nothing changed";

    // Both limits at once: 24 blocks below the tip, where 25 was refused, and 540 s after the last
    // ping.
    const CMasternodePing ping = Ping(mnb.vin, nNow, 24);
    EXPECT_TRUE(ping.CheckAndUpdate(state));
    EXPECT_EQ(0, Score(state));
    EXPECT_EQ(nNow, masternodeMan.Find(mnb.vin)->lastPing.sigTime);
    EXPECT_EQ(nNow, masternodeMan.GetSeenBroadcast(mnb.GetHash())->lastPing.sigTime);
}

// A new entry is PRE_ENABLED until a ping 600 s after its broadcast: that ping must get in.
TEST_F(MasternodeCheckTest, APingEnablesANewEntry)
{
    CMasternodeBroadcast mnb = Broadcast(30, nNow - 600);
    // Broadcast would have added a ping at nNow. This one carries the broadcast's own time, so the
    // entry starts without the ping that enables it.
    mnb.lastPing = Ping(mnb.vin, nNow - 600);
    CMasternode mn(mnb);
    mn.fSkipCollateralTest = true;
    ASSERT_TRUE(masternodeMan.Add(mn));
    masternodeMan.CheckEntry(mnb.vin, true);
    ASSERT_EQ(CMasternode::MASTERNODE_PRE_ENABLED, masternodeMan.Find(mnb.vin)->nState);

    CValidationState state;
    EXPECT_FALSE(Ping(mnb.vin, nNow - 61).CheckAndUpdate(state)) << "539 s after the broadcast's ping";
    EXPECT_EQ(CMasternode::MASTERNODE_PRE_ENABLED, masternodeMan.Find(mnb.vin)->nState);
    // 600 s after both the broadcast and its ping, which meets the spacing rule and the age needed
    // to become enabled.
    EXPECT_TRUE(Ping(mnb.vin, nNow).CheckAndUpdate(state));
    EXPECT_EQ(0, Score(state));
    EXPECT_TRUE(masternodeMan.Find(mnb.vin)->IsEnabled());

    // Any other state still refuses a ping.
    masternodeMan.Modify(mnb.vin, [](CMasternode& entry) { entry.nState = CMasternode::MASTERNODE_EXPIRED; });
    // The time is fine, 600 s after the last ping and within the hour ahead, so the state alone
    // causes the refusal.
    EXPECT_FALSE(Ping(mnb.vin, nNow + 600).CheckAndUpdate(state));
    EXPECT_EQ(nNow, masternodeMan.Find(mnb.vin)->lastPing.sigTime);
}

TEST_F(MasternodeCheckTest, BroadcastChecks)
{
    struct Case {
        const char* pszWhat;
        int64_t nSigTimeOffset;
        bool fOk;
        int nDos;
    };
    // The same inclusive limit of 3600 s as for pings, again with a score of 1 beyond it.
    const Case cases[] = {
        {"an hour ahead", 3600, true, 0},
        {"a second more", 3601, false, 1},
    };
    for (const Case& c : cases) {
        CMasternodeBroadcast mnb = Broadcast(30, nNow + c.nSigTimeOffset);
        CValidationState state;
        EXPECT_EQ(c.fOk, mnb.CheckAndUpdate(state)) << c.pszWhat;
        EXPECT_EQ(c.nDos, Score(state)) << c.pszWhat;
        if (!c.fOk) {
            EXPECT_EQ("broadcast signed too far into the future", state.GetLogReason()) << c.pszWhat;
        }
    }

    // The accepted base for the refusals below; each copy spoils one thing in it.
    const CMasternodeBroadcast good = Broadcast(30, nNow - 1000);
    CValidationState state;
    ASSERT_TRUE(good.CheckAndUpdate(state));

    CMasternodeBroadcast noPing = good;
    noPing.lastPing = CMasternodePing();
    CMasternodeBroadcast scriptSig = good;
    scriptSig.vin.scriptSig = CScript() << OP_TRUE;
    CMasternodeBroadcast badKey = good;
    badKey.pubKeyCollateralAddress = CPubKey();
    CMasternodeBroadcast mainPort = good;
    mainPort.addr = CService(CNetAddr("8.8.4.4"), 37020);
    SignAt(good.sigTime, [&] { ASSERT_TRUE(mainPort.Sign(key)); }); // the address is signed
    CMasternodeBroadcast shortSig = good;
    // A compact signature has 65 bytes, so this one is a byte short.
    shortSig.vchSig.resize(64);
    struct Refusal {
        const char* pszWhat;
        // A reference, not a copy: the broadcasts above must outlive the loop.
        const CMasternodeBroadcast& mnb;
        int nDos;
    };
    for (const Refusal& r : {Refusal{"empty ping", noPing, 0}, Refusal{"collateral script", scriptSig, 0},
                             Refusal{"invalid collateral key", badKey, 100}, Refusal{"37020 off main", mainPort, 0},
                             Refusal{"64-byte signature", shortSig, 0}}) {
        // A new state for each row, so that the score of 100 from the invalid key cannot show up
        // in the next one.
        state = CValidationState();
        EXPECT_FALSE(r.mnb.CheckAndUpdate(state)) << r.pszWhat;
        EXPECT_EQ(r.nDos, Score(state)) << r.pszWhat;
    }
}

TEST_F(MasternodeCheckTest, CollateralNeedsTwentyConfirmations)
{
    const CMasternodeBroadcast young = Broadcast(19, nNow - 1000);
    CValidationState state;
    // Passes with 19 confirmations: the age of the collateral is examined in
    // CheckCollateralAndAdd, not here.
    ASSERT_TRUE(young.CheckAndUpdate(state));
    // Recorded as seen first, so that the check below can tell it was removed.
    ASSERT_TRUE(masternodeMan.AddSeenBroadcast(young));
    EXPECT_FALSE(young.CheckCollateralAndAdd(state));
    EXPECT_EQ(0, Score(state));
    EXPECT_FALSE(masternodeMan.HasSeenBroadcast(young.GetHash())) << "forgotten: examined again when sent again";
    EXPECT_FALSE(masternodeMan.Has(young.vin));

    // One confirmation more reaches the limit exactly, and the entry is listed.
    const CMasternodeBroadcast mature = Broadcast(20, nNow - 1000);
    EXPECT_TRUE(mature.CheckCollateralAndAdd(state));
    ASSERT_TRUE(masternodeMan.Has(mature.vin));
    EXPECT_EQ(mature.pubKeyMasternode, masternodeMan.Find(mature.vin)->pubKeyMasternode);

    // A spent or missing collateral is refused; the hash stays seen.
    CMasternodeBroadcast missing = mature;
    // Points at an output for which the test made no coin.
    missing.vin = CTxIn(COutPoint(uint256(4242), 0));
    missing.lastPing = Ping(missing.vin, nNow);
    EXPECT_FALSE(missing.CheckCollateralAndAdd(state));
    EXPECT_FALSE(masternodeMan.Has(missing.vin));
}

TEST_F(MasternodeCheckTest, ANewerBroadcastRefreshesTheEntryOncePerFiveMinutes)
{
    const CMasternodeBroadcast first = Broadcast(30, nNow - 100);
    CValidationState state;
    ASSERT_TRUE(first.CheckCollateralAndAdd(state));
    EXPECT_FALSE(CMasternodeBroadcast(first).CheckAndUpdate(state)) << "sigTime equal to the listed one";

    // A new operating key, its ping signed with that key.
    CMasternodeBroadcast newer = first;
    // Replaced before Ping is called, because Ping signs with whatever key the fixture holds at
    // that moment.
    keyMasternode.MakeNewKey(true);
    newer.pubKeyMasternode = keyMasternode.GetPubKey();
    // Later than the listed time of nNow - 100, as an equal time was just refused.
    SignAt(nNow - 50, [&] { ASSERT_TRUE(newer.Sign(key)); });
    newer.lastPing = Ping(newer.vin, nNow);
    // The result is true although the entry stays as it was: acceptance does not tell whether the
    // list changed.
    EXPECT_TRUE(newer.CheckAndUpdate(state));
    EXPECT_EQ(first.pubKeyMasternode, masternodeMan.Find(first.vin)->pubKeyMasternode) << "listed 100 s ago";

    // The listed broadcast is now 100 + 200 = 300 s old, exactly the five minutes needed.
    SetMockedTime(GetTimeOrMock() + 200);
    EXPECT_TRUE(newer.CheckAndUpdate(state));
    const CMasternode updated = *masternodeMan.Find(first.vin);
    EXPECT_EQ(newer.pubKeyMasternode, updated.pubKeyMasternode);
    EXPECT_EQ(newer.sigTime, updated.sigTime);
}

/** Votes naming payees per height; scheduled payees. */
class FakePaymentVotes : public CPaymentVotes
{
public:
    std::map<int, std::vector<CScript>> mapPayees;
    std::vector<CScript> vScheduled;
    std::vector<CScript> PayeesWithVotes(int nHeight, int nMinVotes) const override
    {
        // Pins the number of votes the queue code asks for; the fake does not count votes itself.
        EXPECT_EQ(2, nMinVotes);
        const auto it = mapPayees.find(nHeight);
        return it == mapPayees.end() ? std::vector<CScript>() : it->second;
    }
    // The height is ignored, so a scheduled payee counts as scheduled at every height.
    bool IsScheduled(const CScript& payee, int) const override
    {
        return std::find(vScheduled.begin(), vScheduled.end(), payee) != vScheduled.end();
    }
};

class MasternodePayeeTest : public MasternodeCheckTest
{
protected:
    FakePaymentVotes votes;

    void SetUp() override
    {
        MasternodeCheckTest::SetUp();
        // Hands out the address of a fixture member, so it is set again for the new fixture of
        // each test.
        SetPaymentVotes(&votes);
    }

    /** A listed ENABLED entry of its own collateral key, 30 confirmations, announced nAge ago. */
    CMasternode List(int64_t nAge = 10000)
    {
        // A key per entry gives each its own payee script; with a shared key, a payment to one
        // would count for all.
        CKey keyCollateral;
        keyCollateral.MakeNewKey(true);
        // Height 71 with the tip at 100, which makes 30 confirmations.
        const CTransaction tx = FundKey(COLLATERAL, TipHeight() - 29);
        CMasternode mn;
        mn.vin = CTxIn(COutPoint(tx.GetHash(), 0));
        mn.pubKeyCollateralAddress = keyCollateral.GetPubKey();
        mn.pubKeyMasternode = keyCollateral.GetPubKey();
        mn.fSkipCollateralTest = true;
        mn.sigTime = nNow - nAge;
        mn.lastPing.vin = mn.vin;
        // The ping is unsigned and its hash is a filler, as the entry goes into the list without
        // passing the ping checks.
        mn.lastPing.blockHash = uint256(1);
        // For an age of 400 s the ping lies 200 s ahead of nNow; for the default age it is nNow
        // itself.
        mn.lastPing.sigTime = std::max(nNow, mn.sigTime + 600); // ENABLED however young
        EXPECT_TRUE(masternodeMan.Add(mn));
        return mn;
    }

    // The script votes must name for this entry, built from the collateral key and not the
    // operating key.
    static CScript Payee(const CMasternode& mn) { return GetScriptForDestination(mn.pubKeyCollateralAddress.GetID()); }
};

TEST_F(MasternodePayeeTest, LastPaidTimeWalksTheLastBlocksOfTheQueue)
{
    const CMasternode mn = List();
    // Paid twice within the longer walk; the result must come from 95, the more recent height.
    votes.mapPayees[95] = {Payee(mn)};
    votes.mapPayees[90] = {Payee(mn)};
    LOCK(cs_main);
    // A per-entry offset of under 150 s that is added to the block time.
    const int64_t nOffset = mn.PaidTimeOffset();
    EXPECT_LT(nOffset, 150);
    EXPECT_EQ(chainActive[95]->GetBlockTime() + nOffset, mn.LastPaidTime(10)) << "12 blocks: 100 to 89";
    // 4 * 1.25 gives 5 blocks, and the walk ends one short of the payment at 95. Zero means that
    // no payment was found.
    EXPECT_EQ(0, mn.LastPaidTime(4)) << "5 blocks: 100 to 96";
    EXPECT_EQ(nNow - chainActive[95]->GetBlockTime() - nOffset, mn.TimeSincePaid(10));

    // Never seen paid: a fixed per-entry value above 30 days.
    const int64_t nUnpaid = mn.TimeSincePaid(4);
    EXPECT_GT(nUnpaid, 30 * 24 * 60 * 60);
    // The value must not move with the clock, or the order of unpaid entries could shift as time
    // passes.
    SetMockedTime(GetTimeOrMock() + 1000);
    EXPECT_EQ(nUnpaid, mn.TimeSincePaid(4));
}

TEST_F(MasternodePayeeTest, SelectNextPayeeTakesTheLongestUnpaid)
{
    // Starts at -1 so that the 0 below is seen to be written even when there is no payee.
    int nCount = -1;
    {
        LOCK(cs_main);
        ExtendChain(10); // the score block of height 111 - 100 exists
        EXPECT_FALSE(masternodeMan.SelectNextPayee(111, true, nCount));
        EXPECT_EQ(0, nCount) << "empty list";
    }
    const CMasternode paid = List();
    const CMasternode unpaid = List();
    const CMasternode scheduled = List();
    // 3 * 1.25 = 3.75 is cut to 3 blocks, 110 to 108, so the payment at 109 is found.
    votes.mapPayees[109] = {Payee(paid)}; // within the walk: 3 * 1.25 blocks below the tip (110)
    votes.vScheduled = {Payee(scheduled)};

    LOCK(cs_main);
    const std::optional<CMasternode> payee = masternodeMan.SelectNextPayee(111, true, nCount);
    // The scheduled entry is left out of the count. Of the other two, the one without a payment
    // counts as unpaid for over 30 days and wins.
    EXPECT_EQ(2, nCount);
    ASSERT_TRUE(payee);
    EXPECT_EQ(unpaid.vin.prevout, payee->vin.prevout);
    EXPECT_NE(0, masternodeMan.Find(unpaid.vin)->nCachedAge) << "the collateral age is cached in the list";

    // Announced within 3 * 2.6 minutes: filtered out, and with under a third left the filter goes.
    masternodeMan.Clear();
    // 3 * 2.6 minutes is 468 s, so at 400 s all three are too new. The filter would leave 0 of 3,
    // hence it is dropped and all three count again.
    List(400);
    List(400);
    List(400);
    EXPECT_TRUE(masternodeMan.SelectNextPayee(111, true, nCount));
    EXPECT_EQ(3, nCount);
}

} // namespace
