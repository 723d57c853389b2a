#include "chainlocks.h"
#include "chainstate.h"
#include "masternode/legacyannounce.h"
#include "masternode/masternodebroadcast.h"
#include "masternode/masternodeman.h"
#include "masternode/masternodemessages.h"
#include "masternode/masternodeping.h"
#include "networkclock.h"
#include "nodelist.h"
#include "p2pmessagetestutil.h"
#include "test/util/masternodesetup.h"
#include "utiltime.h"
#include "version.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{

/** A regression-test node with a tip and the masternode list's slot installed. */
class MasternodeMessagesTest : public MessageHandlingTest
{
protected:
    MasternodeMessagesTest() { AddProcessStateReset(&ResetMasternodeState); }

    CBaseChainParams::Network Network() const override { return CBaseChainParams::REGTEST; }

    void SetUp() override
    {
        MessageHandlingTest::SetUp();
        SetMessageHandoff(HandoffSlot::MasternodeList, &masternodeListHandoff);
        LOCK(cs_main);
        chainActive.SetTip(AddHeader(nullptr));
    }

    /** An ENABLED entry of that outpoint and address, as listed. */
    static CMasternode Entry(const COutPoint& outpoint, const char* pszAddr = "8.8.4.4")
    {
        CMasternode mn;
        mn.vin = CTxIn(outpoint);
        mn.addr = CService(CNetAddr(pszAddr), 51476);
        CKey key;
        key.MakeNewKey(true);
        mn.pubKeyCollateralAddress = key.GetPubKey();
        mn.pubKeyMasternode = key.GetPubKey();
        return mn;
    }
};

TEST_F(MasternodeMessagesTest, TheWholeListIsAnnouncedEachTimeOnTestNetworks)
{
    const CMasternode listed = Entry(COutPoint(uint256(1), 0));
    const CMasternode privateAddr = Entry(COutPoint(uint256(2), 0), "192.168.1.2");
    CMasternode expired = Entry(COutPoint(uint256(3), 0));
    ASSERT_TRUE(masternodeMan.Add(listed));
    ASSERT_TRUE(masternodeMan.Add(privateAddr));
    ASSERT_TRUE(masternodeMan.Add(expired));
    masternodeMan.Modify(expired.vin, [](CMasternode& mn) { mn.nState = CMasternode::MASTERNODE_EXPIRED; });

    std::unique_ptr<CNode> node = HandshakenPeer();
    TakeSent(*node);
    ASSERT_TRUE(Send(*node, "mxeg", CTxIn()));
    const uint256 hashListed = CMasternodeBroadcast(listed).GetHash();
    const std::vector<CInv> vInv = TakeInventory(*node);
    ASSERT_EQ(1u, vInv.size());
    EXPECT_EQ(14, vInv[0].type);
    EXPECT_EQ(hashListed, vInv[0].hash);
    std::vector<SentMessage> vSent = TakeSent(*node);
    ASSERT_EQ(1u, vSent.size());
    EXPECT_EQ("ssc", vSent[0].strCommand);
    int nItem = 0, nCount = 0;
    vSent[0].payload >> nItem >> nCount;
    EXPECT_EQ(2, nItem);
    EXPECT_EQ(1, nCount);
    {
        LOCK(cs_main);
        EXPECT_TRUE(masternodeListHandoff.AlreadyHave(CInv(MSG_MASTERNODE_ANNOUNCE, hashListed)));
        EXPECT_TRUE(masternodeListHandoff.ProcessGetData(node.get(), CInv(MSG_MASTERNODE_ANNOUNCE, hashListed)));
    }
    vSent = TakeSent(*node);
    ASSERT_EQ(1u, vSent.size());
    EXPECT_EQ("mnb", vSent[0].strCommand);

    // The regression-test sync asks more than once; the item the peer knows is not queued
    // again, but counted.
    const auto syncCounts = [&](CNode& peer) {
        std::vector<int> vCounts;
        for (SentMessage& msg : TakeSent(peer)) {
            int nId = 0, n = 0;
            msg.payload >> nId >> n;
            EXPECT_EQ("ssc", msg.strCommand);
            vCounts.push_back(n);
        }
        return vCounts;
    };
    ASSERT_TRUE(Send(*node, "mxeg", CTxIn()));
    EXPECT_EQ(std::vector<int>{1}, syncCounts(*node)) << "asked again on the same connection";
    EXPECT_EQ(0, Score(*node)) << "not the main network";

    // The main network's three-hour rule is for routable addresses: a private peer is
    // answered every time.
    SelectParams(CBaseChainParams::MAIN);
    std::unique_ptr<CNode> onMain = HandshakenPeer(true, "10.1.1.1");
    TakeSent(*onMain);
    ASSERT_TRUE(Send(*onMain, "mxeg", CTxIn()));
    EXPECT_EQ(std::vector<int>{1}, syncCounts(*onMain));
    ASSERT_TRUE(Send(*onMain, "mxeg", CTxIn()));
    EXPECT_EQ(std::vector<int>{1}, syncCounts(*onMain)) << "asked again on the same connection";
    EXPECT_EQ(0, Score(*onMain));
    std::unique_ptr<CNode> routable = HandshakenPeer(true, "2.3.4.5");
    TakeSent(*routable);
    ASSERT_TRUE(Send(*routable, "mxeg", CTxIn()));
    EXPECT_EQ(std::vector<int>{1}, syncCounts(*routable));
    ASSERT_TRUE(Send(*routable, "mxeg", CTxIn()));
    EXPECT_TRUE(TakeSent(*routable).empty()) << "a routable address within three hours";
    EXPECT_EQ(34, Score(*routable));
    SelectParams(Network());
}

