/*
 * Drives the global masternodeSync through its assets, from sporks over the list, the winners and
 * the budgets to finished or failed, by calling Process on a mock clock. Peers without sockets sit
 * in vNodes, and the tests compare the commands queued for them and the fields of GetStatus. The
 * clock moves only when a test moves it, so each time limit can be tried on both sides of its
 * boundary. What a peer was already asked is marked on its node, not in the sync, so a test that
 * starts over with the same peers has to clear those marks as well. A derived fixture runs the
 * regression-test network's shorter path with the same helpers.
 */
#include "chainlocks.h"
#include "chainstate.h"
#include "masternode/masternodebroadcast.h"
#include "masternode/masternodeman.h"
#include "masternode/masternodesync.h"
#include "masternode/rpcmnsync.h"
#include "masternode/spork.h"
#include "networkclock.h"
#include "nodelist.h"
#include "p2pmessagetestutil.h"
#include "rpccalls.h"
#include "test/util/masternodesetup.h"
#include "test/util/seamfakes.h"
#include "test/util/seams.h"
#include "utiltime.h"
#include "version.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <thread>

namespace
{

const int64_t TIP_TIME = 1600000000; // the test chain's first header
// Late enough to differ from the tip's time, yet well within MAX_TIP_AGE_SECONDS, so the chain
// counts as synced unless a test ages it.
const int64_t START = TIP_TIME + 1000;

/** Masternode sync on a mock clock, over a one-header chain and peers without sockets in
 *  the node list. */
class MasternodeSyncTest : public MessageHandlingTest
{
protected:
    MasternodeSyncTest() { AddProcessStateReset(&ResetMasternodeState); }

    void SetUp() override
    {
        MessageHandlingTest::SetUp();
        SetNow(START);
        LOCK(cs_main);
        // A header without a predecessor becomes the whole chain; its time is what the tip age is
        // measured from.
        chainActive.SetTip(AddHeader(nullptr));
    }

    // vNodes holds raw pointers to nodes that vPeers owns. They have to leave the global list
    // before vPeers is cleared, or other code walking that list would reach destroyed nodes.
    void TearDown() override
    {
        {
            LOCK(cs_vNodes);
            for (const auto& node : vPeers)
                vNodes.erase(std::remove(vNodes.begin(), vNodes.end(), node.get()), vNodes.end());
        }
        vPeers.clear();
        MessageHandlingTest::TearDown();
    }

    // Sets nNow and the mocked clock together. Tests compare stamps with nNow, so the time has to
    // be changed through here or Advance and not by SetMockedTime alone.
    void SetNow(int64_t nTime)
    {
        nNow = nTime;
        SetMockedTime(nNow);
    }
    void Advance(int64_t nSeconds) { SetNow(nNow + nSeconds); }

    // The node lives behind a unique_ptr, so the returned reference stays valid when later peers
    // make the vector grow. A version of 0 with fHandshaken false stands for a connection before
    // its handshake.
    CNode& AddPeer(int nVersion = NETWORK_PROTOCOL_VERSION, bool fHandshaken = true)
    {
        vPeers.push_back(NewPeer());
        CNode& node = *vPeers.back();
        node.nVersion = nVersion;
        // Set before the node is put in vNodes, so that the sync never sees it half prepared.
        node.fSuccessfullyConnected = fHandshaken;
        LOCK(cs_vNodes);
        vNodes.push_back(&node);
        return node;
    }

    /** One working call of the tick, then the four idle ones. */
    static void Tick()
    {
        // Five calls in a row hold exactly one working call, wherever the count stands when they
        // begin.
        for (int i = 0; i < 5; i++)
            masternodeSync.Process();
    }

    // Takes the messages out of the queue, so a second call returns only what was sent in between.
    std::vector<std::string> Sent(CNode& node) { return Commands(TakeSent(node)); }

    /** Three peers asked for sporks: the list asset at attempt 1. */
    void ToListAsset()
    {
        // Tops up to three peers and keeps those a test added before. They must not carry the
        // "getspork" mark, or the three ticks find too few to ask.
        while (vPeers.size() < 3)
            AddPeer();
        for (int i = 0; i < 3; i++)
            Tick();
        ASSERT_EQ(MASTERNODE_SYNC_LIST, masternodeSync.GetAsset());
        // The third spork request ends that asset and is counted in the next one, hence 1 and not
        // 0. Tests that count list requests start from this number.
        ASSERT_EQ(1, masternodeSync.GetStatus().RequestedMasternodeAttempt);
        // Drops the "getsporks" messages, so that tests see only what the list asset sends.
        for (const auto& node : vPeers)
            TakeSent(*node);
    }