TEST_F(MasternodeMessagesTest, SingleEntryRequestsMatchTheWholeInputAndAreLimited)
{
    const CMasternode listed = Entry(COutPoint(uint256(1), 0));
    ASSERT_TRUE(masternodeMan.Add(listed));
    std::unique_ptr<CNode> node = HandshakenPeer();
    TakeSent(*node);

    CTxIn otherSequence = listed.vin;
    otherSequence.nSequence = 7;
    ASSERT_TRUE(Send(*node, "mxeg", otherSequence));
    EXPECT_TRUE(TakeInventory(*node).empty());

    for (int i = 1; i < CMasternodeListHandoff::MAX_ENTRY_REQUESTS; i++)
        ASSERT_TRUE(Send(*node, "mxeg", listed.vin));
    EXPECT_EQ(size_t(CMasternodeListHandoff::MAX_ENTRY_REQUESTS - 1), TakeInventory(*node).size());
    ASSERT_TRUE(Send(*node, "mxeg", listed.vin));
    EXPECT_TRUE(TakeInventory(*node).empty()) << "past the limit";
    SetMockedTime(GetTimeOrMock() + CMasternodeListHandoff::ENTRY_REQUEST_WINDOW_SECONDS);
    ASSERT_TRUE(Send(*node, "mxeg", listed.vin));
    EXPECT_EQ(1u, TakeInventory(*node).size()) << "a new window";
    EXPECT_TRUE(TakeSent(*node).empty()) << "no ssc for one entry";
}

TEST_F(MasternodeMessagesTest, RefusedMessagesAreRememberedWholeAndNotServed)
{
    std::unique_ptr<CNode> node = HandshakenPeer();
    TakeSent(*node);

    // A ping of a masternode we do not list: we ask for its entry, once per 600 s.
    CMasternodePing ping;
    ping.vin = CTxIn(COutPoint(uint256(9), 1));
    ping.sigTime = GetAdjustedTime();
    ping.vchSig.assign(65, 1);
    ASSERT_TRUE(Send(*node, "mnp", ping));
    std::vector<SentMessage> vSent = TakeSent(*node);
    ASSERT_EQ(1u, vSent.size());
    EXPECT_EQ("mxeg", vSent[0].strCommand);
    CTxIn vinAsked;
    vSent[0].payload >> vinAsked;
    EXPECT_EQ(ping.vin, vinAsked);
    CMasternodePing other = ping;
    other.sigTime++;
    ASSERT_TRUE(Send(*node, "mnp", other));
    EXPECT_TRUE(TakeSent(*node).empty()) << "asked within 600 s";
    EXPECT_FALSE(masternodeMan.HasSeenPing(ping.GetHash()));

    // A broadcast with a forged signature scores 100, once; it is neither held nor served.
    CMasternodeBroadcast forged(Entry(COutPoint(uint256(10), 0)));
    forged.vchSig.assign(65, 2);
    forged.lastPing = ping;
    forged.lastPing.vin = forged.vin;
    CKey key;
    key.MakeNewKey(true);
    forged.pubKeyMasternode = key.GetPubKey();
    ASSERT_TRUE(forged.lastPing.Sign(key, key.GetPubKey()));
    ASSERT_TRUE(Send(*node, "mnb", forged));
    EXPECT_EQ(100, Score(*node));
    ASSERT_TRUE(Send(*node, "mnb", forged));
    EXPECT_EQ(100, Score(*node)) << "a repeat costs no check";
    LOCK(cs_main);
    EXPECT_FALSE(masternodeListHandoff.AlreadyHave(CInv(MSG_MASTERNODE_ANNOUNCE, forged.GetHash())));
    EXPECT_FALSE(masternodeListHandoff.ProcessGetData(node.get(), CInv(MSG_MASTERNODE_ANNOUNCE, forged.GetHash())));
}

// After a cut that kept its pings away an entry is EXPIRED, then REMOVE: a new ping signed by
// its key enables it again, also when it comes inside the broadcast a peer announces, which
// is fetched though held. A spent collateral stays out.
TEST_F(MasternodeMessagesTest, AnEntryExpiredForWantOfPingsTakesANewOne)
{
    std::unique_ptr<CNode> node = HandshakenPeer();
    TakeSent(*node);
    uint256 hashTip;
    {
        LOCK(cs_main);
        hashTip = chainActive.Tip()->GetBlockHash();
    }
    const int64_t nNow = GetAdjustedTime();
    struct Case {
        const char* pszName;
        int nState;
        int64_t nLastPingAge;
        bool fEnabled;
    };
    const Case cases[] = {
        {"expired", CMasternode::MASTERNODE_EXPIRED, CMasternode::EXPIRATION_SECONDS + 100, true},
        {"to be removed", CMasternode::MASTERNODE_REMOVE, CMasternode::REMOVAL_SECONDS + 100, true},
        {"spent", CMasternode::MASTERNODE_VIN_SPENT, CMasternode::EXPIRATION_SECONDS + 100, false},
    };
    uint32_t n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        CKey key;
        key.MakeNewKey(true);
        CMasternode mn = Entry(COutPoint(uint256(20 + n++), 0));
        mn.pubKeyMasternode = key.GetPubKey();
        mn.fSkipCollateralTest = true;
        mn.sigTime = nNow - 3 * CMasternode::REMOVAL_SECONDS;
        mn.lastPing = CMasternodePing(mn.vin);
        mn.lastPing.blockHash = hashTip;
        mn.lastPing.sigTime = nNow - c.nLastPingAge;
        ASSERT_TRUE(masternodeMan.Add(mn));
        masternodeMan.Modify(mn.vin, [&](CMasternode& entry) { entry.nState = c.nState; });

        CMasternodePing ping(mn.vin);
        ping.blockHash = hashTip;
        ASSERT_TRUE(ping.Sign(key, key.GetPubKey()));
        ASSERT_TRUE(Send(*node, "mnp", ping));
        EXPECT_EQ(c.fEnabled, masternodeMan.Find(mn.vin)->IsEnabled());
        EXPECT_EQ(0, Score(*node));
        if (!c.fEnabled)
            continue;

        // Expired again, its broadcast held: announced, it is fetched for the ping it carries.
        masternodeMan.Modify(mn.vin, [](CMasternode& entry) { entry.nState = CMasternode::MASTERNODE_EXPIRED; });
        CMasternodeBroadcast mnb(*masternodeMan.Find(mn.vin));
        masternodeMan.AddSeenBroadcast(mnb);
        {
            LOCK(cs_main);
            EXPECT_FALSE(masternodeListHandoff.AlreadyHave(CInv(MSG_MASTERNODE_ANNOUNCE, mnb.GetHash())));
        }
        SetMockedTime(GetTimeOrMock() + CMasternode::MIN_PING_AFTER_BROADCAST_SECONDS);
        ASSERT_TRUE(mnb.lastPing.Sign(key, key.GetPubKey()));
        ASSERT_TRUE(Send(*node, "mnb", mnb));
        EXPECT_TRUE(masternodeMan.Find(mn.vin)->IsEnabled());
        LOCK(cs_main);
        EXPECT_TRUE(masternodeListHandoff.AlreadyHave(CInv(MSG_MASTERNODE_ANNOUNCE, mnb.GetHash()))) << "held and enabled";
    }
}