    // Steps forward without asking any peer. The wanted asset has to be the current one or lie
    // ahead, since reaching it is the loop's only way out; tests that go back call Clear first.
    static void ToAsset(int nAsset)
    {
        while (masternodeSync.GetAsset() != nAsset)
            masternodeSync.GetNextAsset();
    }

    /** A broadcast the list holds as seen; its hash. */
    static uint256 SeenBroadcast(int n)
    {
        // n sets both the outpoint and the time, so equal numbers give the same hash and a test
        // can bring a forgotten broadcast back.
        CMasternode mn;
        mn.vin = CTxIn(COutPoint(uint256(n + 1), 0));
        mn.sigTime = n;
        const CMasternodeBroadcast mnb(mn);
        masternodeMan.AddSeenBroadcast(mnb);
        return mnb.GetHash();
    }

    /** A listed ENABLED entry of the current protocol. */
    static void AddEnabledEntry()
    {
        CMasternode mn;
        mn.vin = CTxIn(COutPoint(uint256(77), 0));
        // The outpoint belongs to no transaction here, so there is no collateral to look up.
        mn.fSkipCollateralTest = true;
        // Both times come from the adjusted clock, so the mock time has to be set before this is
        // called: the entry is 10000 s old and its ping is fresh.
        mn.sigTime = GetAdjustedTime() - 10000;
        mn.lastPing.vin = mn.vin;
        mn.lastPing.blockHash = uint256(1);
        mn.lastPing.sigTime = GetAdjustedTime();
        ASSERT_TRUE(masternodeMan.Add(mn));
    }

    void ExpectOnlyTheHandshakenPeerAsked()
    {
        // Added first on purpose: peers are asked in the order of the list, so this one would get
        // the request if its handshake were not tested.
        CNode& early = AddPeer(0, false);
        CNode& ready = AddPeer();
        Tick();
        EXPECT_TRUE(Sent(early).empty());
        EXPECT_EQ(std::vector<std::string>{"getsporks"}, Sent(ready));
    }