// A peer asks for one entry when a ping finds it missing: the answer goes out even when the
// entry was announced to that peer before.
TEST_F(MasternodeMessagesTest, AnEntryAskedForIsAnnouncedAgain)
{
    const CMasternode listed = Entry(COutPoint(uint256(1), 0));
    ASSERT_TRUE(masternodeMan.Add(listed));
    std::unique_ptr<CNode> node = HandshakenPeer();
    TakeSent(*node);
    const CInv inv(MSG_MASTERNODE_ANNOUNCE, CMasternodeBroadcast(listed).GetHash());
    node->AddInventoryKnown(inv);
    ASSERT_TRUE(Send(*node, "mxeg", CTxIn()));
    EXPECT_TRUE(TakeInventory(*node).empty()) << "the whole list skips what the peer knows";
    ASSERT_TRUE(Send(*node, "mxeg", listed.vin));
    const std::vector<CInv> vInv = TakeInventory(*node);
    ASSERT_EQ(1u, vInv.size());
    EXPECT_EQ(inv.hash, vInv[0].hash);
    LOCK(node->cs_inventory);
    EXPECT_EQ(0u, node->setInventoryKnown.count(inv));
}

// Peers announcing a broadcast space their requests for it two minutes apart; once it has
// arrived that spacing is over: a node that needs the same broadcast again (its entry
// removed during a long cut) asks the next peer announcing it at once.
TEST_F(MasternodeMessagesTest, ABroadcastThatArrivedIsAskedForAtOnceWhenNeededAgain)
{
    const CMasternodeBroadcast mnb(Entry(COutPoint(uint256(1), 0)));
    const std::vector<CInv> vInv{CInv(MSG_MASTERNODE_ANNOUNCE, mnb.GetHash())};
    // Whether the peer's request for the broadcast is due now (the next send pass makes it).
    auto dueNow = [](CNode& node) {
        LOCK(cs_main);
        return !node.mapAskFor.empty() && node.mapAskFor.begin()->first <= GetTimeMicroseconds();
    };
    std::vector<std::unique_ptr<CNode>> announcers;
    for (int i = 0; i < 10; i++) {
        announcers.push_back(HandshakenPeer(true, ("1.2.3." + std::to_string(10 + i)).c_str()));
        ASSERT_TRUE(Send(*announcers.back(), "inv", vInv));
        EXPECT_EQ(i == 0, dueNow(*announcers.back())) << "peer " << i;
    }
    ASSERT_TRUE(Send(*announcers[0], "mnb", mnb));

    std::unique_ptr<CNode> later = HandshakenPeer(true, "1.2.3.100");
    ASSERT_TRUE(Send(*later, "inv", vInv));
    EXPECT_TRUE(dueNow(*later));
}

// The legacy messages go through the list's hand-off: a legacy ping of an unlisted
// masternode asks the peer for its entry.
TEST_F(MasternodeMessagesTest, LegacyPingsReachTheLegacyHandler)
{
    std::unique_ptr<CNode> node = HandshakenPeer();
    TakeSent(*node);
    CLegacyPing mxeep;
    mxeep.vin = CTxIn(COutPoint(uint256(9), 1));
    mxeep.sigTime = GetAdjustedTime();
    ASSERT_TRUE(Send(*node, "mxeep", mxeep));
    EXPECT_EQ(std::vector<std::string>{"mxeg"}, Commands(TakeSent(*node)));
}

// Off regtest the mixing connections to masternodes are let go: the mark cleared, the
// connection's reference released; other peers keep theirs.
TEST_F(MessageHandlingTest, MasternodeConnectionsAreReleasedOffRegtest)
{
    std::unique_ptr<CNode> mixing = NewPeer(false, "5.6.7.8");
    std::unique_ptr<CNode> other = NewPeer(false, "5.6.7.9");
    mixing->fMasternodeConnection = true;
    {
        LOCK(cs_vNodes);
        mixing->AddRef();
        other->AddRef();
        vNodes.push_back(mixing.get());
        vNodes.push_back(other.get());
    }
    ReleaseMasternodeConnections();
    LOCK(cs_vNodes);
    EXPECT_FALSE(mixing->fMasternodeConnection);
    EXPECT_EQ(0, mixing->GetRefCount());
    EXPECT_EQ(1, other->GetRefCount());
    vNodes.erase(std::remove_if(vNodes.begin(), vNodes.end(),
                                [&](CNode* pnode) { return pnode == mixing.get() || pnode == other.get(); }),
                 vNodes.end());
    other->Release();
}

} // namespace