    int64_t nNow = 0;
    std::vector<std::unique_ptr<CNode>> vPeers;
};

TEST_F(MasternodeSyncTest, StatusTextsFollowTheAssets)
{
    // Listed in sync order, because ToAsset only goes forward.
    const std::vector<std::pair<int, std::string>> vCases = {
        {MASTERNODE_SYNC_INITIAL, "Synchronization pending..."},
        {MASTERNODE_SYNC_SPORKS, "Synchronizing sporks..."},
        {MASTERNODE_SYNC_LIST, "Synchronizing masternodes..."},
        {MASTERNODE_SYNC_MNW, "Synchronizing masternode winners..."},
        {MASTERNODE_SYNC_BUDGET, "Synchronizing budgets..."},
        {MASTERNODE_SYNC_FINISHED, "Synchronization finished"},
    };
    for (const auto& [nAsset, strText] : vCases) {
        ToAsset(nAsset);
        EXPECT_EQ(strText, masternodeSync.GetSyncStatus());
        EXPECT_EQ(nAsset == MASTERNODE_SYNC_FINISHED, masternodeSync.IsSynced());
        EXPECT_EQ(0, masternodeSync.GetStatus().RequestedMasternodeAttempt);
        if (nAsset != MASTERNODE_SYNC_INITIAL) {
            // The clock moves one second after each asset, so a start time left over from the
            // asset before would not match.
            EXPECT_EQ(nNow, masternodeSync.GetStatus().nAssetStartTime);
        }
        Advance(1);
    }
    masternodeSync.Reset();
    EXPECT_EQ(MASTERNODE_SYNC_INITIAL, masternodeSync.GetAsset());
}

// The tick works on calls 1, 6, 11; a third "getsporks" needs a third peer without the mark.
TEST_F(MasternodeSyncTest, SporksAreAskedOfThreePeersOnEveryFifthCall)
{
    CNode& first = AddPeer();
    CNode& second = AddPeer();
    masternodeSync.Process();
    EXPECT_EQ(MASTERNODE_SYNC_SPORKS, masternodeSync.GetAsset());
    EXPECT_EQ(std::vector<std::string>{"getsporks"}, Sent(first));
    // Calls 2 to 5 do nothing; call 6 asks the second peer.
    for (int i = 0; i < 4; i++)
        masternodeSync.Process();
    EXPECT_TRUE(Sent(second).empty());
    masternodeSync.Process();
    EXPECT_EQ(std::vector<std::string>{"getsporks"}, Sent(second));
    EXPECT_EQ(2, masternodeSync.GetStatus().RequestedMasternodeAttempt);

    // Two peers only: the asset waits, whatever the time.
    Advance(1000);
    // Calls 7 to 21, which work at 11, 16 and 21. Both peers bear the mark by now, so none of the
    // three finds anyone to ask, and the attempt count cannot reach the third request.
    for (int i = 0; i < 3; i++)
        Tick();
    EXPECT_EQ(MASTERNODE_SYNC_SPORKS, masternodeSync.GetAsset());
    EXPECT_TRUE(Sent(first).empty());

    CNode& third = AddPeer();
    // Calls 22 to 26: the working one is now the last of the five.
    Tick();
    EXPECT_EQ(std::vector<std::string>{"getsporks"}, Sent(third));
    EXPECT_EQ(MASTERNODE_SYNC_LIST, masternodeSync.GetAsset());
    EXPECT_EQ(1, masternodeSync.GetStatus().RequestedMasternodeAttempt);
}

// An inbound peer that has not sent "version" yet is passed over (here, and on the
// regression-test network's path below).
TEST_F(MasternodeSyncTest, APeerBeforeItsHandshakeIsAskedNothing)
{
    ExpectOnlyTheHandshakenPeerAsked();
}

// Without any list item: after more than 25 s the first unmarked peer moves the sync on,
// or fails it under payment enforcement.
TEST_F(MasternodeSyncTest, AListWithoutItemsTimesOut)
{
    struct Case {
        int64_t nElapsed;
        bool fEnforcement;
        int nAsset;
        bool fAsked;
    };
    // At 25 s the first peer is still asked for the list. At 26 s the same tick leaves the asset
    // without asking: to the winners, or to failed when the spork is active.
    for (const Case& c : {Case{25, false, MASTERNODE_SYNC_LIST, true}, Case{26, false, MASTERNODE_SYNC_MNW, false},
                          Case{26, true, MASTERNODE_SYNC_FAILED, false}}) {
        SCOPED_TRACE(c.nElapsed);
        SCOPED_TRACE(c.fEnforcement);
        masternodeSync.Clear();
        FakeSporkSource sporks;
        if (c.fEnforcement)
            sporks.mapValues[SPORK_8_MASTERNODE_PAYMENT_ENFORCEMENT] = 1;
        // Declared after sporks and so destroyed before it, which keeps the installed pointer from
        // outliving its target within a round.
        ScopedSeam<CSporkSource> installSporks{SetSporkSource, sporks};
        // The peers are kept from one case to the next and Clear leaves their marks alone. In the
        // first case there are none yet; ToListAsset adds them.
        for (const auto& node : vPeers) {
            node->ClearFulfilledRequest("getspork");
            node->ClearFulfilledRequest("mnsync");
        }
        ToListAsset();
        Advance(c.nElapsed);
        Tick();
        const CMasternodeSyncStatus status = masternodeSync.GetStatus();
        EXPECT_EQ(c.nAsset, status.RequestedMasternodeAssets);
        EXPECT_EQ(c.fAsked ? std::vector<std::string>{"mxeg"} : std::vector<std::string>{}, Sent(*vPeers[0]));
        // The failure is stamped with the time of the tick that found it; without enforcement both
        // failure fields stay zero.
        EXPECT_EQ(c.fEnforcement ? nNow : 0, status.lastFailure);
        EXPECT_EQ(c.fEnforcement ? 1 : 0, status.nCountFailures);
    }
}

TEST_F(MasternodeSyncTest, AListWithoutItemsEndsAfterSixRequests)
{
    // Six peers, so that an unmarked one is still left when the requests end; with fewer, the
    // silence could come from having nobody to ask.
    for (int i = 0; i < 6; i++)
        AddPeer();
    ToListAsset();
    for (int i = 0; i < 5; i++) {
        Tick();
        EXPECT_EQ(std::vector<std::string>{"mxeg"}, Sent(*vPeers[i]));
    }
    // One attempt carried over from the sporks plus five list requests. The clock has stood still,
    // so only this count can end the asset.
    EXPECT_EQ(6, masternodeSync.GetStatus().RequestedMasternodeAttempt);
    Tick();
    EXPECT_TRUE(Sent(*vPeers[5]).empty());
    EXPECT_EQ(MASTERNODE_SYNC_MNW, masternodeSync.GetAsset());
}

TEST_F(MasternodeSyncTest, PeersBelowThePaymentsProtocolAreNotAskedForTheList)
{
    // First in the list, so it would be the one asked. The same working call passes over it and
    // reaches the next peer.
    CNode& old = AddPeer(70000);
    AddPeer();
    AddPeer();
    CNode& current = AddPeer();
    ToListAsset();
    Tick();
    EXPECT_TRUE(Sent(old).empty());
    EXPECT_EQ(std::vector<std::string>{"mxeg"}, Sent(*vPeers[1]));
    (void)current;
}

// Once an item arrived the asset ends after more than 10 s without one; items that keep
// arriving hold it at most MAX_ASSET_SECONDS.
TEST_F(MasternodeSyncTest, TheListEndsWhenQuietOrAfterItsLongestTime)
{
    ToListAsset();
    Tick(); // the second request
    masternodeSync.AddedMasternodeList(SeenBroadcast(1));
    EXPECT_EQ(nNow, masternodeSync.GetStatus().lastMasternodeList);
    // Exactly 10 s of quiet is not enough; the eleventh second ends the asset.
    Advance(10);
    Tick();
    EXPECT_EQ(MASTERNODE_SYNC_LIST, masternodeSync.GetAsset());
    Advance(1);
    Tick();
    EXPECT_EQ(MASTERNODE_SYNC_MNW, masternodeSync.GetAsset());

    masternodeSync.Clear();
    // Clear resets the sync but not the nodes, and a marked peer would not be asked again.
    for (const auto& node : vPeers)
        for (const char* psz : {"getspork", "mnsync"})
            node->ClearFulfilledRequest(psz);
    ToListAsset();
    const int64_t nStart = nNow;
    // Starts away from the number used above and grows with each item: a hash already counted
    // would not renew the time, and the asset would end as quiet.
    int n = 100;
    // Steps of 5 s stay below the 10 s of quiet, so only the longest time can end the asset. It
    // must still hold on the pass that reaches MAX_ASSET_SECONDS, and the step after the loop goes
    // beyond it.
    while (nNow - nStart < CMasternodeSync::MAX_ASSET_SECONDS) {
        Advance(5);
        masternodeSync.AddedMasternodeList(SeenBroadcast(n++));
        Tick();
        ASSERT_EQ(MASTERNODE_SYNC_LIST, masternodeSync.GetAsset()) << nNow - nStart;
    }
    Advance(5);
    masternodeSync.AddedMasternodeList(SeenBroadcast(n++));
    Tick();
    EXPECT_EQ(MASTERNODE_SYNC_MNW, masternodeSync.GetAsset());
}

// A hash the list has not seen is ignored; only its first count stamps the time.
TEST_F(MasternodeSyncTest, OnlyNewlyCountedListItemsStampTheTime)
{
    const uint256 hashUnseen(12345);
    masternodeSync.AddedMasternodeList(hashUnseen);
    EXPECT_EQ(0, masternodeSync.GetStatus().lastMasternodeList);

    const uint256 hash = SeenBroadcast(1);
    masternodeSync.AddedMasternodeList(hash);
    const int64_t nFirst = nNow;
    // The time moves 21 s in all while the stamp stays at the first count, so a peer repeating one
    // item cannot keep the asset open.
    for (int i = 0; i < 3; i++) {
        Advance(7);
        masternodeSync.AddedMasternodeList(hash);
        EXPECT_EQ(nFirst, masternodeSync.GetStatus().lastMasternodeList);
    }
    // Forgotten (its broadcast left the list's seen ones): counted anew.
    masternodeSync.EraseSeenListItem(hash);
    masternodeSync.AddedMasternodeList(hash);
    EXPECT_EQ(nNow, masternodeSync.GetStatus().lastMasternodeList);

    // The list's clean-up forgets expired broadcasts in the sync too.
    Advance(20000);
    masternodeMan.CheckAndRemove();
    EXPECT_FALSE(masternodeMan.HasSeenBroadcast(hash));
    // Same number, same hash. Had the sync kept its count, this would be a repeat and the stamp
    // would stay 20000 s behind.
    const uint256 hashAgain = SeenBroadcast(1);
    ASSERT_EQ(hash, hashAgain);
    masternodeSync.AddedMasternodeList(hashAgain);
    EXPECT_EQ(nNow, masternodeSync.GetStatus().lastMasternodeList);

    // These two hashes were registered nowhere, yet they stamp at once: the rule about seen items
    // holds for the list only.
    masternodeSync.AddedMasternodeWinner(uint256(1));
    masternodeSync.AddedBudgetItem(uint256(2));
    EXPECT_EQ(nNow, masternodeSync.GetStatus().lastMasternodeWinner);
    EXPECT_EQ(nNow, masternodeSync.GetStatus().lastBudgetItem);
}

TEST_F(MasternodeSyncTest, StatusCountsOnlyInTheirAsset)
{
    struct Case {
        int nAsset;
        int nItemId;
        // Pointers to members let one loop check the pair of fields that belongs to each item id.
        int CMasternodeSyncStatus::*pSum;
        int CMasternodeSyncStatus::*pCount;
    };
    const std::vector<Case> vCases = {
        {MASTERNODE_SYNC_LIST, 2, &CMasternodeSyncStatus::sumMasternodeList, &CMasternodeSyncStatus::countMasternodeList},
        {MASTERNODE_SYNC_MNW, 3, &CMasternodeSyncStatus::sumMasternodeWinner, &CMasternodeSyncStatus::countMasternodeWinner},
        {MASTERNODE_SYNC_BUDGET, 10, &CMasternodeSyncStatus::sumBudgetItemProp, &CMasternodeSyncStatus::countBudgetItemProp},
        {MASTERNODE_SYNC_BUDGET, 11, &CMasternodeSyncStatus::sumBudgetItemFin, &CMasternodeSyncStatus::countBudgetItemFin},
    };
    for (const Case& c : vCases) {
        SCOPED_TRACE(c.nItemId);
        masternodeSync.Clear();
        // In another asset: nothing.
        ToAsset(c.nAsset == MASTERNODE_SYNC_LIST ? MASTERNODE_SYNC_MNW : MASTERNODE_SYNC_LIST);
        masternodeSync.ProcessSyncStatusCount(c.nItemId, 5);
        EXPECT_EQ(0, masternodeSync.GetStatus().*c.pCount);
        masternodeSync.Clear();
        ToAsset(c.nAsset);
        masternodeSync.ProcessSyncStatusCount(7, 5); // an unknown id changes nothing
        masternodeSync.ProcessSyncStatusCount(c.nItemId, 5);
        // 5 plus the largest int would overflow, so the sum stops at the maximum, while the count
        // still rises to 2.
        masternodeSync.ProcessSyncStatusCount(c.nItemId, std::numeric_limits<int>::max());
        EXPECT_EQ(std::numeric_limits<int>::max(), masternodeSync.GetStatus().*c.pSum) << "saturates";
        EXPECT_EQ(2, masternodeSync.GetStatus().*c.pCount);
        // The first call brings the sum from the maximum to -1; the second would pass the minimum
        // and stops there.
        masternodeSync.ProcessSyncStatusCount(c.nItemId, std::numeric_limits<int>::min());
        masternodeSync.ProcessSyncStatusCount(c.nItemId, std::numeric_limits<int>::min());
        EXPECT_EQ(std::numeric_limits<int>::min(), masternodeSync.GetStatus().*c.pSum) << "saturates";
    }
    ToAsset(MASTERNODE_SYNC_FINISHED);
    masternodeSync.ProcessSyncStatusCount(2, 5);
    EXPECT_EQ(0, masternodeSync.GetStatus().countMasternodeList);

    // Zero proposals reported once: the emptiness tests.
    masternodeSync.Clear();
    ToAsset(MASTERNODE_SYNC_BUDGET);
    // A sum of zero is not enough: no peer has reported yet, so the answer is unknown rather than
    // empty.
    EXPECT_FALSE(masternodeSync.IsBudgetPropEmpty());
    masternodeSync.ProcessSyncStatusCount(MASTERNODE_SYNC_BUDGET_PROP, 0);
    // One report each: proposals have sum 0 and count 1, which is empty; finalized budgets have
    // sum 3, which is not.
    masternodeSync.ProcessSyncStatusCount(MASTERNODE_SYNC_BUDGET_FIN, 3);
    EXPECT_TRUE(masternodeSync.IsBudgetPropEmpty());
    EXPECT_FALSE(masternodeSync.IsBudgetFinEmpty());
}

TEST_F(MasternodeSyncTest, SscArrivesThroughTheSyncSlot)
{
    // Without a handler in this slot the message would not reach the sync object.
    SetMessageHandoff(HandoffSlot::Sync, &masternodeSyncHandoff);
    ToAsset(MASTERNODE_SYNC_LIST);
    std::unique_ptr<CNode> node = HandshakenPeer();
    CDataStream ss(SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION);
    // The item id, then the number of items: 2 is the list, which is why the test first moves to
    // the list asset.
    ss << int32_t(2) << int32_t(42);
    ReceiveMessage(*node, "ssc", ss);
    EXPECT_EQ(42, masternodeSync.GetStatus().sumMasternodeList);
    // A payload that ends early changes nothing.
    CDataStream ssShort(SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION);
    ssShort << int32_t(2);
    ReceiveMessage(*node, "ssc", ssShort);
    // Still the one report from before: both numbers have to be read before anything is counted.
    EXPECT_EQ(1, masternodeSync.GetStatus().countMasternodeList);
}

TEST_F(MasternodeSyncTest, TheVotesAndBudgetsAreAskedForThenTheSyncFinishes)
{
    CNode& peer = AddPeer();
    AddEnabledEntry();
    ToAsset(MASTERNODE_SYNC_MNW);
    Tick();
    const std::vector<SentMessage> vSent = TakeSent(peer);
    ASSERT_EQ(1u, vSent.size());
    EXPECT_EQ("mnget", vSent[0].strCommand);
    // A copy, because reading consumes the stream and vSent is const.
    CDataStream payload = vSent[0].payload;
    int32_t nBlocks = 0;
    payload >> nBlocks;
    EXPECT_EQ(1, nBlocks) << "the enabled masternodes";

    ToAsset(MASTERNODE_SYNC_BUDGET);
    Tick();
    EXPECT_EQ(std::vector<std::string>{"mnvs"}, Sent(peer));
    // No budget item has arrived, so more than 25 s without one ends this last asset.
    Advance(26);
    Tick();
    EXPECT_EQ(MASTERNODE_SYNC_FINISHED, masternodeSync.GetAsset());

    // Finished with an enabled masternode: it stays finished.
    Advance(100);
    Tick();
    EXPECT_EQ(MASTERNODE_SYNC_FINISHED, masternodeSync.GetAsset());
    // With no enabled masternode left, the next working call starts over and asks for sporks in
    // the same call.
    masternodeMan.Clear();
    Tick();
    EXPECT_EQ(MASTERNODE_SYNC_SPORKS, masternodeSync.GetAsset());
    EXPECT_EQ(std::vector<std::string>{"getsporks"}, Sent(peer)) << "the marks were cleared";
}

// A peer that comes back after a cut, or that the sync did not ask, holds what this node
// missed: once the sync has finished, each such connection is asked for the list, the votes
// and the budgets, once.
TEST_F(MasternodeSyncTest, OnceFinishedEachConnectionNotAskedIsAskedOnce)
{
    CNode& asked = AddPeer();
    // Keeps the finished sync from starting over, which would send "getsporks" instead.
    AddEnabledEntry();
    ToAsset(MASTERNODE_SYNC_MNW);
    Tick();
    ToAsset(MASTERNODE_SYNC_BUDGET);
    Tick();
    // ToAsset went past the list, so this peer was never sent "mxeg"; it is left alone later all
    // the same.
    EXPECT_EQ((std::vector<std::string>{"mnget", "mnvs"}), Sent(asked));
    CNode& unasked = AddPeer();
    CNode& old = AddPeer(70000);
    ToAsset(MASTERNODE_SYNC_FINISHED);
    CNode& early = AddPeer(0, false);
    // A finished sync serves all waiting connections in one working call, not one peer for each
    // tick.
    Tick();
    EXPECT_TRUE(Sent(asked).empty()) << "it told its votes and budgets already";
    EXPECT_EQ((std::vector<std::string>{"mxeg", "mnget", "mnvs"}), Sent(unasked));
    // While the list asset runs such a peer is passed over; after the finish it is asked for the
    // list, but not for votes or budgets.
    EXPECT_EQ(std::vector<std::string>{"mxeg"}, Sent(old)) << "below the payments protocol";
    EXPECT_TRUE(Sent(early).empty()) << "before its handshake";
    CNode& back = AddPeer();
    // The handshake completes between two ticks, so the peer passed over before now gets its one
    // round of requests.
    early.nVersion = NETWORK_PROTOCOL_VERSION;
    early.fSuccessfullyConnected = true;
    Tick();
    EXPECT_TRUE(Sent(unasked).empty()) << "once per connection";
    EXPECT_TRUE(Sent(old).empty());
    EXPECT_EQ((std::vector<std::string>{"mxeg", "mnget", "mnvs"}), Sent(back));
    EXPECT_EQ((std::vector<std::string>{"mxeg", "mnget", "mnvs"}), Sent(early));
    EXPECT_EQ(MASTERNODE_SYNC_FINISHED, masternodeSync.GetAsset());
}

TEST_F(MasternodeSyncTest, AFailedSyncIsRetriedAfterSixtySeconds)
{
    FakeSporkSource sporks;
    sporks.mapValues[SPORK_8_MASTERNODE_PAYMENT_ENFORCEMENT] = 1;
    ScopedSeam<CSporkSource> installSporks{SetSporkSource, sporks};
    ToListAsset();
    Advance(26);
    Tick();
    ASSERT_EQ(MASTERNODE_SYNC_FAILED, masternodeSync.GetAsset());
    EXPECT_EQ("Synchronization failed", masternodeSync.GetSyncStatus());
    // The wait has to be longer than 60 s: the sync is still failed at 60 and starts over at 61.
    Advance(60);
    Tick();
    EXPECT_EQ(MASTERNODE_SYNC_FAILED, masternodeSync.GetAsset());
    Advance(1);
    Tick();
    EXPECT_EQ(MASTERNODE_SYNC_SPORKS, masternodeSync.GetAsset());
    EXPECT_EQ(0, masternodeSync.GetStatus().nCountFailures) << "reset";
    // This peer had been asked for sporks before the failure, so the restart must have cleared its
    // mark.
    EXPECT_EQ(std::vector<std::string>{"getsporks"}, Sent(*vPeers[0]));
}

TEST_F(MasternodeSyncTest, AnOldChainHoldsTheSyncBeforeTheList)
{
    // One second beyond the allowed age. The asset is set by hand, so the list request is held
    // back by the chain test alone.
    SetNow(TIP_TIME + CMasternodeSync::MAX_TIP_AGE_SECONDS + 1);
    CNode& peer = AddPeer();
    ToAsset(MASTERNODE_SYNC_LIST);
    Tick();
    EXPECT_TRUE(Sent(peer).empty());
    EXPECT_EQ(0, masternodeSync.GetStatus().RequestedMasternodeAttempt);
}

TEST_F(MasternodeSyncTest, TheBlockChainTestAddsTheTipAgeIn64Bits)
{
    struct Case {
        int64_t nTipTime;
        int64_t nNowTime;
        bool fSynced;
    };
    // 2,000,000,000 + 315,360,000 is past the 32-bit range.
    for (const Case& c : {Case{TIP_TIME, TIP_TIME + CMasternodeSync::MAX_TIP_AGE_SECONDS, true},
                          Case{TIP_TIME, TIP_TIME + CMasternodeSync::MAX_TIP_AGE_SECONDS + 1, false},
                          Case{2000000000, 2000000010, true}}) {
        SCOPED_TRACE(c.nTipTime);
        // A true answer is remembered, so without this the second case would inherit the first
        // one's result.
        masternodeSync.Clear();
        {
            LOCK(cs_main);
            chainActive.Tip()->nTime = static_cast<uint32_t>(c.nTipTime);
        }
        SetNow(c.nNowTime);
        EXPECT_EQ(c.fSynced, masternodeSync.IsBlockchainSynced());
    }
}

TEST_F(MasternodeSyncTest, TheBlockChainTestLatchesUntilALongGap)
{
    EXPECT_TRUE(masternodeSync.IsBlockchainSynced());
    ToAsset(MASTERNODE_SYNC_MNW);
    // The tip ages past the limit: still synced while tested now and then.
    for (int i = 0; i < 4; i++) {
        // After the third step the tip is older than the limit, but each gap between two calls is
        // only a third of it, so the remembered answer holds.
        Advance(CMasternodeSync::MAX_TIP_AGE_SECONDS / 3);
        EXPECT_TRUE(masternodeSync.IsBlockchainSynced());
    }
    EXPECT_EQ(MASTERNODE_SYNC_MNW, masternodeSync.GetAsset());
    // A gap longer than the limit starts the sync over and tests the tip again.
    Advance(CMasternodeSync::MAX_TIP_AGE_SECONDS + 1);
    EXPECT_FALSE(masternodeSync.IsBlockchainSynced());
    EXPECT_EQ(MASTERNODE_SYNC_INITIAL, masternodeSync.GetAsset());
}

TEST_F(MasternodeSyncTest, TheBlockChainTestIsFalseWhileImportingOrTheMainLockIsBusy)
{
    fImporting = true;
    EXPECT_FALSE(masternodeSync.IsBlockchainSynced());
    // A process global: left set, it would make the next check false for the wrong reason.
    fImporting = false;
    LOCK(cs_main);
    // Needs a second thread, because cs_main can be taken again by the thread that holds it. The
    // join happens under the lock, so a check that waited for cs_main would hang here; it has to
    // give up and answer false.
    std::thread other([] { EXPECT_FALSE(masternodeSync.IsBlockchainSynced()); });
    other.join();
}

TEST_F(MasternodeSyncTest, MnsyncReportsAndResets)
{
    ToAsset(MASTERNODE_SYNC_LIST);
    masternodeSync.AddedMasternodeList(SeenBroadcast(1));
    const UniValue status = mnsync(Params("[\"status\"]"), false);
    const std::vector<std::string> vKeys = {"IsBlockchainSynced", "lastMasternodeList", "lastMasternodeWinner",
                                            "lastBudgetItem", "lastFailure", "nCountFailures", "sumMasternodeList",
                                            "sumMasternodeWinner", "sumBudgetItemProp", "sumBudgetItemFin",
                                            "countMasternodeList", "countMasternodeWinner", "countBudgetItemProp",
                                            "countBudgetItemFin", "RequestedMasternodeAssets",
                                            "RequestedMasternodeAttempt"};
    // Compares the order of the keys as well as their names.
    EXPECT_EQ(vKeys, status.getKeys());
    EXPECT_TRUE(status["IsBlockchainSynced"].get_bool());
    EXPECT_EQ(nNow, status["lastMasternodeList"].get_int64());
    EXPECT_EQ(MASTERNODE_SYNC_LIST, status["RequestedMasternodeAssets"].get_int());

    EXPECT_EQ("success", mnsync(Params("[\"reset\"]"), false).get_str());
    EXPECT_EQ(0, mnsync(Params("[\"status\"]"), false)["RequestedMasternodeAssets"].get_int());
    EXPECT_EQ(0, mnsync(Params("[\"status\"]"), false)["lastMasternodeList"].get_int64());

    // The word is matched with its case, and exactly one parameter is accepted.
    for (const UniValue& params : {Params("[\"Status\"]"), Params("[\"status\", \"reset\"]"), Params("[]")})
        EXPECT_THROW(mnsync(params, false), std::runtime_error);
    // The second argument asks for the help text, which is delivered as an exception even though
    // the parameter is valid.
    EXPECT_THROW(mnsync(Params("[\"status\"]"), true), std::runtime_error);
}

/** The same on the regression-test network, which takes its own short path. */
class MasternodeSyncRegtestTest : public MasternodeSyncTest
{
protected:
    CBaseChainParams::Network Network() const override { return CBaseChainParams::REGTEST; }
};

TEST_F(MasternodeSyncRegtestTest, OnePeerIsAskedForEachAssetThenTheSyncFinishes)
{
    CNode& first = AddPeer();
    CNode& second = AddPeer();
    // One row per tick. The attempt count alone picks the request here: three times sporks, then
    // the list, then votes and budgets twice; the seventh tick asks nothing and finishes. The
    // clock never moves and the asset stays at sporks until then.
    const std::vector<std::vector<std::string>> vExpected = {
        {"getsporks"}, {"getsporks"}, {"getsporks"}, {"mxeg"}, {"mnget", "mnvs"}, {"mnget", "mnvs"}, {},
    };
    for (size_t i = 0; i < vExpected.size(); i++) {
        SCOPED_TRACE(i);
        Tick();
        EXPECT_EQ(vExpected[i], Sent(first));
        EXPECT_EQ(i + 1 < vExpected.size() ? MASTERNODE_SYNC_SPORKS : MASTERNODE_SYNC_FINISHED,
                  masternodeSync.GetAsset());
    }
    EXPECT_EQ(7, masternodeSync.GetStatus().RequestedMasternodeAttempt);
    // No marks are used on this path: the first peer is asked again at each tick, and the second
    // is never needed.
    EXPECT_TRUE(Sent(second).empty());
    // No enabled masternode: the next working tick starts over.
    Tick();
    EXPECT_EQ(MASTERNODE_SYNC_SPORKS, masternodeSync.GetAsset());
    // The count begins anew, so the next round opens with sporks just as the first did.
    EXPECT_EQ(1, masternodeSync.GetStatus().RequestedMasternodeAttempt);
    EXPECT_EQ(std::vector<std::string>{"getsporks"}, Sent(first));
}

TEST_F(MasternodeSyncRegtestTest, APeerBeforeItsHandshakeIsAskedNothing)
{
    // This path picks its peer separately, so the handshake rule needs its own test here.
    ExpectOnlyTheHandshakenPeerAsked();
}

} // namespace
